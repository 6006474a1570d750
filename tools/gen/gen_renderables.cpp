// Draws the textures of the demo's renderables (data/game/demo_renderables.lua):
// a house's brick walls, roof shingles and door, the two frames of a
// flickering lantern, a sign's wooden board, a rope bridge's planks, a
// windmill's timber and sail cloth, grass cards, a ripple ring, the rain's
// splashes on the lens, the water
// splash's colour swatch and a brook's water; and the brook's babbling as a
// WAV file.
//   gen_renderables <output folder>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "gen_file.h"
#include "gen_png.h"
#include "util/rngen.h"
#include "util/wav_fixture.h"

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

// Blades of grass rising from the bottom row on a transparent ground, of
// varied heights and greens; the texture repeats across the cards.
picture grass_card(rngen& rng) {
  picture p(32, 32, color{{0, 0, 0, 0}});
  for (int blade = 0; blade < 14; ++blade) {
    const double root = rng.uniform() * 32, lean = (rng.uniform() - 0.5) * 8;
    const int top = static_cast<int>(4 + rng.uniform() * 14);
    const color green{{static_cast<float>(0.2 + 0.15 * rng.uniform()), static_cast<float>(0.45 + 0.3 * rng.uniform()),
                       static_cast<float>(0.1 + 0.1 * rng.uniform()), 1}};
    for (int y = top; y < 32; ++y) {
      const double k = (31.0 - y) / (31.0 - top);  // 0 at the root, 1 at the tip
      const int x = (static_cast<int>(std::lround(root + lean * k * k)) % 32 + 32) % 32;
      p.at(x, y) = shade(green, static_cast<float>(0.7 + 0.3 * k));
      if (k < 0.5) p.at((x + 1) % 32, y) = shade(green, 0.6f);
    }
  }
  return p;
}

// A soft white ring on a transparent ground: the ripple marks its pixels
// where the alpha passes 0.2.
picture ripple_ring() {
  picture p(32, 32, color{{1, 1, 1, 0}});
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const double r = std::hypot(x - 15.5, y - 15.5) / 15.5;
      const double a = std::clamp(1 - std::fabs(r - 0.75) / 0.2, 0.0, 1.0);
      p.at(x, y) = {{1, 1, 1, static_cast<float>(a)}};
    }
  return p;
}

// A raindrop's splash on the lens in three stages, 32 x 32 on a transparent
// ground: a round drop, a ring spreading with a few droplets thrown out, and
// a wide faint ring fading. Bluish white, soft at every edge.
picture rain_splash(int stage, rngen& rng) {
  picture p(32, 32, color{{0.85f, 0.92f, 1, 0}});
  const double ring = stage == 1 ? 0.0 : stage == 2 ? 0.5 : 0.8;
  const double width = stage == 1 ? 0.35 : stage == 2 ? 0.16 : 0.12;
  const double strength = stage == 1 ? 0.9 : stage == 2 ? 0.7 : 0.35;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const double r = std::hypot(x - 15.5, y - 15.5) / 15.5;
      const double a = strength * std::clamp(1 - std::fabs(r - ring) / width, 0.0, 1.0);
      p.at(x, y)[3] = static_cast<float>(a * a * (3 - 2 * a));
    }
  if (stage == 2)
    for (int i = 0; i < 6; ++i) {
      const double angle = 2 * 3.141592653589793 * (i + 0.3 * rng.uniform()) / 6, far = 11 + 3 * rng.uniform();
      const double cx = 15.5 + far * std::cos(angle), cy = 15.5 + far * std::sin(angle);
      for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
          const double d = std::hypot(x - cx, y - cy) / 2.0;
          const float a = static_cast<float>(0.6 * std::clamp(1 - d, 0.0, 1.0));
          p.at(x, y)[3] = std::max(p.at(x, y)[3], a);
        }
    }
  return p;
}

// Greens, blues and foam whites that a splash's drops are coloured from.
picture water_swatch(rngen& rng) {
  picture p(8, 8, color{{0, 0, 0, 1}});
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const float foam = static_cast<float>(rng.uniform() < 0.25 ? 0.5 + 0.4 * rng.uniform() : 0);
      p.at(x, y) = {{static_cast<float>(0.2 + 0.2 * rng.uniform()) + foam, 0.45f + 0.5f * foam,
                     static_cast<float>(0.7 + 0.2 * rng.uniform()) + 0.1f * foam, 1}};
    }
  return p;
}

