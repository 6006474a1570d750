// Builds the demo's ground: rolling hills from noise around a pond basin, a
// level plot for a building, a round hill and a road bed, written as the
// altimap of the terrain "ground", and draws the textures of the ground and
// the pond's water.
//   gen_terrain <output folder> <area> <width> <height> <pond x> <pond y> <pond radius>
//               <plot x> <plot y> <plot width> <plot height>
//               <hill x> <hill y> <hill radius> <hill height>
//               <road x> <road width> <road end>
// writes world/<area>/ground.altimap for a terrain of width x height tiles
// and data/terrain/grass.png and data/terrain/water.png. The ground dips
// below altitude 0 (z grows downward) inside the basin, where the pond's
// flat water at 0 covers it, and rises to about -2.5 on the hilltops; the
// plot's tiles and a tile around them lie level at -0.3, just below the top
// of a block floor at level 0, and the hills meet it over three tiles. The
// round hill rises `hill height` more at its centre. The road's columns (from
// `road x`, `road width` of them, from the north edge down to row `road
// end`) and two more on each side lie level across, rising from the north
// edge and never falling southward, and meet the hills over three tiles.
// Along the border the hills rise steeply but for the road's cut in the north.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "terrain.h"
#include "util/fastnoise.h"
#include "util/filesys.h"
#include "util/png_codec.h"
#include "util/rngen.h"

