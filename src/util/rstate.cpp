/*
 * Keeps the camera's derived vectors in step with its parameters and passes them to GL. Each
 * setter stores its value and calls update, which places the eye and works out the axes. Then
 * apply loads the view and reads the matrices back for the frustum planes and for unproject, so
 * unproject answers for the last apply outside the pick pass. The remaining methods switch
 * fixed-function state for shadows, picking and alpha-only textures.
 */
#include "util/rstate.h"

#include <GL/glew.h>
#include <GL/glu.h>

#include <cmath>

#include "util/shadowmap.h"
#include "util/viewport.h"

void rstate::set_target(const vecco<double, 3>& position, double d) {
  target = position;
  distance = d;
  update();
}

void rstate::set_pitch(double p) {
  pitch = p;
  update();
}

void rstate::set_roll(double r) {
  roll = r;
  update();
}

void rstate::set_offset(const vecco<double, 3>& o) {
  offset = o;
  update();
}

// The order matters: the eye comes first, the look-at point is then turned about it, and the axes
// follow from both. Code that writes the parameters directly must call this itself.
void rstate::update() {
  const double d = distance;
  // z is -d at every pitch: pitch pi/2 puts the eye d above and d behind.
  const double vx = 0, vy = d * std::sin(pitch), vz = -d;
  for (int i = 0; i < 3; ++i) eye[i] = target[i] + offset[i];
  eye[0] += vx;
  eye[1] += vy;
  eye[2] += vz;

  look = target;
  if (roll != 0) {
    rmatrix r;
    r.build_rotation(1, 0, 0, roll);
    double x = target[0] - eye[0], y = target[1] - eye[1], z = target[2] - eye[2];
    r.transform_point(x, y, z);
    look[0] = eye[0] + x;
    look[1] = eye[1] + y;
    look[2] = eye[2] + z;
  }

  double f[3];
  for (int i = 0; i < 3; ++i) f[i] = look[i] + offset[i] - eye[i];
  const double length = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
  // With the eye on the look-at point there is no direction to normalise, so fixed perpendicular
  // axes stand in.
  if (length == 0) {
    forward = {{1, 0, 0}};
    right = {{0, 0, -1}};
  } else {
    for (int i = 0; i < 3; ++i) forward[i] = f[i] / length;
    // forward x (0, -1, 0)
    const double rx = forward[2], rz = -forward[0];
    const double r_length = std::sqrt(rx * rx + rz * rz);
    // Looking straight up or down leaves no horizontal part, so the x axis is taken as right.
    if (r_length == 0)
      right = {{1, 0, 0}};
    else
      right = {{rx / r_length, 0, rz / r_length}};
  }
  // right x forward, already of unit length. With pitch pi/2, distance 10 and no roll, forward is
  // about (0, -0.71, 0.71), right (1, 0, 0) and up (0, -0.71, -0.71), so up leans towards negative
  // y.
  up[0] = right[1] * forward[2] - right[2] * forward[1];
  up[1] = right[2] * forward[0] - right[0] * forward[2];
  up[2] = right[0] * forward[1] - right[1] * forward[0];
}

void rstate::apply() {
  // Multiplies the current matrix, so the modelview must be selected for the read-back below to
  // include the camera.
  gluLookAt(eye[0], eye[1], eye[2], look[0] + offset[0], look[1] + offset[1], look[2] + offset[2], up[0], up[1], up[2]);
  // While picking the projection holds the pick matrix: keep the last frame's values.
  if (pass == 12) return;
  glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  GLint v[4];
  glGetIntegerv(GL_VIEWPORT, v);
  for (int i = 0; i < 4; ++i) viewport[i] = v[i];
  // Needs both matrices just read back.
  compute_frustum();
  view_basis.build_basis(right[0], right[1], right[2], -up[0], -up[1], -up[2], forward[0], forward[1], forward[2]);
}

