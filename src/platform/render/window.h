#pragma once
// Window: the game's desktop window with its GPU context (OpenGL 3.3 core, or OpenGL ES 3.0
// where that is all the system offers), current on the thread that opened it.
//
//   std::string error;
//   auto window = sl::Window::Open({}, error);       // 1024 × 576, resizable
//   if (!window) { report error; offer the headless run instead; }
//   each frame: window->PollEvents(engine); engine.Frame(dt); window->Present();
//
// PollEvents feeds the keyboard, mouse, touch and accelerometer into engine.GetInput(), keeps
// the engine's screen size equal to the drawable size in pixels, and turns a close request
// (the window's close button, Ctrl+C in the terminal) into engine.Quit(). The runtime then ends
// the run through Engine::NotifyApplicationQuit.

#include <memory>
#include <string>

namespace sl {

class Engine;

struct WindowOptions {
  std::string title = "Shiftlight";
  int width = 1024;  ///< points; the drawable may have more pixels on a dense screen
  int height = 576;
  bool fullscreen = false;  ///< borderless, at the desktop's resolution
  /// Whether the game's screen-mode requests (Engine::SetResolution) may switch full screen on
  /// and off. The player's window-mode setting decides; by default a request changes nothing.
  bool followScreenRequests = false;
  bool resizable = true;
  bool vsync = true;  ///< where the system offers it
  bool hidden = false;
  /// Also accept a display-less (offscreen) video driver: tools and tests that only take
  /// screenshots. A player's run leaves this off, so "no display" is an error, not a black hole.
  bool allowOffscreen = false;
};

class Window {
 public:
  /// Opens the window. Returns nullptr with a readable reason in `error` when there is no
  /// display or no usable GPU context; never aborts.
  static std::unique_ptr<Window> Open(const WindowOptions& options, std::string& error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  void PollEvents(Engine& engine);
  /// Shows the frame drawn since the last call (waits for the display's refresh with vsync).
  void Present();
  /// Makes this window's GPU context the current one (only needed with several windows).
  void MakeCurrent();

  int PixelWidth() const;
  int PixelHeight() const;
  /// Whether the system accepted vsync (it may still not wait; the runtime checks).
  bool VsyncRequested() const;
  void SetFullscreen(bool on);
  bool IsFullscreen() const;
  /// Video driver in use ("x11", "wayland", "offscreen", ...) and the GPU context's description.
  const std::string& VideoDriver() const;
  const std::string& ContextDescription() const;

 private:
  Window();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sl
