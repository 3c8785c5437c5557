#include "platform/render/window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <optional>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/input/input_feed.h"

#if defined(__SANITIZE_ADDRESS__) && defined(__linux__)
#include <dlfcn.h>
#include <link.h>

#include <cstring>
#define SL_PIN_GPU_DRIVERS 1
#endif

namespace sl {

#ifdef SL_PIN_GPU_DRIVERS
namespace {
// Mesa's drivers leave allocations behind when they are unloaded at exit. The leak checker then
// reports them with no usable stack (the code is gone), so no suppression can name them; in
// sanitizer builds we keep the driver loaded until the process ends instead.
void PinGpuDrivers() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void*) {
        if (info->dlpi_name && std::strstr(info->dlpi_name, "_dri.so"))
          dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}
}  // namespace
#endif

struct Window::Impl {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  bool sdlStarted = false;
  bool sensorStarted = false;
  bool vsync = false;
  bool fullscreen = false;
  bool followScreenRequests = false;
  std::optional<Engine::SleepTimeout> sleepTimeout;  // the one last given to the desktop
  std::string driver;
  std::string description;
  InputFeed input;

  void UpdateScreen(Engine* engine) {
    int pw = 0, ph = 0, ww = 0, wh = 0;
    SDL_GL_GetDrawableSize(window, &pw, &ph);
    SDL_GetWindowSize(window, &ww, &wh);
    input.SetScreen(ww, wh, pw, ph);
    if (engine) engine->SetScreenSize(pw, ph);
  }

  ~Impl() {
    input.CloseAccelerometer();
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    if (sdlStarted) {
      if (sensorStarted) SDL_QuitSubSystem(SDL_INIT_SENSOR);
      SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
      if (SDL_WasInit(0) == 0) SDL_Quit();
    }
  }
};

Window::Window() : impl_(std::make_unique<Impl>()) {}
Window::~Window() = default;

namespace {

// Context flavours in the order we try them.
struct Flavour {
  int profile, major, minor;
  const char* name;
};
constexpr Flavour kFlavours[] = {{SDL_GL_CONTEXT_PROFILE_CORE, 3, 3, "OpenGL 3.3 core"},
                                 {SDL_GL_CONTEXT_PROFILE_ES, 3, 0, "OpenGL ES 3.0"}};

}  // namespace

std::unique_ptr<Window> Window::Open(const WindowOptions& options, std::string& error) {
  std::unique_ptr<Window> w(new Window());
  Impl& s = *w->impl_;
  // Ctrl+C in the terminal arrives as a quit event: the game ends cleanly, saving what it saves.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = std::string("no display: cannot start video (") + SDL_GetError() + ")";
    return nullptr;
  }
  s.sdlStarted = true;
  s.sensorStarted = SDL_InitSubSystem(SDL_INIT_SENSOR) == 0;  // optional: phones and tablets tilt
  s.driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (!options.allowOffscreen && (s.driver == "offscreen" || s.driver == "dummy")) {
    error = "no display: only the '" + s.driver + "' video driver is available (is DISPLAY or WAYLAND_DISPLAY set?)";
    return nullptr;
  }

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;

  std::string lastProblem;
  for (const Flavour& f : kFlavours) {
    // Context attributes must be set before the window exists: they choose its pixel format.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, f.profile);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, f.major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, f.minor);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // the 3-D pass draws into its own buffers
    s.window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                                options.height, flags);
    if (!s.window) {
      lastProblem = SDL_GetError();
      continue;
    }
    s.context = SDL_GL_CreateContext(s.window);
    if (s.context) {
      s.description = std::string(f.name) + ": " + reinterpret_cast<const char*>(glGetString(GL_VERSION)) + ", " +
                      reinterpret_cast<const char*>(glGetString(GL_RENDERER));
      break;
    }
    lastProblem = SDL_GetError();
    SDL_DestroyWindow(s.window);
    s.window = nullptr;
  }
  if (!s.context) {
    error = s.driver == "offscreen" || s.driver == "dummy"
                ? "no display, and no offscreen GPU context either (" + lastProblem + ")"
                : "cannot open a window with OpenGL 3.3 or OpenGL ES 3.0 (" + lastProblem + ")";
    return nullptr;
  }
  SDL_GL_MakeCurrent(s.window, s.context);
#ifdef SL_PIN_GPU_DRIVERS
  PinGpuDrivers();
#endif
  // Adaptive vsync first (tears rather than stutters on a late frame), then plain vsync.
  s.vsync = options.vsync && (SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0);
  if (!options.vsync) SDL_GL_SetSwapInterval(0);
  s.fullscreen = options.fullscreen;
  s.followScreenRequests = options.followScreenRequests;
  if (s.sensorStarted) s.input.OpenAccelerometer();
  s.UpdateScreen(nullptr);
  debug::Log("render: " + s.description + " on '" + s.driver + "'");
  return w;
}

void Window::PollEvents(Engine& engine) {
  Impl& s = *impl_;
  if (engine.TakeScreenRequest()) {
    const Engine::ScreenRequest& r = engine.LastScreenRequest();
    if (s.followScreenRequests) {
      SetFullscreen(r.fullscreen);
    } else if (r.fullscreen != s.fullscreen) {
      debug::Log("render: the game asks for " + std::string(r.fullscreen ? "full screen" : "a window") +
                 "; the window mode setting keeps it " + (s.fullscreen ? "full screen" : "in a window"));
    }
  }
  // The sleep timeout is the desktop's screen saver: inhibited while the game asks never to
  // sleep, the desktop's own rule otherwise (SDL inhibits it from the start unless told).
  if (s.sleepTimeout != engine.GetSleepTimeout()) {
    s.sleepTimeout = engine.GetSleepTimeout();
    if (*s.sleepTimeout == Engine::SleepTimeout::NeverSleep)
      SDL_DisableScreenSaver();
    else
      SDL_EnableScreenSaver();
  }
  s.UpdateScreen(&engine);
  Input& input = engine.GetInput();
  s.input.BeginFrame();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        engine.Quit();
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)
          s.UpdateScreen(&engine);
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) engine.Quit();
        break;
      default:
        break;
    }
    s.input.HandleEvent(&e, input);
  }
  s.input.EndFrame(input);
}

void Window::Present() { SDL_GL_SwapWindow(impl_->window); }

void Window::MakeCurrent() { SDL_GL_MakeCurrent(impl_->window, impl_->context); }

int Window::PixelWidth() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(impl_->window, &w, &h);
  return w;
}

int Window::PixelHeight() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(impl_->window, &w, &h);
  return h;
}

bool Window::VsyncRequested() const { return impl_->vsync; }

void Window::SetFullscreen(bool on) {
  if (SDL_SetWindowFullscreen(impl_->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) impl_->fullscreen = on;
}

bool Window::IsFullscreen() const { return impl_->fullscreen; }
const std::string& Window::VideoDriver() const { return impl_->driver; }
const std::string& Window::ContextDescription() const { return impl_->description; }

}  // namespace sl
