/*
 * Turns the game clock and the area's level into sun and lamp settings and hands them to OpenGL's
 * fixed-function lights. An update advances the clock, picks either constants or the daylight
 * images by level, and normalises both directions last. Applying the lights only reads the stored
 * fields, so a new clock or level shows only after another update.
 */
#include "daytime.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "util/loader.h"
#include "util/log.h"
#include "util/rstate.h"

namespace {

constexpr double two_pi = 6.283185307179586;
// 50 years of 365 days.
constexpr long double clock_wrap = 1.5768e9L;

fcolor scaled(float k, float r, float g, float b, float a) { return fcolor{k * r, k * g, k * b, k * a}; }

fcolor from_pixel(const vecco<float, 4>& p) { return fcolor{p[0], p[1], p[2], p[3]}; }

// An image's pixel, or white, as the lookup gives outside an image, when there is none.
fcolor pixel_or_white(const ref<image>& img, int x) {
  if (!img) return fcolor{1, 1, 1, 1};
  return from_pixel(img->get_pixel(x, 0));
}

float rgb_length(const fcolor& c) { return std::sqrt(c.r * c.r + c.g * c.g + c.b * c.b); }

// Raises channel by channel and never lowers one, so a channel already above the floor keeps its
// value.
void raise_to(fcolor& c, const fcolor& floor) {
  c.r = std::max(c.r, floor.r);
  c.g = std::max(c.g, floor.g);
  c.b = std::max(c.b, floor.b);
  c.a = std::max(c.a, floor.a);
}

void set_light_color(GLenum light, GLenum name, const fcolor& c) {
  const GLfloat v[4] = {c.r, c.g, c.b, c.a};
  glLightfv(light, name, v);
}

// A zero vector has no direction and would divide by zero, so it becomes the x axis.
void normalise(vecco<double, 3>& v) {
  const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (length == 0) {
    v = {{1, 0, 0}};
    return;
  }
  for (int i = 0; i < 3; ++i) v[i] /= length;
}

}  // namespace

int daytime::init(double seconds) {
  diffuse_image = loader_instance ? loader_instance->load_image("data/environment/daylight_diffuse.png") : ref<image>();
  if (!diffuse_image) {
    log_line('*', "daytime struct init fatal: couldn't load diffuse image");
    return -1;
  }
  // The loader needs no second null check: without one, the diffuse image would be empty and the
  // method would have returned.
  ambient_image = loader_instance->load_image("data/environment/daylight_ambient.png");
  if (!ambient_image) {
    log_line('*', "daytime struct init fatal: couldn't load ambient image");
    return -1;
  }
  clock = seconds;
  // A step of 0 fills in the light without moving the clock just set.
  update(0, 0, 0, 0);
  return 0;
}

void daytime::update(int level, int x, int y, double dt) {
  clock += dt;
  // Taken before the wrap below. 90000 s is 25 hours, which gives hour 1. The wrap point is 18250
  // whole days, so the restart at 0 also falls at midnight.
  hour = static_cast<double>(std::fmod(clock / 3600.0L, 24.0L));
  if (clock > clock_wrap) clock = 0;
  // Cleared on each update; only the branches that want the lamp set it again.
  lamp_flag = false;
  day_fraction = hour / 24;

  // The order of the tests matters: this rectangle, edges included, lies within level -500, and
  // -500 would also pass the later test for levels below -15.
  if (level == -500 && x >= 300 && x <= 400 && y >= -550 && y <= -350) {
    day_fraction = 0;
    sun_direction = {{0, -1.5, -2}};
    shadow_direction = {{0, 1, 4}};
    sun_diffuse = scaled(0.65f, 0.25f, 0.2f, 0.55f, 0);
    sun_ambient = scaled(0.65f, 0.2f, 0.15f, 0.55f, 0);
    lamp_flag = true;
    lamp_diffuse = {0.35f, 0.325f, 0.2f, 1};
    lamp_ambient = {0, 0, 0, 0};
  } else if (level == -500) {
    day_fraction = 0.5;
    sun_direction = {{0, 1.5, -2}};
    shadow_direction = {{0, -1, 4}};
    sun_diffuse = scaled(0.65f, 0.95f, 0.95f, 0.65f, 0);
    sun_ambient = scaled(0.65f, 0.65f, 0.65f, 0.75f, 0);
  } else if (level < -15) {
    sun_direction = {{0, 1, 1.75}};
    shadow_direction = {{0, -1, 1}};
    sun_diffuse = {1, 1, 0.875f, 0};
    sun_ambient = {1, 0.9f, 0.6f, 0};
  } else if (level <= -6) {
    sun_direction = {{0, 1, 2.75}};
    shadow_direction = {{0, -1, 2}};
    sun_diffuse = {0.4f, 0.65f, 0.65f, 0};
    sun_ambient = {0.65f, 0.7f, 0.75f, 0};
  } else if (level <= -1) {
    sun_direction = {{0, 1, 4}};
    shadow_direction = {{0, -1, 4}};
    sun_diffuse = {0.7f, 0.75f, 0.55f, 0};
    sun_ambient = {0.8f, 0.75f, 0.65f, 0};
  } else if (level == 1000) {
    // A fixed 0.55 of the day, or 13:12, whatever the clock says; hour still follows the clock.
    day_fraction = 0.55;
    apply_daylight_rule(0.55);
  } else {
    apply_daylight_rule(day_fraction);
  }
  // The branches store directions of arbitrary length, so this has to follow them.
  normalise(sun_direction);
  normalise(shadow_direction);
}

