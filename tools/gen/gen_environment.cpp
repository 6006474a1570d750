// Draws the demo's environment images: the star field, and the one-row
// images that the sky and the daylight read by the time of day (column 0 is
// midnight, the middle column noon).
//   gen_environment <output folder>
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
  return ok ? 0 : 1;
}
