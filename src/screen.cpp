#include "screen.h"

#include <GL/glew.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "options_struct.h"
#include "util/gl_driver.h"
#include "util/log.h"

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

}  // namespace

screen_layout letterbox(int width, int height) {
  screen_layout out;
  out.view_width = width;
  out.view_height = height;
  if (height <= 0 || width <= 0) return out;
  double aspect = static_cast<double>(width) / height;
  if (aspect > widest_aspect) {
    out.view_width = static_cast<int>(widest_aspect * height);
    out.view_x = (width - out.view_width) / 2;
  } else if (aspect < tallest_aspect) {
    out.view_height = static_cast<int>(width / tallest_aspect);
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

  SDL_GetWindowSize(screen_window, &window_width, &window_height);
  log_line('-', "screen open: true aspect ", static_cast<double>(window_width) / window_height);
  screen_layout layout = letterbox(window_width, window_height);
  view_x = layout.view_x;
  view_y = layout.view_y;
  view_width = layout.view_width;
  view_height = layout.view_height;
  ui_scale = layout.ui_scale;
  ui_width = layout.ui_width;
  ui_height = layout.ui_height;

  screen_gl_context = SDL_GL_CreateContext(screen_window);
  if (!screen_gl_context) {
    // Nothing could ever be drawn; every later step needs the context.
    log_line('*', "screen open fatal: couldn't create GL context: ", SDL_GetError());
    return -1;
  }
  // The driver now stays until the process ends, whatever closes the window
  // or quits SDL before that.
  keep_gl_driver_loaded();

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

void screen_set_clear_color(float red, float green, float blue, float alpha) {
  clear_color = {red, green, blue, alpha};
}

std::array<float, 4> screen_get_clear_color() { return clear_color; }

void swap_window_deferred() {
  if (!swap_pending) return;
  SDL_GL_SwapWindow(screen_window);
  swap_pending = false;
}