// k is projection times modelview and takes world points to clip space, where a visible point has
// each coordinate between -w and w. Each plane is therefore row 3 plus or minus another row: the
// right one, w - x > 0, is row 3 minus row 0.
void rstate::compute_frustum() {
  double k[16];
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      double sum = 0;
      for (int i = 0; i < 4; ++i) sum += projection[4 * i + r] * modelview[4 * c + i];
      k[4 * c + r] = sum;
    }
  auto row = [&](int r, int i) { return k[r + 4 * i]; };
  // right, left, bottom, top, far, near
  const int rows[6] = {0, 0, 1, 1, 2, 2};
  const double signs[6] = {-1, 1, 1, -1, -1, 1};
  for (int p = 0; p < 6; ++p) {
    for (int i = 0; i < 4; ++i) planes[p][i] = row(3, i) + signs[p] * row(rows[p], i);
    // Dividing by the normal's length makes a x + b y + c z + d a signed distance in world units.
    const double n = std::sqrt(planes[p][0] * planes[p][0] + planes[p][1] * planes[p][1] + planes[p][2] * planes[p][2]);
    for (int i = 0; i < 4; ++i) planes[p][i] /= n;
  }
}

void rstate::unproject(vecco<double, 3>& out, double x, double y, double z) const {
  // GL counts window y from the bottom.
  const double wy = window_height - y;
  GLint v[4] = {viewport[0], viewport[1], viewport[2], viewport[3]};
  double nx, ny, nz, fx, fy, fz;
  // Depths 0 and 1 give the points under the pixel on the near and far planes.
  gluUnProject(x, wy, 0, modelview, projection, v, &nx, &ny, &nz);
  gluUnProject(x, wy, 1, modelview, projection, v, &fx, &fy, &fz);
  const double t = (z - nz) / (fz - eye[2]);
  out[0] = eye[0] + t * (fx - eye[0]);
  out[1] = eye[1] + t * (fy - eye[1]);
  out[2] = eye[2] + t * (fz - eye[2]);
}

void rstate::unproject_normalized(vecco<double, 3>& out, const vecco<double, 3>& point) const {
  // Both axes scale by the height, so units stay square: in a 1024 by 768 view (1, 0) becomes
  // pixel (896, 384). The point's third component is ignored.
  unproject(out, view_height * point[0] / 2 + view_width / 2.0, view_height * point[1] / 2 + view_height / 2.0, 0);
}

double rstate::view_half_height() const { return distance * 0.4663076581549986; }

void rstate::enable_second_unit() {
  if (!shadows_enabled_flag) return;
  glActiveTexture(GL_TEXTURE1);
  glEnable(GL_TEXTURE_2D);
  // Unit 0 is made active again because the other texture calls here act on the active unit.
  glActiveTexture(GL_TEXTURE0);
  second_unit_on = true;
}

void rstate::disable_second_unit() {
  if (!shadows_enabled_flag) return;
  glActiveTexture(GL_TEXTURE1);
  glDisable(GL_TEXTURE_2D);
  glActiveTexture(GL_TEXTURE0);
  second_unit_on = false;
}

void rstate::flat_color_on() {
  // Lighting would alter the colour that encodes the name. Name 300 gives red 44, green 1, blue 0.
  glDisable(GL_LIGHTING);
  glColor4ub(static_cast<GLubyte>(pick_name & 255), static_cast<GLubyte>((pick_name >> 8) & 255),
             static_cast<GLubyte>((pick_name >> 16) & 255), 255);
}

void rstate::flat_color_off() {
  glColor4f(1, 1, 1, 1);
  glEnable(GL_LIGHTING);
}

void rstate::begin_texture_alpha(uint32_t gl_texture) {
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, gl_texture);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_REPLACE);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_PRIMARY_COLOR);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
  // Alpha is taken from unit 0 by name, so unit 0 must be active when the texture is bound above.
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_TEXTURE0);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
}

void rstate::end_texture_alpha() {
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glDisable(GL_TEXTURE_2D);
}
