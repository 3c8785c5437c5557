/*
 * Drives an Engine without a window by feeding it scripted input before each frame. The script
 * calls queue closures by frame number or by real time, and every run method goes through Step,
 * which runs the closures that are due on the engine's Input and then one frame. Actions with
 * equal keys run in the order they were added, because a multimap keeps it.
 */
#include "platform/core/headless.h"

namespace sl {

HeadlessRuntime::HeadlessRuntime(float frame) : frameSeconds(frame) { engine_.SetScreenSize(1024, 576); }

HeadlessRuntime::~HeadlessRuntime() = default;

void HeadlessRuntime::At(std::int64_t frame, Action action) { byFrame_.emplace(frame, std::move(action)); }

void HeadlessRuntime::AtTime(double seconds, Action action) { byTime_.emplace(seconds, std::move(action)); }

void HeadlessRuntime::KeyDown(std::int64_t frame, Key key) {
  At(frame, [key](Input& in) { in.PressKey(key); });
}

void HeadlessRuntime::KeyUp(std::int64_t frame, Key key) {
  At(frame, [key](Input& in) { in.ReleaseKey(key); });
}

void HeadlessRuntime::TapKey(std::int64_t frame, Key key) {
  // The release waits one frame, so the game sees a frame with the key held.
  KeyDown(frame, key);
  KeyUp(frame + 1, key);
}

void HeadlessRuntime::PointerDown(std::int64_t frame, Vector2 screen) {
  At(frame, [screen](Input& in) {
    in.SetMousePosition(screen);
    in.PressMouse(0);
  });
}

void HeadlessRuntime::PointerUp(std::int64_t frame, Vector2 screen) {
  At(frame, [screen](Input& in) {
    in.SetMousePosition(screen);
    in.ReleaseMouse(0);
  });
}

void HeadlessRuntime::Click(std::int64_t frame, Vector2 screen) {
  PointerDown(frame, screen);
  PointerUp(frame + 1, screen);
}

void HeadlessRuntime::Step() {
  const std::int64_t next = engine_.Time().frameCount + 1;
  const double nextTime = engine_.Time().unscaledTime + frameSeconds;
  Input& in = engine_.GetInput();
  // Taken out of the map before the call, so an action may script further ones; one added for this
  // frame still runs in this loop.
  while (!byFrame_.empty() && byFrame_.begin()->first <= next) {
    auto action = std::move(byFrame_.begin()->second);
    byFrame_.erase(byFrame_.begin());
    action(in);
  }
  // The tolerance keeps rounding in the summed frame times from delaying an action by a frame.
  while (!byTime_.empty() && byTime_.begin()->first <= nextTime + 1e-9) {
    auto action = std::move(byTime_.begin()->second);
    byTime_.erase(byTime_.begin());
    action(in);
  }
  engine_.Frame(frameSeconds);
}

void HeadlessRuntime::RunFrames(std::int64_t count) {
  for (std::int64_t i = 0; i < count; ++i) Step();
}

bool HeadlessRuntime::RunUntil(const std::function<bool()>& done, std::int64_t maxFrames) {
  for (std::int64_t i = 0; i < maxFrames; ++i) {
    // The test comes after the frame, so with `maxFrames` 0 `done` is not called.
    Step();
    if (done()) return true;
  }
  return false;
}

void HeadlessRuntime::RunSeconds(double seconds) {
  const double end = engine_.Time().unscaledTime + seconds - 1e-9;
  while (engine_.Time().unscaledTime < end) Step();
}

}  // namespace sl
