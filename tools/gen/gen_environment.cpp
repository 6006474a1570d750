// Draws the demo's environment images: the star field, the one-row images
// that the sky and the daylight read by the time of day (column 0 is
// midnight, the middle column noon), and the backdrop that the title and the
// story scenes draw behind their menus: a sky gradient and a layer of soft
// clouds that tiles side by side as it drifts.
//   gen_environment <output folder>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "gen_png.h"
#include "util/rngen.h"

namespace {

struct key {
  double at;  // fraction of the day
  float r, g, b;
};

using color = vecco<float, 4>;

// Piecewise linear between the keys, which start at 0 and end at 1.
std::vector<color> day_row(const std::vector<key>& keys, int width) {
  std::vector<color> row;
  for (int x = 0; x < width; ++x) {
    const double f = (x + 0.5) / width;
    size_t k = 0;
    while (k + 2 < keys.size() && keys[k + 1].at <= f) ++k;
    const key& a = keys[k];
    const key& b = keys[k + 1];
    const float t = static_cast<float>((f - a.at) / (b.at - a.at));
    row.push_back({{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1}});
  }
  return row;
}

std::vector<color> stars(int size) {
  std::vector<color> pixels(static_cast<size_t>(size) * size, color{{0, 0, 0, 1}});
  rngen rng;
  rng.seed(7);
  for (int i = 0; i < 700; ++i) {
    const int x = rng.int_below(size), y = rng.int_below(size);
    // Most stars faint, a few bright, some with a blue or warm tint.
    const float bright = static_cast<float>(0.25 + 0.75 * std::pow(rng.uniform(), 3.0));
    const float tint = static_cast<float>(rng.uniform() - 0.5) * 0.2f;
    pixels[static_cast<size_t>(y) * size + x] = {{bright * (1 + tint), bright, bright * (1 - tint), 1}};
  }
  return pixels;
}

// Top to bottom, a clear blue deepening upwards.
std::vector<color> backdrop_sky(int width, int height) {
  std::vector<color> pixels;
  for (int y = 0; y < height; ++y) {
    const float t = (y + 0.5f) / height;
    const color c{{0.27f + 0.33f * t, 0.49f + 0.27f * t, 0.93f + 0.05f * t, 1}};
    for (int x = 0; x < width; ++x) pixels.push_back(c);
  }
  return pixels;
}

// Value noise on a lattice of `cell` texels that wraps around the width (a
// multiple of the cell), smoothly interpolated.
class wrapping_noise {
 public:
  wrapping_noise(int width, int height, int cell, uint64_t seed)
      : cell_(cell), columns_(width / cell), rows_(height / cell + 2) {
    rngen rng;
    rng.seed(seed);
    for (int i = 0; i < columns_ * rows_; ++i) values_.push_back(rng.uniform());
  }
  double at(double x, double y) const {
    const double fx = x / cell_, fy = y / cell_;
    const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
    const double tx = smooth(fx - ix), ty = smooth(fy - iy);
    const double top = lerp(value(ix, iy), value(ix + 1, iy), tx);
    const double bottom = lerp(value(ix, iy + 1), value(ix + 1, iy + 1), tx);
    return lerp(top, bottom, ty);
  }

