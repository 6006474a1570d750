#pragma once
// The render state and camera handed to every draw of the world: camera
// parameters and the vectors derived from them, the GL matrices and viewport
// read back after the camera is applied, the frustum planes for culling, the
// render pass being drawn and the pick name of the object being drawn.
//
// Render passes: 0, 2, 4, 6 sky; 1 lit (stencil written); 3 lit without
// depth writes; 5 screen transition; 8 lit; 10 shadow-map depth; 12 picking.
#include <cstdint>

#include "util/rmatrix.h"
#include "util/tracer.h"
#include "util/vecco.h"

class rstate {
 public:
  TRACED_CLASS(rstate);
  int32_t pass = 1;
  // 100 + terrain, 200 + block grid, 400 + sprite index; also the GL selection name.
  int32_t pick_name = 0;
  bool select_flag = false;  // picking through the GL selection buffer, not by colour
  double pitch = 1.5707963267948966;
  double roll = 0;  // about the world x axis
  double distance = 1;
  vecco<double, 3> target{{0, 0, 0}};
  vecco<double, 3> offset{{0, 0, 0}};  // added to both the eye and the look-at point
  vecco<double, 3> eye{{0, 0, 0}};
  vecco<double, 3> forward{{0, 0, 0}};
  vecco<double, 3> right{{0, 0, 0}};
  vecco<double, 3> up{{0, 0, 0}};
  rmatrix view_basis;  // columns right, -up, forward
  bool second_unit_on = false;
  double modelview[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  double projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  int32_t viewport[4] = {0, 0, 1024, 768};
  // right, left, bottom, top, far, near; a point is inside where a x + b y + c z + d > 0.
  double planes[6][4] = {};
  vecco<double, 3> look{{0, 0, 0}};  // look-at point before the offset

  void set_target(const vecco<double, 3>& position, double distance);
  void set_pitch(double pitch);
  void set_roll(double roll);
  void set_offset(const vecco<double, 3>& offset);
  void update();

  // gluLookAt on the current matrix; outside the pick pass also reads the
  // matrices and viewport back and refreshes the planes and view basis.
  void apply();
  void compute_frustum();
  // The world point under a screen point (y from the top of the window) on
  // the plane z.
  void unproject(vecco<double, 3>& out, double x, double y, double z) const;
  // px, py in units of half the viewport height from the viewport's centre.
  void unproject_normalized(vecco<double, 3>& out, const vecco<double, 3>& point) const;
  double view_half_height() const;

  // Texturing on unit 1, only while shadows are on.
  void enable_second_unit();
  void disable_second_unit();
  bool second_unit_enabled() const { return second_unit_on; }

  // The flat colour of pick_name: red n & 255, green (n >> 8) & 255, blue (n >> 16) & 255.
  void flat_color_on();
  void flat_color_off();
  // Draws the primary colour where the texture's alpha passes the alpha test.
  void begin_texture_alpha(uint32_t gl_texture);
  void end_texture_alpha();
};
