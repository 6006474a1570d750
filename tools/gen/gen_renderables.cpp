// Draws the textures of the demo's renderables (data/game/demo_renderables.lua):
// a house's brick walls, roof shingles and door, the two frames of a
// flickering lantern and a sign's wooden board.
//   gen_renderables <output folder>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "gen_png.h"
#include "util/rngen.h"

namespace {

using color = vecco<float, 4>;

struct picture {
  int width, height;
  std::vector<color> pixels;
  picture(int w, int h, color fill) : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}
  color& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
};

color shade(color c, float k) { return {{c[0] * k, c[1] * k, c[2] * k, c[3]}}; }

// Rows of bricks, every other row shifted by half a brick, with mortar lines.
picture bricks(rngen& rng) {
  const color mortar{{0.72f, 0.68f, 0.60f, 1}}, brick{{0.62f, 0.28f, 0.18f, 1}};
  picture p(32, 32, mortar);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const int row = y / 8, shifted = (x + (row % 2) * 8) % 32;
      if (y % 8 == 7 || shifted % 16 == 15) continue;
      p.at(x, y) = shade(brick, static_cast<float>(0.85 + 0.3 * rng.uniform()));
    }
  return p;
}

// Overlapping rows of dark slate shingles, lighter toward each lower edge.
picture shingles(rngen& rng) {
  picture p(32, 32, color{{0.15f, 0.15f, 0.2f, 1}});
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const int row = y / 6, shifted = (x + (row % 2) * 4) % 32;
      if (shifted % 8 == 0) continue;
      const float k = static_cast<float>(0.7 + 0.05 * (y % 6) + 0.15 * rng.uniform());
      p.at(x, y) = shade(color{{0.35f, 0.38f, 0.48f, 1}}, k);
    }
  return p;
}

// Vertical planks with a grain that wanders, and dark seams.
picture planks(int w, int h, color wood, rngen& rng) {
  picture p(w, h, wood);
  for (int x = 0; x < w; ++x) {
    const double phase = rng.uniform() * 6.28;
    for (int y = 0; y < h; ++y) {
      const float grain = static_cast<float>(0.85 + 0.12 * std::sin(phase + y * 0.7 + x * 0.3));
      p.at(x, y) = x % 8 == 0 ? shade(wood, 0.5f) : shade(wood, grain);
    }
  }
  return p;
}

// An iron frame around a glowing pane on a transparent ground; the flame's
// height tells the two frames apart.
picture lantern(double flame) {
  picture p(16, 24, color{{0, 0, 0, 0}});
  const color iron{{0.2f, 0.2f, 0.22f, 1}};
  for (int y = 2; y < 22; ++y)
    for (int x = 3; x < 13; ++x) {
      const bool frame = x == 3 || x == 12 || y == 2 || y == 21 || y == 3;
      if (frame) {
        p.at(x, y) = iron;
        continue;
      }
      // Glow falls off from the flame's centre.
      const double dx = (x - 7.5) / 4.5, dy = (y - (21 - 9 * flame)) / (8 * flame);
      const double glow = std::clamp(1.0 - std::sqrt(dx * dx + dy * dy), 0.0, 1.0);
      p.at(x, y) = {{1.0f, static_cast<float>(0.6 + 0.4 * glow), static_cast<float>(0.2 + 0.5 * glow),
                     static_cast<float>(0.55 + 0.45 * glow)}};
    }
  for (int x = 6; x < 10; ++x) p.at(x, 0) = p.at(x, 1) = iron;  // the handle
  return p;
}

bool write(const std::string& folder, const std::string& name, const picture& p) {
  return write_generated_png("gen_renderables", folder + "/data/demo/" + name, p.width, p.height, p.pixels);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: gen_renderables <output folder>\n");
    return 1;
  }
  const std::string folder = argv[1];
  rngen rng;
  rng.seed(11);
  bool ok = write(folder, "house_wall.png", bricks(rng));
  ok = write(folder, "house_roof.png", shingles(rng)) && ok;
  ok = write(folder, "house_door.png", planks(16, 32, color{{0.45f, 0.28f, 0.14f, 1}}, rng)) && ok;
  ok = write(folder, "lantern_0.png", lantern(1.0)) && ok;
  ok = write(folder, "lantern_1.png", lantern(0.7)) && ok;
  ok = write(folder, "sign_board.png", planks(32, 16, color{{0.42f, 0.3f, 0.18f, 1}}, rng)) && ok;
  return ok ? 0 : 1;
}
