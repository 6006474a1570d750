#include "screen.h"

#include <GL/glew.h>
#include <GL/glu.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "options_struct.h"
#include "outside_quit.h"
#include "util/gl_driver.h"
#include "util/log.h"

#undef None  // Xlib's, which would clash with names of ours

SDL_Window* screen_window = nullptr;
SDL_GLContext screen_gl_context = nullptr;
double ui_scale = 0;
int ui_width = 0;
int ui_height = 0;
bool swap_pending = false;

namespace {

std::array<float, 4> clear_color = {0, 0, 0, 0};

constexpr double widest_aspect = 1.7777777777777777;
constexpr double tallest_aspect = 1.3333333333333333;
constexpr int default_width = 1280;
constexpr int default_height = 720;

// strtol's reading, cut to an int; out-of-range text saturates instead of wrapping.
int read_side(const std::string& text) {
  long value = std::strtol(text.c_str(), nullptr, 10);
  return static_cast<int>(std::clamp<long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

std::string gl_text(GLenum name) {
  const GLubyte* text = glGetString(name);
  return text ? reinterpret_cast<const char*>(text) : "";
}

void set_swap_interval(int vsync_type) {
  if (vsync_type == 0) {
    log_line('-', "screen open: setting swap interval for vsync normal");
    if (SDL_GL_SetSwapInterval(1) != 0)
      log_line('!', "screen open warning: couldn't set swap interval for vsync normal; ignoring");
  } else if (vsync_type == 1) {
    log_line('-', "screen open: setting swap interval for vsync with late-frame tearing");
    if (SDL_GL_SetSwapInterval(-1) != 0) {
      log_line('-', "--- couldn't set; setting to normal vsync");
      if (SDL_GL_SetSwapInterval(1) != 0)
        log_line('!', "screen open: couldn't set late-frame tearing fallback swap interval for vsync normal; ignoring");
    }
  } else {
    log_line('-', "screen open: setting swap interval for vsync disabled");
    if (SDL_GL_SetSwapInterval(0) != 0)
      log_line('!', "screen open warning: couldn't set swap interval for vsync disabled; ignoring");
  }
}

void set_gl_defaults() {
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glViewport(view_x, view_y, view_width, view_height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(50.0, static_cast<double>(view_width) / view_height, 1.0, 100.0);
  glMatrixMode(GL_MODELVIEW);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glShadeModel(GL_SMOOTH);
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 0.0f);
}

// The window's real drawable size and the part of it on the screen. Without
// a window manager a full-screen window keeps the size it was made with
// while SDL reports the display's; the X server knows the truth.
window_extent measure_window(SDL_Window* window, bool clip_to_screen) {
  window_extent out;
  SDL_GL_GetDrawableSize(window, &out.width, &out.height);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    Display* display = info.info.x11.display;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, info.info.x11.window, &attributes)) {
      out.width = attributes.width;
      out.height = attributes.height;
      XWindowAttributes root;
      int x = 0, y = 0;
      Window child;
      if (clip_to_screen && XGetWindowAttributes(display, attributes.root, &root) &&
          XTranslateCoordinates(display, info.info.x11.window, attributes.root, 0, 0, &x, &y, &child))
        out.visible = visible_part(out.width, out.height, x, y, root.width, root.height);
    }
  }
  if (out.visible.width <= 0 || out.visible.height <= 0) out.visible = {0, 0, out.width, out.height};
  return out;
}

void apply_layout(const window_extent& extent) {
  window_width = extent.width;
  window_height = extent.height;
  const screen_rect& shown = extent.visible;
  screen_layout layout = letterbox(shown.width, shown.height);
  view_x = shown.x + layout.view_x;
  // GL counts rows from the bottom of the drawable.
  view_y = window_height - shown.y - shown.height + layout.view_y;
  view_width = layout.view_width;
  view_height = layout.view_height;
  ui_scale = layout.ui_scale;
  ui_width = layout.ui_width;
  ui_height = layout.ui_height;
}

bool fullscreen_window = false;

XErrorHandler previous_x_error_handler = nullptr;
unsigned long game_window_xid = 0;
bool game_window_gone = false;

