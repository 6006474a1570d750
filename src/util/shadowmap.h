#pragma once
// Sun shadows with the fixed-function pipeline: a depth pass from the sun
// into a depth texture, then lit passes that compare each fragment's depth as
// seen from the sun on texture unit 1 and darken what lies in shadow.
#include <cstdint>

#include "util/rmatrix.h"
#include "util/vecco.h"

class rstate;

// Depth-offset settings of the shadow pass, copied from the options at start-up.
extern double polygon_offset_factor;
extern double polygon_offset_units;
// Off when the player turned shadows off: the second texture unit stays unused.
extern bool shadows_enabled_flag;

class shadowmap {
 public:
  uint32_t depth_texture = 0;  // 0 = none
  int32_t map_width = 0;
  int32_t map_height = 0;
  vecco<double, 3> light_direction{{0, 0, 0}};
  rmatrix light_projection;  // of the last depth pass, as read back
  rmatrix light_view;
  rmatrix bias;  // clip coordinates -1..1 to texture coordinates 0..1

  shadowmap() = default;
  shadowmap(const shadowmap&) = delete;
  shadowmap& operator=(const shadowmap&) = delete;
  virtual ~shadowmap();

  void init(int32_t width, int32_t height);
  void set_light_direction(double x, double y, double z);
  // The depth pass: the scene drawn between these lands in depth_texture.
  void begin_depth_pass(rstate& state);
  void end_depth_pass();
  // Texture units 0 and 1 draw with the shadow term; the camera must be applied first.
  void begin_shadowed();
  void end_shadowed();
};
