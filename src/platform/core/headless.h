#pragma once
// Headless runtime: runs an Engine with a fixed frame time, no window and scripted input.
// Runs are deterministic: the same scene, script and seed give the same frames.
//
//   HeadlessRuntime run;                       // 1/60 s frames, 1024 × 576 screen
//   run.GetEngine().RegisterScene("Menu", 0, BuildMenu);
//   run.GetEngine().LoadScene("Menu");
//   run.TapKey(10, Key::Return);               // press on frame 10, release on frame 11
//   run.Click(30, {512, 300});                 // pointer down on 30, up on 31
//   run.RunFrames(120);

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "platform/core/engine.h"

namespace sl {

class HeadlessRuntime {
 public:
  explicit HeadlessRuntime(float frameSeconds = 1.0f / 60.0f);
  ~HeadlessRuntime();

  Engine& GetEngine() { return engine_; }
  /// Frames run so far; scripted actions name the frame (1-based) they happen before.
  std::int64_t Frame() const { return engine_.Time().frameCount; }
  float frameSeconds;

  // Script.
  using Action = std::function<void(Input&)>;
  /// Runs `action` on the input just before frame `frame` (1-based; past frames run next frame).
  void At(std::int64_t frame, Action action);
  /// Same, on the first frame whose real time reaches `seconds`.
  void AtTime(double seconds, Action action);
  void KeyDown(std::int64_t frame, Key key);
  void KeyUp(std::int64_t frame, Key key);
  /// Press on `frame`, release on the next.
  void TapKey(std::int64_t frame, Key key);
  void PointerDown(std::int64_t frame, Vector2 screen);
  void PointerUp(std::int64_t frame, Vector2 screen);
  void Click(std::int64_t frame, Vector2 screen);

  // Running.
  void RunFrames(std::int64_t count);
  /// Runs until `done` holds after a frame (true) or `maxFrames` pass (false).
  bool RunUntil(const std::function<bool()>& done, std::int64_t maxFrames);
  /// Runs whole frames until `seconds` of real time have passed.
  void RunSeconds(double seconds);
  /// Ends the run: the components' OnApplicationQuit hooks run once.
  void Quit() { engine_.NotifyApplicationQuit(); }

 private:
  void Step();

  Engine engine_;
  std::multimap<std::int64_t, Action> byFrame_;
  std::multimap<double, Action> byTime_;
};

}  // namespace sl