void daytime::apply_daylight_rule(double f) {
  // At f = 0.5 this gives about (0, 0.34, 1), at f = 0 about (0, 0.66, -1), so z changes sign
  // between noon and midnight.
  sun_direction = {{-std::sin(two_pi * f), 0.2 * std::sin(two_pi * (f + 0.35)) + 0.5, -std::cos(two_pi * f)}};
  shadow_direction = {{-std::sin(two_pi * f), 0, 2}};

  const int width = diffuse_image ? diffuse_image->width : 0;
  // The image's width spans one day: with 240 columns, f = 0.5 reads column 120. A fraction below
  // 1 stays left of the width.
  const int column = static_cast<int>(width * f);
  sun_diffuse = pixel_or_white(diffuse_image, column);
  sun_ambient = pixel_or_white(ambient_image, column);

  // Strong ambient light takes away from the diffuse: an ambient of (0.3, 0.4, 0) has length 0.5
  // and halves it.
  const float keep = 1 - rgb_length(sun_ambient);
  sun_diffuse = scaled(keep, sun_diffuse.r, sun_diffuse.g, sun_diffuse.b, sun_diffuse.a);

  // Measured after the dimming above, so the ambient colour also influences when the lamp comes
  // on.
  const float d = rgb_length(sun_diffuse);
  if (d < 0.25f) {
    // The darker the night, the brighter the lamp and the floor of the sun's light.
    const float k = (0.25f - d) * 4;
    lamp_flag = true;
    raise_to(sun_diffuse, scaled(k, 0.4f, 0.4f, 0.65f, 0));
    raise_to(sun_ambient, scaled(k, 0.5f, 0.5f, 0.75f, 0));
    sun_direction = {{0, 1, 5}};
    shadow_direction = {{0, 1, 2}};
    lamp_diffuse = scaled(k, 0.7f, 0.65f, 0.4f, 1);
    lamp_ambient = {0, 0, 0, 0};
  }
}

// Lights are only enabled here, so disable_lights has to run before a later call that should do
// without the lamp. OpenGL transforms both positions by the modelview matrix current at the call,
// so the view must be set first. rs is read only while the lamp is on.
void daytime::apply_lights(const rstate* rs) const {
  if (lamp_flag) {
    const GLfloat position[4] = {static_cast<GLfloat>(rs->target[0]), static_cast<GLfloat>(rs->target[1]),
                                 static_cast<GLfloat>(rs->target[2] - 4), 1};
    glEnable(GL_LIGHT1);
    glLightfv(GL_LIGHT1, GL_POSITION, position);
    set_light_color(GL_LIGHT1, GL_AMBIENT, lamp_ambient);
    set_light_color(GL_LIGHT1, GL_DIFFUSE, lamp_diffuse);
    glLightf(GL_LIGHT1, GL_CONSTANT_ATTENUATION, 1);
    glLightf(GL_LIGHT1, GL_LINEAR_ATTENUATION, 0);
    // Brightness falls as 1 / (1 + 0.025 d²): about 0.71 at the target, 4 units away, and 1/11 at
    // 20 units.
    glLightf(GL_LIGHT1, GL_QUADRATIC_ATTENUATION, 0.025f);
  }
  // The last component 0 makes this a direction, a light infinitely far away, where the lamp's 1
  // makes a point.
  const GLfloat direction[4] = {static_cast<GLfloat>(sun_direction[0]), static_cast<GLfloat>(sun_direction[1]),
                                static_cast<GLfloat>(sun_direction[2]), 0};
  glEnable(GL_LIGHT0);
  glLightfv(GL_LIGHT0, GL_POSITION, direction);
  set_light_color(GL_LIGHT0, GL_AMBIENT, sun_ambient);
  set_light_color(GL_LIGHT0, GL_DIFFUSE, sun_diffuse);
}

void daytime::disable_lights() const {
  glDisable(GL_LIGHT0);
  glDisable(GL_LIGHT1);
}