 private:
  static double smooth(double t) { return t * t * (3 - 2 * t); }
  static double lerp(double a, double b, double t) { return a + (b - a) * t; }
  double value(int x, int y) const {
    x = ((x % columns_) + columns_) % columns_;
    y = std::max(0, std::min(rows_ - 1, y));
    return values_[static_cast<size_t>(y) * columns_ + x];
  }
  int cell_, columns_, rows_;
  std::vector<double> values_;
};

// White clouds on a transparent layer, each a cluster of wide gaussian puffs
// roughened by noise, their alpha fading out smoothly: no hard edge. The
// puffs wrap around the sides so that copies laid side by side join.
std::vector<color> backdrop_clouds(int width, int height) {
  struct puff {
    double x, y, rx, ry, weight;
  };
  std::vector<puff> puffs;
  rngen rng;
  rng.seed(11);
  const int clouds = 9;
  for (int c = 0; c < clouds; ++c) {
    const double cx = (c + 0.3 + 0.4 * rng.uniform()) * width / clouds;
    // Most clouds high up, fewer and flatter towards the horizon.
    const double cy = height * (0.08 + 0.62 * std::pow(rng.uniform(), 1.4));
    const double size = 0.85 + 0.7 * rng.uniform();
    const int n = 4 + rng.int_below(4);
    for (int i = 0; i < n; ++i) {
      const double along = (rng.uniform() - 0.5) * 150 * size;
      puffs.push_back({cx + along, cy + (rng.uniform() - 0.5) * 30 * size - std::abs(along) * 0.1,
                       (40 + 24 * rng.uniform()) * size, (30 + 14 * rng.uniform()) * size, 0.6 + 0.5 * rng.uniform()});
    }
  }
  const wrapping_noise coarse(width, height, 64, 21), fine(width, height, 32, 22);
  std::vector<color> pixels;
  pixels.reserve(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      double density = 0;
      for (const puff& p : puffs) {
        double dx = std::fmod(std::abs(x - p.x), width);
        dx = std::min(dx, width - dx);
        const double dy = y - p.y;
        density += p.weight * std::exp(-(dx * dx / (p.rx * p.rx) + dy * dy / (p.ry * p.ry)));
      }
      density *= 0.7 + 0.4 * coarse.at(x, y) + 0.2 * fine.at(x, y);
      // A wide ramp: the edge fades over tens of texels.
      double t = std::max(0.0, std::min(1.0, (density - 0.1) / 2.4));
      t = t * t * (3 - 2 * t);
      // Shaded a little bluer where thin, brightest in the thick middle.
      const float a = static_cast<float>(0.85 * t);
      const float shade = static_cast<float>(0.92 + 0.08 * t);
      pixels.push_back({{shade, shade, std::min(1.0f, shade + 0.05f), a}});
    }
  return pixels;
}

bool write(const std::string& folder, const std::string& name, int width, int height,
           const std::vector<color>& pixels) {
  return write_generated_png("gen_environment", folder + "/data/environment/" + name, width, height, pixels);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: gen_environment <output folder>\n");
    return 1;
  }
  const std::string folder = argv[1];
  const int w = 256;
  const std::vector<key> sky_color = {
      {0.0, 0.02f, 0.03f, 0.10f},  {0.20, 0.05f, 0.06f, 0.20f}, {0.25, 0.85f, 0.50f, 0.35f},
      {0.32, 0.45f, 0.65f, 0.95f}, {0.50, 0.35f, 0.60f, 1.00f}, {0.68, 0.45f, 0.62f, 0.92f},
      {0.75, 0.90f, 0.45f, 0.30f}, {0.80, 0.10f, 0.08f, 0.25f}, {1.0, 0.02f, 0.03f, 0.10f}};
  // The sky's opacity over the stars, and the brightness of the clouds.
  const std::vector<key> sky_alpha = {{0.0, 0.15f, 0.15f, 0.15f},
                                      {0.20, 0.20f, 0.20f, 0.20f},
                                      {0.27, 0.90f, 0.90f, 0.90f},
                                      {0.30, 1, 1, 1},
                                      {0.70, 1, 1, 1},
                                      {0.73, 0.90f, 0.90f, 0.90f},
                                      {0.80, 0.20f, 0.20f, 0.20f},
                                      {1.0, 0.15f, 0.15f, 0.15f}};
  // Night stays dark enough that the lamp comes on.
  const std::vector<key> diffuse = {
      {0.0, 0.05f, 0.05f, 0.10f},  {0.22, 0.10f, 0.08f, 0.10f}, {0.27, 0.90f, 0.60f, 0.40f},
      {0.35, 1.00f, 0.95f, 0.85f}, {0.50, 1.00f, 1.00f, 0.95f}, {0.65, 1.00f, 0.95f, 0.85f},
      {0.73, 0.90f, 0.55f, 0.35f}, {0.78, 0.10f, 0.08f, 0.12f}, {1.0, 0.05f, 0.05f, 0.10f}};
  const std::vector<key> ambient = {{0.0, 0.08f, 0.08f, 0.15f},
                                    {0.25, 0.25f, 0.20f, 0.20f},
                                    {0.50, 0.35f, 0.35f, 0.40f},
                                    {0.75, 0.25f, 0.18f, 0.20f},
                                    {1.0, 0.08f, 0.08f, 0.15f}};
  bool ok = write(folder, "stars.png", w, w, stars(w));
  ok = write(folder, "sky_color.png", w, 1, day_row(sky_color, w)) && ok;
  ok = write(folder, "sky_alpha.png", w, 1, day_row(sky_alpha, w)) && ok;
  ok = write(folder, "daylight_diffuse.png", w, 1, day_row(diffuse, w)) && ok;
  ok = write(folder, "daylight_ambient.png", w, 1, day_row(ambient, w)) && ok;
  ok = write(folder, "backdrop_sky.png", 4, 512, backdrop_sky(4, 512)) && ok;
  ok = write(folder, "backdrop_clouds.png", 1024, 512, backdrop_clouds(1024, 512)) && ok;
  return ok ? 0 : 1;
}
