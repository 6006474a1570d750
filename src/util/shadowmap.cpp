#include "util/shadowmap.h"

#include <GL/glew.h>
#include <GL/glu.h>

#include <cmath>

#include "util/viewport.h"

double polygon_offset_factor = 0.75;
double polygon_offset_units = 0;
bool shadows_enabled_flag = true;

namespace {

// The fixed point the sun looks at, and the extent of its volume around it.
constexpr double focus_x = 25.1125;
constexpr double focus_y = 25.1125;
constexpr double focus_z = 0;
constexpr double light_distance = 50;
constexpr double half_extent = 35;
constexpr double near_margin = 20;
constexpr double far_margin = 12;

}  // namespace

shadowmap::~shadowmap() {
  if (depth_texture != 0) glDeleteTextures(1, &depth_texture);
}

void shadowmap::init(int32_t width, int32_t height) {
  map_width = width;
  map_height = height;
  glGenTextures(1, &depth_texture);
  glBindTexture(GL_TEXTURE_2D, depth_texture);
  // Sampled with GL_NEAREST from level 0 only: a mip chain would be rebuilt
  // on every copy of the depth pass and never read.
  glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_FALSE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, width, height, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_GEQUAL);
  glTexParameteri(GL_TEXTURE_2D, GL_DEPTH_TEXTURE_MODE, GL_ALPHA);

  bias.build_zero();
  bias.m[0] = bias.m[5] = bias.m[10] = 0.5;
  bias.m[12] = bias.m[13] = bias.m[14] = 0.5;
  bias.m[15] = 1;
}

void shadowmap::set_light_direction(double x, double y, double z) { light_direction = {{x, y, z}}; }

void shadowmap::begin_depth_pass(rstate& /*state*/) {
  const double lx = focus_x - light_distance * light_direction[0];
  const double ly = focus_y - light_distance * light_direction[1];
  const double lz = focus_z - light_distance * light_direction[2];
  const double d =
      std::sqrt((focus_x - lx) * (focus_x - lx) + (focus_y - ly) * (focus_y - ly) + (focus_z - lz) * (focus_z - lz));

  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(-half_extent, half_extent, -half_extent, half_extent, d - near_margin, d + far_margin);
  glGetDoublev(GL_PROJECTION_MATRIX, light_projection.m);

  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  gluLookAt(lx, ly, lz, focus_x, focus_y, focus_z, 0, 0, -1);
  glGetDoublev(GL_MODELVIEW_MATRIX, light_view.m);

  glViewport(0, 0, map_width, map_height);
  // A clear ignores the viewport: only the map's corner of the depth buffer
  // is drawn and copied, and the first sky pass clears the whole of it anyway.
  glScissor(0, 0, map_width, map_height);
  glEnable(GL_SCISSOR_TEST);
  glClear(GL_DEPTH_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(static_cast<GLfloat>(polygon_offset_factor), static_cast<GLfloat>(polygon_offset_units));
  glCullFace(GL_BACK);
  glEnable(GL_CULL_FACE);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
}

void shadowmap::end_depth_pass() {
  // Copied rather than drawn straight into through a framebuffer object:
  // that saves little, and its depths differ from the window's in the last
  // bit, which can move a shadow's edge.
  glBindTexture(GL_TEXTURE_2D, depth_texture);
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, map_width, map_height);

  glCullFace(GL_BACK);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glViewport(view_x, view_y, view_width, view_height);
  glDisable(GL_POLYGON_OFFSET_FILL);
}

void shadowmap::begin_shadowed() {
  const GLfloat shade[4] = {0, 0, 0, 0.25f};

  // Unit 0: the object's colour, with alpha 0.25 where the sun's depth test says shadow.
  glActiveTexture(GL_TEXTURE0);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
  glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, shade);
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_PRIMARY_COLOR);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_TEXTURE0);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_MODULATE);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_TEXTURE1);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_ALPHA, GL_CONSTANT);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA);

  // Unit 1: blends black in by that alpha, then restores texture alpha times primary alpha.
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, depth_texture);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
  glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, shade);
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_INTERPOLATE);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_CONSTANT);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_PREVIOUS);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_RGB, GL_PREVIOUS);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB, GL_SRC_ALPHA);
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_MODULATE);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_TEXTURE0);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_ALPHA, GL_PRIMARY_COLOR);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA);

  // World point to the sun's texture coordinates; GL turns the eye planes
  // into world planes through the camera already applied.
  rmatrix m = bias;
  m.multiply(light_projection);
  m.multiply(light_view);
  rmatrix rows;
  rows.build_transpose(m);
  const GLenum coords[4] = {GL_S, GL_T, GL_R, GL_Q};
  const GLenum generators[4] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q};
  for (int i = 0; i < 4; ++i) {
    glTexGeni(coords[i], GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
    glTexGendv(coords[i], GL_EYE_PLANE, &rows.m[4 * i]);
    glEnable(generators[i]);
  }
  glActiveTexture(GL_TEXTURE0);
}

void shadowmap::end_shadowed() {
  glActiveTexture(GL_TEXTURE1);
  glDisable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  glDisable(GL_TEXTURE_GEN_R);
  glDisable(GL_TEXTURE_GEN_Q);
  glActiveTexture(GL_TEXTURE0);
  glDisable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}