namespace {

constexpr int texture_side = 64;

using color = vecco<float, 4>;

// Two octaves of the periodic noise, in about [-1, 1].
double hills(const fastnoise& noise, double x, double y) {
  return 0.7 * noise.get({{x * 0.11, y * 0.11, 0.3}}) + 0.3 * noise.get({{x * 0.27, y * 0.27, 5.7}});
}

double smoothstep(double edge0, double edge1, double v) {
  const double t = std::fmin(std::fmax((v - edge0) / (edge1 - edge0), 0.0), 1.0);
  return t * t * (3 - 2 * t);
}

// Grass: mottled greens with a few pale blades; repeats seamlessly as the
// noise lattice wraps every 16 units.
std::vector<color> grass(const fastnoise& noise, rngen& r) {
  std::vector<color> pixels;
  for (int y = 0; y < texture_side; ++y)
    for (int x = 0; x < texture_side; ++x) {
      const double m = noise.get({{x * 16.0 / texture_side, y * 16.0 / texture_side, 2.5}});
      const float k = static_cast<float>(0.85 + 0.15 * m + 0.06 * r.uniform());
      const bool blade = r.uniform() < 0.03;
      pixels.push_back(blade ? color{{0.85f, 0.95f, 0.7f, 1}} : color{{0.75f * k, 0.95f * k, 0.6f * k, 1}});
    }
  return pixels;
}

// Water: soft blue ripples, lighter along the wave crests.
std::vector<color> water(const fastnoise& noise) {
  std::vector<color> pixels;
  for (int y = 0; y < texture_side; ++y)
    for (int x = 0; x < texture_side; ++x) {
      const double m = noise.get({{x * 16.0 / texture_side, y * 16.0 / texture_side, 9.1}});
      const float crest = static_cast<float>(std::pow(0.5 + 0.5 * m, 4.0));
      pixels.push_back({{0.55f + 0.4f * crest, 0.75f + 0.25f * crest, 1.0f, 1}});
    }
  return pixels;
}

bool written(const std::string& path) {
  std::ifstream check(path, std::ios::binary);
  if (check) return true;
  std::fprintf(stderr, "gen_terrain: could not write %s\n", path.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 19) {
    std::fprintf(stderr,
                 "usage: gen_terrain <output folder> <area> <width> <height> <pond x> <pond y> <radius>"
                 " <plot x> <plot y> <plot width> <plot height> <hill x> <hill y> <hill radius> <hill height>"
                 " <road x> <road width> <road end>\n");
    return 2;
  }
  const std::string folder = argv[1], area_name = argv[2];
  const int w = std::atoi(argv[3]), h = std::atoi(argv[4]);
  const double pond_x = std::atof(argv[5]), pond_y = std::atof(argv[6]), radius = std::atof(argv[7]);
  const int plot_x = std::atoi(argv[8]), plot_y = std::atoi(argv[9]);
  const int plot_w = std::atoi(argv[10]), plot_h = std::atoi(argv[11]);
  const double hill_x = std::atof(argv[12]), hill_y = std::atof(argv[13]);
  const double hill_radius = std::atof(argv[14]), hill_height = std::atof(argv[15]);
  const int road_x = std::atoi(argv[16]), road_w = std::atoi(argv[17]), road_end = std::atoi(argv[18]);
  if (w <= 0 || h <= 0 || w > 1024 || h > 1024 || radius <= 0 || hill_radius <= 0) {
    std::fprintf(stderr, "gen_terrain: the size must be 1 to 1024 a side and the radii positive\n");
    return 2;
  }
  if (road_w <= 0 || road_x < 0 || road_x + road_w > w || road_end < 0 || road_end >= h) {
    std::fprintf(stderr, "gen_terrain: the road must lie inside the ground\n");
    return 2;
  }

  fastnoise noise;
  noise.init(1919);
  // Built by hand: writing the altimap needs only the size and the altitudes.
  terrain ground;
  ground.w = w;
  ground.h = h;
  ground.points.assign(static_cast<size_t>(w) * h, terrain::point{});
  // The land before the road and the border.
  auto land = [&](int col, int row) {
    const double x = col + 0.5, y = row + 0.5;
    // Hills between about -2.5 and -0.3, lowest toward the pond.
    double z = -1.4 - 1.1 * hills(noise, x, y);
    const double d = std::hypot(x - pond_x, y - pond_y) / radius;
    // The basin: a bowl from 0.6 below the water at its centre up to the
    // hills a radius and a half out, with a gentle bank near the waterline.
    const double bowl = 0.6 - 0.9 * d * d;
    const double t = smoothstep(0.6, 1.5, d);
    z = bowl * (1 - t) + z * t;
    // Steps from the plot's edge (with its margin of one tile) out into the hills.
    const int out_x = std::max({plot_x - 1 - col, col - (plot_x + plot_w), 0});
    const int out_y = std::max({plot_y - 1 - row, row - (plot_y + plot_h), 0});
    const double level = smoothstep(0, 4, std::max(out_x, out_y));
    z = -0.3 * (1 - level) + z * level;
    // The round hill, flat on top and steepest halfway down, gentle enough
    // to walk up.
    return z - hill_height * (1 - smoothstep(0, hill_radius, std::hypot(x - hill_x, y - hill_y)));
  };
  // The road's bed. Stone drawn over a narrow road leans at its edges toward
  // the ground beside it: where that ground slopes across the road, or falls
  // away toward the south, the stone's edge would be drawn sunk under the
  // grass. So the bed lies level across, and from the gate southward it
  // climbs or stays level, never dipping, down to its end; past the end it
  // keeps its last height and meets the hills over three tiles.
  constexpr int road_sides = 2;
  const int bed_end = std::min(road_end + road_sides, h - 1);
  std::vector<double> bed(static_cast<size_t>(h));
  for (int row = 0; row < h; ++row) {
    const double middle = 0.5 * (land(road_x, row) + land(road_x + road_w - 1, row));
    bed[row] = row == 0 ? middle : row <= bed_end ? std::min(middle, bed[row - 1]) : bed[bed_end];
  }
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col) {
      const double x = col + 0.5, y = row + 0.5;
      double z = land(col, row);
      const int across = std::max({road_x - road_sides - col, col - (road_x + road_w - 1 + road_sides), 0});
      const int along = std::max(row - bed_end, 0);
      const double natural = smoothstep(0, 3, std::max(across, along));
      z = bed[row] * (1 - natural) + z * natural;
      // The border: beyond the tiles the player walks (two from each side) the
      // ground rises 8 more, so that the view meets a steep hillside before
      // the area's edge. Only the road's cut under the north gate (its
      // middle, the gate's 6 tiles wide) stays low, with the road level
      // there: walkers cross into the field on the edge row, which passes
      // only within a step of altitude 0, and the gate hides the sky beyond.
      const double edge = std::min({x, y, w - x, h - y});
      double rise = 8 * (1 - smoothstep(0, 2.5, edge));
      const double from_gate = std::fabs(x - w * 0.5 - 0.5);
      if (y < 6 && y < std::min({x, w - x, h - y})) {
        const double cut = 1 - smoothstep(2, 3, from_gate);
        rise *= 1 - cut;
        const double road = cut * (1 - smoothstep(3, 6, y));
        z = z * (1 - road) - 0.6 * road;
      }
      // The ground is drawn only up to the line between its last two columns
      // (and rows), which takes the altitudes of both: on the east that line
      // would stand half as high as the west's outer hillside, and a wide
      // window sees the sky over it. The last column rises 8 more to lift it;
      // the south is closed by the ground's skirt.
      if (col == w - 1) rise += 8;
      z -= rise;
      ground.points[static_cast<size_t>(col) + static_cast<size_t>(row) * w].altitude = static_cast<float>(z);
    }
  // The shore: the engine pulls flooded ground toward any tile within 0.25 of
  // the waterline and draws dry ground beside water halfway to its flooded
  // neighbour, so near the pond no tile stays within 0.3 of the line and a dry
  // tile beside water lies 0.3 further above it than its deepest flooded
  // neighbour lies below. Drawn water then covers exactly the flooded tiles.
  auto at = [&](int col, int row) -> float& {
    return ground.points[static_cast<size_t>(col) + static_cast<size_t>(row) * w].altitude;
  };
  auto in_basin = [&](int col, int row) { return std::hypot(col + 0.5 - pond_x, row + 0.5 - pond_y) < 1.5 * radius; };
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col)
      if (in_basin(col, row)) at(col, row) = at(col, row) >= 0 ? std::max(at(col, row), 0.3f) : std::min(at(col, row), -0.3f);
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col) {
      if (!in_basin(col, row) || at(col, row) >= 0) continue;
      float deepest = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int c = std::clamp(col + dx, 0, w - 1), r = std::clamp(row + dy, 0, h - 1);
          deepest = std::max(deepest, at(c, r));
        }
      if (deepest > 0) at(col, row) = std::min(at(col, row), -deepest - 0.3f);
    }
  const std::string altimap = folder + "/world/" + area_name + "/ground.altimap";
  mkdir_for_file(altimap);
  {
    std::ofstream out(altimap, std::ios::binary);
    ground.save_altimap(out);
  }

  rngen r;
  r.seed(11);
  const std::string grass_png = folder + "/data/terrain/grass.png";
  const std::string water_png = folder + "/data/terrain/water.png";
  mkdir_for_file(grass_png);
  save_png_file_from_colors(grass_png, texture_side, texture_side, grass(noise, r), png_rows::unfiltered);
  save_png_file_from_colors(water_png, texture_side, texture_side, water(noise), png_rows::unfiltered);
  return written(altimap) && written(grass_png) && written(water_png) ? 0 : 1;
}