// Without a window manager the window can be destroyed under the game, and
// every later request on it fails; Xlib's default handler would end the
// process at the first. That error, and every one after it, is taken as a
// quit request instead. Other errors go on to the handler there was.
int on_x_error(Display* display, XErrorEvent* error) {
  const bool gone_now =
      (error->error_code == BadWindow || error->error_code == BadDrawable) && error->resourceid == game_window_xid;
  if (!game_window_gone && !gone_now) return previous_x_error_handler ? previous_x_error_handler(display, error) : 0;
  if (!game_window_gone)
    log_line('!', "screen warning: the window is gone (X error ", static_cast<int>(error->error_code),
             "); taking it as a quit request");
  game_window_gone = true;
  request_quit_from_outside();
  return 0;
}

void catch_x_errors(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  game_window_xid = info.info.x11.window;
  game_window_gone = false;
  XErrorHandler previous = XSetErrorHandler(on_x_error);
  if (previous != on_x_error) previous_x_error_handler = previous;
}

}  // namespace

// Mesa's software GL driver measures the window it draws to with this call
// and takes the size from variables of its own that a failed call leaves
// unset: once the window is destroyed from outside, it goes on drawing into
// a window of any size, out of its buffers' bounds. The link exports this
// definition, so the whole process calls it instead of libX11's: it passes
// the call on, and a call that fails gives the game's window the size it had
// and every other drawable nothing undefined.
extern "C" Status XGetGeometry(Display* display, Drawable drawable, Window* root, int* x, int* y, unsigned* width,
                               unsigned* height, unsigned* border, unsigned* depth) {
  using measure = Status (*)(Display*, Drawable, Window*, int*, int*, unsigned*, unsigned*, unsigned*, unsigned*);
  static const measure xlib_measure = reinterpret_cast<measure>(dlsym(RTLD_NEXT, "XGetGeometry"));
  const bool ours = game_window_xid != 0 && drawable == game_window_xid;
  *root = 0;
  *x = 0;
  *y = 0;
  *width = ours ? static_cast<unsigned>(std::max(window_width, 1)) : 0;
  *height = ours ? static_cast<unsigned>(std::max(window_height, 1)) : 0;
  *border = 0;
  *depth = 0;
  return xlib_measure ? xlib_measure(display, drawable, root, x, y, width, height, border, depth) : 0;
}

screen_rect visible_part(int width, int height, int x, int y, int screen_width, int screen_height) {
  screen_rect out;
  out.x = std::max(0, -x);
  out.y = std::max(0, -y);
  out.width = std::min(width, screen_width - x) - out.x;
  out.height = std::min(height, screen_height - y) - out.y;
  if (out.width <= 0 || out.height <= 0) return {0, 0, width, height};
  return out;
}

screen_layout letterbox(int width, int height) {
  // The viewport's sides and the scale are divided by: a window of one
  // pixel (or none) still gets a viewport of one pixel.
  width = std::max(width, 1);
  height = std::max(height, 1);
  screen_layout out;
  out.view_width = width;
  out.view_height = height;
  double aspect = static_cast<double>(width) / height;
  if (aspect > widest_aspect) {
    out.view_width = std::max(1, static_cast<int>(widest_aspect * height));
    out.view_x = (width - out.view_width) / 2;
  } else if (aspect < tallest_aspect) {
    out.view_height = std::max(1, static_cast<int>(width / tallest_aspect));
    out.view_y = (height - out.view_height) / 2;
  }
  out.ui_scale = std::min(out.view_height / 600.0, out.view_width / 800.0);
  out.ui_width = static_cast<int>(out.view_width / out.ui_scale);
  out.ui_height = static_cast<int>(out.view_height / out.ui_scale);
  return out;
}

std::pair<int, int> parse_screen_res(const std::string& text) {
  if (text == "Auto") return {0, 0};
  size_t x = text.find('x');
  if (x == std::string::npos) return {0, 0};
  return {read_side(text.substr(0, x)), read_side(text.substr(x + 1))};
}

std::string missing_display_reason() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0)) return "";
  const char* named = std::getenv("SDL_VIDEODRIVER");
  if (named && *named) return "";
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return "DISPLAY is not set";
  return std::string("the server at DISPLAY ``") + display + "'' does not answer";
}