// Blue water with lighter streaks along x, so that a slide along x shows as flow.
picture brook_water(rngen& rng) {
  picture p(32, 32, color{{0.15f, 0.35f, 0.55f, 1}});
  for (int y = 0; y < 32; ++y) {
    const double phase = rng.uniform() * 6.28;
    for (int x = 0; x < 32; ++x) {
      const double streak = std::max(0.0, std::sin(phase + x * 6.28 / 16) - 0.6) * 1.5;
      p.at(x, y) = {{static_cast<float>(0.15 + 0.5 * streak), static_cast<float>(0.35 + 0.45 * streak),
                     static_cast<float>(0.55 + 0.4 * streak), 0.85f}};
    }
  }
  return p;
}

// Rough sail cloth, off-white with a weave.
picture sail_cloth(rngen& rng) {
  picture p(16, 16, color{{0.85f, 0.8f, 0.7f, 1}});
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      p.at(x, y) = shade(p.at(x, y), static_cast<float>(0.85 + 0.1 * ((x + y) % 2) + 0.05 * rng.uniform()));
  return p;
}

bool write(const std::string& folder, const std::string& name, const picture& p) {
  return write_generated_png("gen_renderables", folder + "/data/" + name, p.width, p.height, p.pixels);
}

// A brook: running noise, low-passed to a rush, with short rising bubbles
// of a sine at random moments. 2 s of 16-bit mono at 22050 Hz; its start and
// end fade, so repeats overlap without clicks.
bool write_brook(const std::string& folder, rngen& rng) {
  constexpr int rate = 22050, frames = 2 * rate;
  constexpr double pi = 3.14159265358979323846;
  std::vector<double> sound(frames, 0);
  double low = 0, lower = 0;
  for (int i = 0; i < frames; ++i) {
    low += 0.18 * ((2 * rng.uniform() - 1) - low);
    lower += 0.05 * (low - lower);
    sound[i] = 0.5 * low + 0.8 * lower;
  }
  for (int bubble = 0; bubble < 30; ++bubble) {
    const int start = static_cast<int>(rng.uniform() * (frames - rate / 10));
    const double pitch = 500 + 900 * rng.uniform(), rise = 1.5 + 2 * rng.uniform(), loud = 0.1 + 0.15 * rng.uniform();
    const int length = static_cast<int>(rate * (0.02 + 0.04 * rng.uniform()));
    double phase = 0;
    for (int i = 0; i < length; ++i) {
      const double t = static_cast<double>(i) / length;
      phase += 2 * pi * pitch * (1 + rise * t) / rate;
      sound[start + i] += loud * std::sin(phase) * std::sin(pi * t);
    }
  }
  std::string data;
  for (int i = 0; i < frames; ++i) {
    const double edge = std::min(1.0, std::min(i, frames - 1 - i) / (0.1 * rate));
    const double v = std::clamp(sound[i] * edge, -1.0, 1.0);
    put_le(data, static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 30000)))), 2);
  }
  const std::string path = folder + "/data/demo/brook.wav";
  return write_generated_file("gen_renderables", path, make_wav(1, 1, rate, 16, data));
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
  bool ok = write(folder, "demo/house_wall.png", bricks(rng));
  ok = write(folder, "demo/house_roof.png", shingles(rng)) && ok;
  ok = write(folder, "demo/house_door.png", planks(16, 32, color{{0.45f, 0.28f, 0.14f, 1}}, rng)) && ok;
  ok = write(folder, "demo/lantern_0.png", lantern(1.0)) && ok;
  ok = write(folder, "demo/lantern_1.png", lantern(0.7)) && ok;
  ok = write(folder, "demo/sign_board.png", planks(32, 16, color{{0.42f, 0.3f, 0.18f, 1}}, rng)) && ok;
  ok = write(folder, "demo/bridge_plank.png", planks(16, 16, color{{0.5f, 0.36f, 0.2f, 1}}, rng)) && ok;
  ok = write(folder, "demo/windmill_wood.png", planks(16, 32, color{{0.55f, 0.45f, 0.35f, 1}}, rng)) && ok;
  ok = write(folder, "demo/windmill_sail.png", sail_cloth(rng)) && ok;
  ok = write(folder, "demo/grass_card.png", grass_card(rng)) && ok;
  ok = write(folder, "demo/ripple.png", ripple_ring()) && ok;
  ok = write(folder, "demo/brook_water.png", brook_water(rng)) && ok;
  ok = write(folder, "swatch/water1.png", water_swatch(rng)) && ok;
  ok = write_brook(folder, rng) && ok;
  for (int stage = 1; stage <= 3; ++stage)
    ok = write(folder, "shape/rainsplash1_" + std::to_string(stage) + ".png", rain_splash(stage, rng)) && ok;
  return ok ? 0 : 1;
}
