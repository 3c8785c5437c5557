/*
 * Builds a window, an engine and a renderer around one GPU context, then repeats input, frame and
 * present until a quit or the frame count ends the loop. The window has to come first: the
 * engine's initial screen size is read from it, and the renderer needs its context. Teardown runs
 * the other way round, with that context made current again.
 */
#include "platform/render/windowed_runtime.h"

#include <chrono>
#include <thread>

#include "platform/core/log.h"

namespace sl {

namespace {
using Clock = std::chrono::steady_clock;
constexpr auto kFrameBudget = std::chrono::microseconds(16667);  // 60 Hz when nothing else paces us
// Presents faster than this on average mean the display does not really wait for vsync.
constexpr auto kVsyncFloor = std::chrono::milliseconds(4);
constexpr int kVsyncProbeFrames = 30;
}  // namespace

std::unique_ptr<WindowedRuntime> WindowedRuntime::Create(const WindowOptions& options, std::string& error,
                                                         const RendererOptions& drawing) {
  auto window = Window::Open(options, error);
  if (!window) return nullptr;
  std::unique_ptr<WindowedRuntime> run(new WindowedRuntime());
  run->window_ = std::move(window);
  run->engine_ = std::make_unique<Engine>();
  run->engine_->SetScreenSize(run->window_->PixelWidth(), run->window_->PixelHeight());
  run->renderer_ = &run->engine_->AddSystem<Renderer>(*run->engine_, drawing);
  // Returning here destroys the half-built runtime, so its destructor still releases the engine
  // before the window.
  if (!run->renderer_->Ready()) {
    error = "cannot draw: " + run->renderer_->Problem();
    return nullptr;
  }
  return run;
}

WindowedRuntime::~WindowedRuntime() {
  if (window_) window_->MakeCurrent();
  engine_.reset();  // frees the renderer's GPU objects while the context still exists
  window_.reset();
}

bool WindowedRuntime::Run(const RunOptions& options) {
  Engine& engine = *engine_;
  window_->MakeCurrent();
  bool pacedByVsync = window_->VsyncRequested() && options.fixedFrameSeconds <= 0;
  int probeFrames = 0;
  Clock::duration probeTime{};
  Clock::time_point last = Clock::now();
  std::int64_t ran = 0;
  bool drewAny = false;

  while (!engine.QuitRequested() && (options.frames <= 0 || ran < options.frames)) {
    const Clock::time_point start = Clock::now();
    window_->PollEvents(engine);
    if (engine.QuitRequested()) break;
    float delta = options.fixedFrameSeconds;
    if (delta <= 0) {
      // The first frame of each Run call has no earlier start to measure from, so it gets a
      // nominal 1/60 s; time spent between two calls never reaches the game.
      delta = ran == 0 ? 1.0f / 60.0f : std::chrono::duration<float>(start - last).count();
    }
    last = start;
    engine.Frame(delta);
    drewAny = true;
    ++ran;
    const bool lastFrame = engine.QuitRequested() || (options.frames > 0 && ran >= options.frames);
    if (lastFrame && !options.screenshotPath.empty()) break;  // picture first, then present
    window_->Present();

    if (options.fixedFrameSeconds > 0) continue;
    const Clock::duration spent = Clock::now() - start;
    if (pacedByVsync && probeFrames < kVsyncProbeFrames) {
      // The time covers the frame's work as well as the present: 30 frames totalling 90 ms average
      // 3 ms, below the 4 ms floor, so sleeping takes over.
      probeTime += spent;
      if (++probeFrames == kVsyncProbeFrames && probeTime / kVsyncProbeFrames < kVsyncFloor) {
        pacedByVsync = false;
        debug::Log("render: the display does not wait for vsync; pacing frames at 60 Hz");
      }
    }
    // A frame that took 5 ms sleeps for about 11.7 ms.
    if (!pacedByVsync && spent < kFrameBudget) std::this_thread::sleep_for(kFrameBudget - spent);
  }

  bool ok = true;
  if (!options.screenshotPath.empty()) {
    // If a quit arrives before the first frame, there is no picture to write and the result is
    // false.
    ok = drewAny && renderer_->Screenshot(options.screenshotPath);
    if (drewAny) window_->Present();
  }
  if (engine.QuitRequested()) engine.NotifyApplicationQuit();
  return ok;
}

}  // namespace sl
