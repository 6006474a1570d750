#pragma once
// The background behind the world: a star field that turns with the time of
// day, a sky colour and transparency read from two one-row images by the
// time of day, an optional darkening, and drifting clouds whose shapes come
// from two slowly morphing noise layers carried by the wind.
//
// Everything is drawn on the plane z = -10 within x, y in [-10, 10], in the
// matrices the caller has set, and only where the lowest stencil bit is 0:
// whatever the opaque pass drew before marks its pixels with 1.
#include <string>
#include <vector>

#include "util/fastnoise.h"
#include "util/fcolor.h"
#include "util/image.h"
#include "util/ref.h"
#include "util/rngen.h"
#include "util/texture.h"
#include "util/tracer.h"
#include "util/vecco.h"

class sky {
 public:
  TRACED_CLASS(sky);

  struct cloud {
    double size_x = 1, size_y = 1;
    vecco<double, 3> position{{0, 0, 0}};
    double speed = 0;
    vecco<double, 3> velocity{{0, 0, 0}};
    // The position and size snapped to whole pixels, so the clouds do not shimmer as they drift.
    double draw_x = 0, draw_y = 0;
    double density = 0;
    double opacity = 0;
    double draw_w = 0, draw_h = 0;
  };
  struct layer {
    ref<fastnoise> noise;
    vecco<double, 3> offset{{0, 0, 0}};
    double scale = 0;
  };

  rngen rng;
  ref<texture> stars_texture;
  double day_fraction = 0;
  vecco<double, 3> light_direction{{0, 0, 0}};  // x shifts the cloud highlights
  double darken_amount = 0;
  fcolor darken_color{0, 0, 0, 0};
  vecco<double, 3> wind{{0, 0, 0}};
  double noise_scale = 0;
  double morph_rate = 0;
  double bias = 0;
  ref<image> alpha_image;
  ref<image> color_image;
  std::vector<cloud> clouds;
  layer layers[2];
  double phase = 0;  // 0 shows the current layer, 1 the other
  int current_layer = 0;

  virtual ~sky() = default;

  // Seeds from the script random stream, loads the images, sets the
  // defaults and makes the layers and clouds. A missing image is logged and
  // the sky goes on without it.
  void init();
  // An empty name stands for the default image of that kind.
  void set_color_images(const std::string& color_name, const std::string& alpha_name);
  // A new noise scale applies to a layer when it is next rebuilt.
  void set_wind(const vecco<double, 3>& wind, double noise_scale, double morph_rate, double bias);
  // An amount of 0 or less means no darkening.
  void darken(double amount, const fcolor& color);
  void set_daylight(double day_fraction, const vecco<double, 3>& light_direction);
  void update(double dt);
  // Level: the current area's world offset z; only -500 and levels from 0
  // up have a sky. Pass 0 clears, 4 marks the whole screen in the stencil,
  // 2 and 6 draw the background and clouds.
  void render(int level, int pass);
  // Replaces every cloud: 150 to 224 of them times the density.
  void generate_clouds(double density);

  // Rounds down to the grid of 10 / viewport-height units; unchanged while the viewport has no height.
  static double snap(double v);
  // The rim a cloud of that opacity gets around its body; 0 for none.
  static double highlight_size(double opacity);

 private:
  void rebuild_layer(int index);
  void make_cloud(cloud& c);
  void compute_cloud(cloud& c) const;
  double layer_value(const layer& l, const vecco<double, 3>& p) const;
  // Column of the colour images for the time of day.
  int color_column() const;
  void draw_background() const;
  void draw_clouds() const;
};
