// Builds the demo's house: a block grid of stone walls with a door, two side
// windows and a glazed south front, a plank floor and a tiled roof, written as the grid's stackmap,
// and draws the textures of its block types.
//   gen_house <output folder> <area> <grid> <width> <height> <x> <y>
// writes world/<area>/<grid>.stackmap for a grid of width x height cells
// with the house's north-west corner at cell (x, y), and data/blocks/*.png.
// The type names are those of the demo scripts' type table.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <lua.hpp>
#include <string>
#include <vector>

#include "blockgrid.h"
#include "util/filesys.h"
#include "util/png_codec.h"
#include "util/rngen.h"

namespace {

constexpr int house_w = 7, house_h = 6;
constexpr int texture_side = 32;

using color = vecco<float, 4>;

// Stone: grey blocks in offset courses with darker mortar.
color stone(int x, int y, rngen& r) {
  const int course = y / 8;
  const bool mortar = y % 8 == 0 || (x + (course % 2) * 8) % 16 == 0;
  const float g = mortar ? 0.35f : static_cast<float>(0.55 + 0.12 * r.uniform());
  return {{g, g, g * 0.95f, 1}};
}

// Planks: brown boards along x with a dark seam every 8 rows.
color planks(int x, int y, rngen& r) {
  const bool seam = y % 8 == 0 || (x + (y / 8) * 11) % 32 == 0;
  const float grain = static_cast<float>(0.05 * std::sin(x * 0.7 + (y / 8) * 2.0) + 0.04 * r.uniform());
  const float k = seam ? 0.5f : 1.0f;
  return {{(0.55f + grain) * k, (0.36f + grain) * k, (0.2f + grain * 0.5f) * k, 1}};
}

// Roof tiles: red rows, each tile darker toward its lower edge.
color tiles(int x, int y, rngen& r) {
  const int row = y / 6;
  const bool gap = (x + (row % 2) * 5) % 10 == 0;
  const float shade = 1.0f - static_cast<float>(y % 6) * 0.06f - (gap ? 0.3f : 0.0f);
  const float noise = static_cast<float>(0.05 * r.uniform());
  return {{(0.7f + noise) * shade, (0.22f + noise) * shade, (0.15f + noise) * shade, 1}};
}

// Glass: clear panes with a few pale glints, in a dark frame. Block grids
// draw unblended, so a pane is see-through only where its alpha is 0 (the
// alpha test drops it); so the player stays in view behind the glass.
color glass(int x, int y, rngen&) {
  const bool frame = x < 2 || y < 2 || x >= texture_side - 2 || y >= texture_side - 2 || x == texture_side / 2 ||
                     y == texture_side / 2;
  if (frame) return {{0.25f, 0.18f, 0.1f, 1}};
  if ((x + y) % 9 == 0 && x % 4 == 0) return {{0.75f, 0.9f, 0.95f, 1}};
  return {{0.6f, 0.78f, 0.9f, 0}};
}

bool write_texture(const std::string& folder, const std::string& name, color (*paint)(int, int, rngen&), int seed) {
  rngen r;
  r.seed(seed);
  std::vector<color> pixels;
  for (int y = 0; y < texture_side; ++y)
    for (int x = 0; x < texture_side; ++x) pixels.push_back(paint(x, y, r));
  const std::string path = folder + "/data/blocks/" + name + ".png";
  mkdir_for_file(path);
  save_png_file_from_colors(path, texture_side, texture_side, pixels, png_rows::unfiltered);
  if (!path_exists(path)) {
    std::fprintf(stderr, "gen_house: could not write %s\n", path.c_str());
    return false;
  }
  return true;
}

// The stack of house cell (i, j), lowest level first.
std::vector<std::string> house_stack(int i, int j) {
  const bool edge = i == 0 || j == 0 || i == house_w - 1 || j == house_h - 1;
  const bool inner = i >= 1 && j >= 1 && i <= house_w - 2 && j <= house_h - 2;
  std::vector<std::string> s;
  if (!edge) {
    s = {"floor", "air", "air", "air", "air", "roof"};
  } else if (j == house_h - 1 && i == house_w / 2) {
    s = {"floor", "air", "air", "air", "glass", "roof"};  // the door, with a fanlight
  } else if (j == house_h - 1) {
    // The south front, toward the camera: a low wall under tall windows, so
    // that a player just inside the door stays in view.
    s = {"wall", "wall", "glass", "glass", "glass", "roof"};
  } else if ((i == 0 || i == house_w - 1) && j == house_h / 2 - 1) {
    s = {"wall", "wall", "glass", "wall", "wall", "roof"};  // a window on either side
  } else {
    s = {"wall", "wall", "wall", "wall", "wall", "roof"};
  }
  if (inner && i >= 2 && i <= house_w - 3) s.push_back("roof");  // the ridge
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 8) {
    std::fprintf(stderr, "usage: gen_house <output folder> <area> <grid> <width> <height> <x> <y>\n");
    return 1;
  }
  const std::string folder = argv[1], area = argv[2], grid_name = argv[3];
  const int w = std::atoi(argv[4]), h = std::atoi(argv[5]), x0 = std::atoi(argv[6]), y0 = std::atoi(argv[7]);
  if (!is_name_within_folder(area) || !is_name_within_folder(grid_name) || w <= 0 || h <= 0 || x0 < 0 || y0 < 0 ||
      x0 + house_w > w || y0 + house_h > h) {
    std::fprintf(stderr, "gen_house: the house does not fit the grid\n");
    return 1;
  }

  lua_State* L = luaL_newstate();
  luaL_dostring(L, "return {air = {}, floor = {}, wall = {}, glass = {}, roof = {}}");
  int status = 0;
  {
    ref<blockgrid> grid = blockgrid::create(grid_name, w, h, L);
    for (int j = 0; j < house_h; ++j)
      for (int i = 0; i < house_w; ++i) {
        blockgrid::stack& s = grid->stack_at(x0 + i, y0 + j);
        for (const std::string& type : house_stack(i, j)) {
          s.emplace_back();
          grid->init_block(s.back(), grid->find_type(type), x0 + i, y0 + j, static_cast<int>(s.size() - 1));
        }
      }
    const std::string path = folder + "/world/" + area + "/" + grid_name + ".stackmap";
    mkdir_for_file(path);
    std::ofstream out(path, std::ios::binary);
    grid->save_stackmap(out);
    out.close();
    if (!out) {
      std::fprintf(stderr, "gen_house: could not write %s\n", path.c_str());
      status = 1;
    }
  }
  lua_close(L);

  const bool textures = write_texture(folder, "stone", stone, 11) && write_texture(folder, "planks", planks, 12) &&
                        write_texture(folder, "roof_tiles", tiles, 13) && write_texture(folder, "glass", glass, 14);
  return textures ? status : 1;
}