int screen_open(int display_id, int width, int height, bool fullscreen) {
  log_line('-', "screen open: display ", display_id, " ", width, "x", height, ", is fullscreen? ", fullscreen ? 1 : 0);

  log_line('-', "screen open: setting GL color sizes attributes");
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);

  log_line('-', "screen open: setting video mode");
  bool sized = width != 0 && height != 0;
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
  int position = SDL_WINDOWPOS_CENTERED;
  if (fullscreen) {
    position = SDL_WINDOWPOS_UNDEFINED;
    if (sized) {
      log_line('-', "screen open: setting to fullscreen ", width, "x", height);
      flags |= SDL_WINDOW_FULLSCREEN;
    } else {
      log_line('-', "screen open: setting to fullscreen desktop resolution");
      flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
  } else if (sized) {
    log_line('-', "screen open: setting to windowed ", width, "x", height);
  } else {
    log_line('-', "screen open: 0 for screen w or h, setting to default windowed resolution ", default_width, "x",
             default_height);
  }
  if (!sized) {
    width = default_width;
    height = default_height;
  }

  screen_window = SDL_CreateWindow("Loading...", position, position, width, height, flags);
  if (!screen_window) {
    log_line('*', "screen open fatal: couldn't set GL mode");
    return -1;
  }

  fullscreen_window = fullscreen;
  screen_fit_window();
  log_line('-', "screen open: true aspect ", static_cast<double>(window_width) / window_height);

  screen_gl_context = SDL_GL_CreateContext(screen_window);
  if (!screen_gl_context) {
    // Nothing could ever be drawn; every later step needs the context.
    log_line('*', "screen open fatal: couldn't create GL context: ", SDL_GetError());
    return -1;
  }
  // The driver now stays until the process ends, whatever closes the window
  // or quits SDL before that.
  keep_gl_driver_loaded();
  catch_x_errors(screen_window);

  log_line('-', "screen open: querying GL info... ");
  log_line('-', "screen open: vendor: ", gl_text(GL_VENDOR));
  log_line('-', "screen open: renderer: ", gl_text(GL_RENDERER));
  log_line('-', "screen open: version: ", gl_text(GL_VERSION));
  log_line('-', "screen open: GL extensions: ", gl_text(GL_EXTENSIONS));

  set_swap_interval(options_instance ? options_instance->vsync_type : 0);
  set_gl_defaults();
  screen_set_clear_color(0.4f, 0.6f, 1.0f, 1.0f);

  log_line('-', "screen open: initializing glew");
  GLenum glew_status = glewInit();
  // GLEW loads the GL entry points first and looks for GLX after; on an EGL
  // context (Wayland, SDL's offscreen driver) only that second part fails.
  if (glew_status == GLEW_ERROR_NO_GLX_DISPLAY) {
    log_line('-', "--- glew: no GLX display; the GL entry points are loaded");
    glew_status = GLEW_OK;
  }
  if (glew_status != GLEW_OK) {
    log_line('*', "screen open: couldn't initialize glew (error code ", glew_status, ")");
    return -1;
  }
  return 0;
}

void screen_fit_window() {
  if (!screen_window) return;
  apply_layout(measure_window(screen_window, fullscreen_window));
  log_line('-', "screen: window ", window_width, "x", window_height, ", view ", view_width, "x", view_height, " at ",
           view_x, ",", view_top(), ", ui ", ui_width, "x", ui_height);
}

void screen_resized() {
  screen_fit_window();
  if (!screen_gl_context) return;
  glViewport(view_x, view_y, view_width, view_height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(50.0, static_cast<double>(view_width) / view_height, 1.0, 100.0);
  glMatrixMode(GL_MODELVIEW);
}

void screen_release_lost_window() {
  if (!game_window_gone || !screen_window) return;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  Display* display = SDL_GetWindowWMInfo(screen_window, &info) ? info.info.x11.display : nullptr;
  SDL_DestroyWindow(screen_window);
  screen_window = nullptr;
  // The errors of the destruction arrive here, to the handler above.
  if (display) XSync(display, False);
}

void screen_set_clear_color(float red, float green, float blue, float alpha) {
  clear_color = {red, green, blue, alpha};
}

std::array<float, 4> screen_get_clear_color() { return clear_color; }

void swap_window_deferred() {
  if (!swap_pending) return;
  SDL_GL_SwapWindow(screen_window);
  swap_pending = false;
  // Once: the moment the player first sees the game, which start-up is measured to.
  static bool shown = false;
  if (!shown) log_line('-', "screen: first frame shown");
  shown = true;
}
