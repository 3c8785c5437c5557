#pragma once
// Windowed runtime: runs an Engine in a desktop window at real time, drawn by a Renderer —
// the windowed counterpart of HeadlessRuntime.
//
//   std::string error;
//   auto run = sl::WindowedRuntime::Create({}, error);
//   if (!run) { print error and point at the headless run; return 1; }
//   sl::Engine& engine = run->GetEngine();
//   engine.AddSystem<sl::AudioMixer>(engine);        // sound, when wanted (sl_audio)
//   register scenes, load the first one
//   run->Run();                                      // until the game quits or the window closes
//
// Frames are paced by vsync where the display waits for it, else by sleeping to 60 Hz. Each
// frame: window events → input, Engine::Frame(real delta) (the Renderer draws in its Draw hook),
// then present. When the run ends the components' OnApplicationQuit hooks run once.
//
// Tests and tools run a fixed number of frames and keep a picture of the last one:
//   run->Run({.frames = 5, .screenshotPath = "shot.png", .fixedFrameSeconds = 1.0f / 60});

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/engine.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"

namespace sl {

struct RunOptions {
  /// Stop after this many frames (0: run until the game quits or the window is closed).
  std::int64_t frames = 0;
  /// Write the last frame drawn to this PNG ("" for none).
  std::string screenshotPath;
  /// Feed every frame this many seconds instead of the real time that passed, without pacing
  /// (0: real time). Makes a short scripted run give the same picture every time.
  float fixedFrameSeconds = 0;
};

class WindowedRuntime {
 public:
  /// Opens the window and adds the Renderer to a fresh engine; nullptr with the reason in
  /// `error` when no window can be opened.
  static std::unique_ptr<WindowedRuntime> Create(const WindowOptions& options, std::string& error,
                                                 const RendererOptions& drawing = RendererOptions());
  ~WindowedRuntime();
  WindowedRuntime(const WindowedRuntime&) = delete;
  WindowedRuntime& operator=(const WindowedRuntime&) = delete;

  Engine& GetEngine() { return *engine_; }
  Window& GetWindow() { return *window_; }
  Renderer& GetRenderer() { return *renderer_; }

  /// Runs frames as described above. Returns false only when the screenshot could not be
  /// written. A run that stopped at options.frames can be carried on by calling it again.
  bool Run(const RunOptions& options = RunOptions());
  /// Ends a run that stopped at its frame count: the OnApplicationQuit hooks run once (a run
  /// that ended by quitting has done this already).
  void Quit() { engine_->NotifyApplicationQuit(); }

 private:
  WindowedRuntime() = default;
  // The window (and its GPU context) must outlive the engine, whose renderer frees GPU objects.
  std::unique_ptr<Window> window_;
  std::unique_ptr<Engine> engine_;
  Renderer* renderer_ = nullptr;
};

}  // namespace sl
