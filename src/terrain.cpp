/*
 * Turns a grid of stored tile altitudes into OpenGL display lists; a smaller z is higher ground.
 * Settings come from a Lua table, altitudes from a file or single writes. refresh_points() derives
 * render altitudes and colours, refresh_mesh() compares them with the visible surface and builds a
 * vertex grid, and render() compiles the lists and replays them. The solid surface must be current
 * before refresh_points(), and the visible surface must be rebuilt from the new render altitudes
 * before refresh_mesh(). The dirty flag links the stages: changed altitudes or a new mesh set it,
 * and render() clears it.
 */
#include "terrain.h"

#include <GL/glew.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <istream>
#include <ostream>

#include "area.h"
#include "blocklabel.h"
#include "play.h"
#include "terrasurf.h"
#include "util/loader.h"
#include "util/log.h"
#include "util/luahelp.h"
#include "util/rawio.h"

namespace {

constexpr int noise_seed_bound = 10000000;

// (dx, dy) around a point, clockwise from north.
constexpr int neighbour_offsets[8][2] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};

// Each call advances the generator, so the order of the calls decides which seed a noise gets; a
// call put in front of others changes how all later ones look.
ref<fastnoise> make_noise(rngen& rng) {
  ref<fastnoise> noise(new fastnoise);
  noise->init(rng.int_below(noise_seed_bound));
  return noise;
}

ref<displaylist> make_list() {
  ref<displaylist> list(new displaylist);
  list->create();
  return list;
}

// The world offset of the owning area in x and y, so bumps run on across area edges; 0 without one.
vecco<double, 2> area_offset(const ::area* parent) {
  if (!parent) return {{0, 0}};
  return {{parent->world_offset[0], parent->world_offset[1]}};
}

// The build mode shows the stored altitudes as coarse quads.
bool build_view() { return cur_playmode == playmode_build; }

}  // namespace

ref<terrain> terrain::create(::area* parent, const std::string& name_, int w_, int h_, lua_State* L) {
  ref<terrain> t(new terrain);
  t->init(parent, name_, w_, h_, L);
  return t;
}

void terrain::init(::area* parent, const std::string& name_, int w_, int h_, lua_State* L) {
  area = parent;
  name = name_;
  label = blocklabel::get_label_id(blocklabel::kind_terrain, name, false);
  w = std::max(w_, 0);
  h = std::max(h_, 0);
  // The fixed seed makes terrains with the same settings and size come out alike, since the noise
  // seeds and the random texture coordinates are all drawn from this one generator in order.
  rng.seed(25);

  // Settings come from the table on top; anything else reads as an empty table.
  const bool own_table = lua_gettop(L) == 0 || !lua_istable(L, -1);
  // The pushed empty table goes through the same reads as a real one, so the defaults need no
  // second path. The matching pop after the last read restores the stack height, while a table of
  // the caller's stays where it is.
  if (own_table) lua_newtable(L);
  using namespace luahelp;
  const std::string texture_name = table_get_string(L, "texture", "");
  reflection_flag = table_get_bool(L, "reflection_flag", false);
  reflection_value = table_get_int(L, "reflection_value", 0);
  const std::string reflection_name = table_get_string(L, "reflection_texture", "");
  reflection_drift_rate = table_get_vec3(L, "reflection_drift_rate", {{0, 0, 0}});
  const double init_altitude = table_get_number(L, "init_altitude", 0);
  // Must follow the read of init_altitude, which is its default. With nothing set the range is -1
  // to 0; an init_altitude of -1 alone makes both bounds equal, a case color_at() handles.
  max_altitude = table_get_number(L, "max_altitude", init_altitude);
  max_color = table_get_fcolor(L, "max_color", {0.25f, 0.25f, 0.25f, 1});
  min_altitude = table_get_number(L, "min_altitude", -1);
  min_color = table_get_fcolor(L, "min_color", {1, 1, 1, 1});
  step_sample = table_get_string(L, "step_sample", "");
  shadow_power = table_get_number(L, "shadow_power", 8);
  bottom_edge_offset = table_get_number(L, "bottom_edge_offset", 0);
  transparent_flag = table_get_bool(L, "transparent_flag", false);
  transparent_alpha = table_get_number(L, "transparent_alpha", 0.75);
  blocking_flag = table_get_bool(L, "blocking_flag", false);
  step_factor = table_get_number(L, "step_factor", 1);
  filter_bump_flag = table_get_bool(L, "filter_bump_flag", false);
  if (filter_bump_flag) {
    filter_bump_prelimit = table_get_number(L, "filter_bump_prelimit", 0);
    filter_bump_amp = table_get_number(L, "filter_bump_amp", 1);
    filter_bump_freq = table_get_number(L, "filter_bump_freq", 0.25);
    // Drawn before the edge noises, so the bump flag changes their seeds too.
    bump_noise = make_noise(rng);
  }
  drift_rate = table_get_vec3(L, "drift_rate", {{0, 0, 0}});
  drift_flag = drift_rate[0] != 0 || drift_rate[1] != 0 || drift_rate[2] != 0;
  solid_offset = table_get_number(L, "solid_offset", 0);
  edge_texcoords_flag = table_get_bool(L, "edge_texcoords_flag", false);
  edge_texcoords_factor = table_get_number(L, "edge_texcoords_factor", 1);
  edge_texcoords_turbulence_factor = table_get_number(L, "edge_texcoords_turbulence_factor", 1);
  edge_texcoords_clamp_invert = table_get_bool(L, "edge_texcoords_clamp_invert", false);
  edge_noise_u = make_noise(rng);
  edge_noise_v = make_noise(rng);
  edge_texcoords_turbulence_freq = table_get_number(L, "edge_texcoords_turbulence_freq", 1);
  lightmap_texcoords_flag = table_get_bool(L, "lightmap_texcoords_flag", false);
  if (own_table) lua_pop(L, 1);

  // In a new terrain without a loader both textures stay null, and draw() and draw_reflection()
  // then skip binding them.
  if (loader_instance) {
    texture = loader_instance->load_texture(texture_name, true, false);
    if (!reflection_name.empty()) reflection_texture = loader_instance->load_texture(reflection_name, false, false);
  }

  main_list = make_list();
  coarse_list = make_list();

  points.assign(static_cast<size_t>(w) * static_cast<size_t>(h), point{});
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col) {
      point& p = points[static_cast<size_t>(col) + static_cast<size_t>(row) * static_cast<size_t>(w)];
      p.altitude = static_cast<float>(init_altitude);
      // Placed at once, so the coarse view of a terrain never refreshed is still a grid.
      p.x = static_cast<float>(col + 0.5);
      p.y = static_cast<float>(row + 0.5);
    }
  // The first render() compiles both lists, but the mesh is still empty then, so the main list
  // draws nothing until refresh_mesh() has run.
  dirty = true;
}

double terrain::get_altitude(int col, int row) const {
  if (col < 0 || col >= w || row < 0 || row >= h) return 0;
  return points[static_cast<size_t>(col) + static_cast<size_t>(row) * static_cast<size_t>(w)].altitude;
}

// Changes the stored altitude alone. The coarse list shows it at the next render, while render
// altitude, colour and mesh keep their old values until refresh_points() and refresh_mesh() run
// again.
void terrain::set_altitude(int col, int row, double z) {
  if (col < 0 || col >= w || row < 0 || row >= h) return;
  points[static_cast<size_t>(col) + static_cast<size_t>(row) * static_cast<size_t>(w)].altitude = static_cast<float>(z);
  dirty = true;
}

double terrain::get_render_altitude(int col, int row) const {
  if (col < 0 || col >= w || row < 0 || row >= h) return 0;
  return points[static_cast<size_t>(col) + static_cast<size_t>(row) * static_cast<size_t>(w)].render_altitude;
}

void terrain::update(double dt) {
  // fmod keeps the sign of the offset: a negative rate runs through (-1, 0].
  for (int i = 0; i < 2; ++i) {
    // Dropping whole units keeps the offsets small without a visible jump: a repeating texture
    // looks the same after a whole shift, and the sine and cosine in draw_reflection() have a
    // period of 1. From 0.9 at rate 0.5, a dt of 0.4 gives 1.1, stored as 0.1.
    drift_offset[i] = std::fmod(drift_offset[i] + drift_rate[i] * dt, 1.0);
    reflection_offset[i] = std::fmod(reflection_offset[i] + reflection_drift_rate[i] * dt, 1.0);
  }
}

void terrain::save_altimap(std::ostream& out) const {
  assert(static_cast<size_t>(w) * static_cast<size_t>(h) == points.size() && "w * h == points.size ()");
  write_int32(out, altimap_magic);
  write_int32(out, w);
  write_int32(out, h);
  // Altitudes are floats in memory, so widening them to double here and narrowing them in
  // load_altimap() gives back the same values.
  for (const point& p : points) write_double(out, p.altitude);
}

int terrain::load_altimap(std::istream& in) {
  assert(static_cast<size_t>(w) * static_cast<size_t>(h) == points.size() && "w * h == points.size ()");
  if (read_int32(in) != altimap_magic || !in) {
    log_line('*', "terrain load fatal: not a terrain file");
    return -1;
  }
  const int32_t file_w = read_int32(in);
  const int32_t file_h = read_int32(in);
  // The stream is tested together with the sizes because a failed read gives numbers that mean
  // nothing, even if they happen to match.
  if (!in || file_w != w || file_h != h) {
    log_line('*', "terrain load fatal: width or height mismatch");
    return -1;
  }
  // Read whole before anything changes: a short file leaves the terrain as it was.
  std::vector<float> altitudes(points.size());
  for (float& a : altitudes) {
    a = static_cast<float>(read_double(in));
    if (!in) {
      log_line('*', "terrain load fatal: altitudes cut short");
      return -1;
    }
  }
  // Nothing can fail from here on, so the terrain takes either all the new altitudes or none.
  // Bytes after the last altitude stay unread in the stream.
  for (size_t i = 0; i < points.size(); ++i) points[i].altitude = altitudes[i];
  dirty = true;
  return 0;
}

// On an empty grid the upper bound would be -1, below the lower one, which std::clamp does not
// allow. The loops over tiles never get here with an empty grid, and build_mesh() tests has_points
// first.
const terrain::point& terrain::clamped(int col, int row) const {
  col = std::clamp(col, 0, w - 1);
  row = std::clamp(row, 0, h - 1);
  return points[static_cast<size_t>(col) + static_cast<size_t>(row) * static_cast<size_t>(w)];
}

// Blends linearly inside the range and holds the end colours outside it. With bounds -1 and 0,
// altitude -0.5 gives f = 0.5, so reds of 1 and 0.25 mix to 0.625. A maximum below the minimum
// works too, as both differences are then negative within the range.
fcolor terrain::color_at(double altitude) const {
  // Equal bounds would divide by zero: the whole terrain takes the min colour.
  const double span = max_altitude - min_altitude;
  const double f = span == 0 ? 0 : (altitude - min_altitude) / span;
  if (f > 1) return max_color;
  if (f < 0) return min_color;
  auto mix = [f](float a, float b) { return static_cast<float>((1 - f) * a + f * b); };
  return {mix(min_color.r, max_color.r), mix(min_color.g, max_color.g), mix(min_color.b, max_color.b),
          mix(min_color.a, max_color.a)};
}

// Starts afresh from the stored altitudes, so repeated calls do not pile up bumps or smoothing. It
// does not set dirty; the refresh_mesh() call that follows does.
void terrain::refresh_points(const terrasurf& solid) {
  const vecco<double, 2> offset = area_offset(area);
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col) {
      point& p = points[static_cast<size_t>(col) + static_cast<size_t>(row) * static_cast<size_t>(w)];
      double z = p.altitude;
      // The limit is compared with the stored altitude and lets through smaller z, that is, ground
      // higher than the limit. Bumps go into the render altitude alone, so get_altitude() and the
      // saved file stay free of them. With a frequency of 0.25, tile 4 of an area at offset 100
      // samples the noise at 26.
      if (filter_bump_flag && bump_noise && p.altitude < filter_bump_prelimit)
        z += bump_noise->get({{(col + offset[0]) * filter_bump_freq, (row + offset[1]) * filter_bump_freq, 0}}) *
             filter_bump_amp;
      p.render_altitude = static_cast<float>(z);
      p.color = color_at(p.render_altitude);
      if (transparent_flag) p.color.a = static_cast<float>(transparent_alpha);
    }
  // Water keeps its flat surface; solid ground is rounded off and meets the water's edge.
  if (transparent_flag) return;
  // Each pass works on the result of the one before, so a step in height spreads up to three
  // tiles. The shore blend comes last because smoothing after it would blur the heights it sets at
  // the waterline.
  for (int pass = 0; pass < 3; ++pass) smooth_render_altitudes();
  shore_render_altitudes(solid);
}

// Reads from a copy of the heights, so a tile's result does not depend on which neighbours were
// already done. Past the border the nearest tile is repeated, which keeps edges from being drawn
// toward 0.
void terrain::smooth_render_altitudes() {
  std::vector<float> before(points.size());
  for (size_t i = 0; i < points.size(); ++i) before[i] = points[i].render_altitude;
  auto at = [&](int col, int row) {
    col = std::clamp(col, 0, w - 1);
    row = std::clamp(row, 0, h - 1);
    return static_cast<double>(before[static_cast<size_t>(col) + static_cast<size_t>(row) * static_cast<size_t>(w)]);
  };
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col) {
      point& p = points[static_cast<size_t>(col) + static_cast<size_t>(row) * static_cast<size_t>(w)];
      // Ground near altitude 0 (shores, flats) keeps its exact height.
      if (std::fabs(p.altitude) < 2) continue;
      const double sides = at(col, row - 1) + at(col + 1, row) + at(col, row + 1) + at(col - 1, row);
      const double corners = at(col - 1, row - 1) + at(col + 1, row - 1) + at(col + 1, row + 1) + at(col - 1, row + 1);
      // The weights add up to 0.75 + 4 * 0.5 + 4 * 0.35 = 4.15, so level ground keeps its height.
      // A lone -4 among zeros becomes -3 / 4.15, about -0.72, after one pass.
      p.render_altitude = static_cast<float>((0.75 * at(col, row) + 0.5 * sides + 0.35 * corners) / 4.15);
    }
}

void terrain::shore_render_altitudes(const terrasurf& solid) {
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col) {
      point& p = points[static_cast<size_t>(col) + static_cast<size_t>(row) * static_cast<size_t>(w)];
      // The neighbour tests below use stored altitudes, and the loop writes nothing but render
      // altitudes, so the scan order has no effect.
      const double a = p.altitude;
      double m = p.render_altitude;
      if (a >= 0) {
        // Low ground near the waterline is pulled toward the line.
        for (int dy = -2; dy <= 2; ++dy)
          for (int dx = -2; dx <= 2; ++dx) {
            const double n = clamped(col + dx, row + dy).altitude;
            if (std::fabs(n) < 0.25) m = std::min(m, n);
          }
        // With no neighbour near altitude 0, m is still the render altitude and nothing changes.
        // With a render altitude of 3 and a neighbour at 0, m is 0 and the result is 0.6.
        p.render_altitude = static_cast<float>(0.8 * m + 0.2 * p.render_altitude);
      } else {
        // High ground beside lower solid ground leans toward its neighbour.
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int c = std::clamp(col + dx, 0, w - 1), r = std::clamp(row + dy, 0, h - 1);
            const double n = clamped(c, r).altitude;
            const double s = solid.get_altitude(c, r);
            // True where this terrain lies beneath the solid surface at the neighbour while this
            // tile stands above that surface. Of several such neighbours the last one scanned
            // counts. For a = -3 rendered at -3, n = 1 and s = 0, the result is 0.5 * 1 - 0.5 * 3
            // = -1.
            if (n > s && a < s) m = n;
          }
        p.render_altitude = static_cast<float>(0.5 * m + 0.5 * p.render_altitude);
      }
    }
}

void terrain::refresh_mesh(const terrasurf& visible) {
  dirty = true;
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col) {
      point& p = points[static_cast<size_t>(col) + static_cast<size_t>(row) * static_cast<size_t>(w)];
      // The visible altitude is narrowed to float so that a terrain compares equal to its own
      // height in the surface. Terrains of equal height are all on top, though the surface names
      // one label. A transparent terrain, which that surface leaves out, is on top wherever no
      // opaque ground stands above it.
      p.on_top = p.render_altitude <= static_cast<float>(visible.get_altitude(col, row));
    }
  if (edge_texcoords_flag) compute_edge_distances();
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col) {
      point& p = points[static_cast<size_t>(col) + static_cast<size_t>(row) * static_cast<size_t>(w)];
      p.x = static_cast<float>(col + 0.5);
      p.y = static_cast<float>(row + 0.5);
    }
  build_mesh();
}

// Grows inward one ring per level from the tiles that are not on top, which hold 1. If columns 0
// and below the region's start are off top, the next four tiles inward get 2, 3, 4 and 5. A tile
// set in this pass holds level, not level - 1, so working in place cannot run ahead by a ring.
void terrain::compute_edge_distances() {
  for (point& p : points) p.edge_distance = p.on_top ? 0 : 1;
  for (int level = 2; level <= 5; ++level)
    for (int row = 0; row < h; ++row)
      for (int col = 0; col < w; ++col) {
        point& p = points[static_cast<size_t>(col) + static_cast<size_t>(row) * static_cast<size_t>(w)];
        if (p.edge_distance != 0) continue;
        for (const auto& d : neighbour_offsets)
          if (clamped(col + d[0], row + d[1]).edge_distance == level - 1) {
            p.edge_distance = static_cast<float>(level);
            break;
          }
      }
  // Zero still marks tiles that no ring reached, deep inside the region. A terrain that is on top
  // everywhere ends up with 5 throughout, since the clamped lookup does not treat the grid's
  // border as an edge.
  for (point& p : points)
    if (p.edge_distance == 0) p.edge_distance = 5;
}

void terrain::build_mesh() {
  const size_t cols = mesh_columns(), rows = mesh_rows();
  mesh.assign(cols * rows, vertex{});
  const bool has_points = !points.empty();
  for (size_t i = 0; i < rows; ++i)
    for (size_t j = 0; j < cols; ++j) {
      vertex& v = mesh[j + i * cols];
      v.x = static_cast<float>(j * 0.5);
      v.y = static_cast<float>(i * 0.5);
      if (has_points) {
        // Border vertices (even j or i) average the tiles on both sides; (j - 1) / 2 truncates, so j = 0 reads tile 0.
        const int t = (static_cast<int>(j) - 1) / 2, s = (static_cast<int>(i) - 1) / 2;
        // A tile centre has one source, a border between two tiles has two and a corner has four;
        // share turns the sums into averages. Vertex (3, 3) copies tile (1, 1), while vertex (2,
        // 3) averages tiles (0, 1) and (1, 1).
        const point* sources[4];
        int n = 0;
        const bool even_j = j % 2 == 0, even_i = i % 2 == 0;
        sources[n++] = &clamped(t, s);
        if (even_j) sources[n++] = &clamped(t + 1, s);
        if (even_j && even_i) sources[n++] = &clamped(t + 1, s + 1);
        if (even_i) sources[n++] = &clamped(t, s + 1);
        const float share = n == 4 ? 0.25f : (n == 2 ? 0.5f : 1.0f);
        float z = 0, r = 0, g = 0, b = 0, a = 0, edge = 0;
        bool top = false;
        for (int k = 0; k < n; ++k) {
          const point& p = *sources[k];
          z += p.render_altitude;
          r += p.color.r;
          g += p.color.g;
          b += p.color.b;
          a += p.color.a;
          edge += p.edge_distance;
          top = top || p.on_top;
        }
        v.z = z * share;
        v.color = {r * share, g * share, b * share, a * share};
        v.edge_distance = edge * share;
        // One source on top is enough, so the whole rim of such a tile belongs to the region.
        v.edge_flag = v.visible = top;
      }
      if (edge_texcoords_flag) {
        double u = v.edge_distance / 3.0, w_ = u;
        const vecco<double, 3> at{{v.x * edge_texcoords_turbulence_freq, v.y * edge_texcoords_turbulence_freq,
                                   v.z * edge_texcoords_turbulence_freq}};
        // Both coordinates start at a third of the edge distance, so distance 3 gives 1, and two
        // separate noises then pull them apart. Sampling by vertex position gives the same
        // coordinates again when a rebuild finds the same heights.
        u += edge_noise_u->get(at) * edge_texcoords_turbulence_factor;
        w_ += edge_noise_v->get(at) * edge_texcoords_turbulence_factor;
        u *= edge_texcoords_factor;
        w_ *= edge_texcoords_factor;
        if (edge_texcoords_clamp_invert) {
          // Mirrors the coordinate and keeps it off the ends of the texture: 0.3 becomes 0.7,
          // values above 0.99 land near 0.01 and values below 0.01 become 0.99.
          auto invert = [](double c) { return c > 0.99 ? 0.00999999 : (c < 0.01 ? 0.99 : 1 - c); };
          u = invert(u);
          w_ = invert(w_);
        }
        v.u = static_cast<float>(u);
        v.v = static_cast<float>(w_);
      } else {
        // The generator runs on between builds, so each rebuild of the mesh gives the vertices new
        // random coordinates.
        v.v = static_cast<float>(rng.uniform());
        v.u = static_cast<float>(rng.uniform());
      }
    }

  // Widen the drawn region by two vertices, so fans reach past the last tile on top.
  std::vector<char> was(mesh.size());
  for (int pass = 0; pass < 2; ++pass) {
    // The copy limits growth to one vertex per pass. Without it a vertex marked just now would
    // mark the next one in the scan, and the region could spread across the whole mesh. edge_flag
    // stays as it was, so the skirt does not widen.
    for (size_t k = 0; k < mesh.size(); ++k) was[k] = mesh[k].visible;
    for (size_t i = 0; i < rows; ++i)
      for (size_t j = 0; j < cols; ++j) {
        vertex& v = mesh[j + i * cols];
        if (v.visible) continue;
        for (const auto& d : neighbour_offsets) {
          const long nj = static_cast<long>(j) + d[0], ni = static_cast<long>(i) + d[1];
          if (nj < 0 || ni < 0 || nj >= static_cast<long>(cols) || ni >= static_cast<long>(rows)) continue;
          if (was[static_cast<size_t>(nj) + static_cast<size_t>(ni) * cols]) {
            v.visible = true;
            break;
          }
        }
      }
  }

  // Comes last because it replaces the coordinates set above. The texture is then read by height:
  // with bounds -4 and 0, a z of -1 gives v = 0.75.
  if (lightmap_texcoords_flag) {
    const double span = max_altitude - min_altitude;
    for (vertex& v : mesh) {
      const double f = span == 0 ? 0 : (v.z - min_altitude) / span;
      v.u = 0.05f;
      v.v = static_cast<float>(f > 0.95 ? 0.95 : (f < 0.05 ? 0.05 : f));
    }
  }
}

// Even an empty grid asks for one vertex, so an empty mesh always fails the size test. The same
// test keeps the mesh_at() indices below in range.
void terrain::draw_mesh() const {
  // A mesh not built for this size (never refreshed) draws nothing.
  if (mesh.size() != mesh_columns() * mesh_rows()) return;
  auto send = [](const vertex& v) {
    glColor4f(v.color.r, v.color.g, v.color.b, v.color.a);
    glNormal3fv(v.normal);
    glTexCoord2f(v.u, v.v);
    glVertex3f(v.x, v.y, v.z);
  };
  glColor4f(1, 1, 1, 1);
  glNormal3f(0, 0, -1);
  glBegin(GL_TRIANGLES);
  // The last row and column of tiles get no fan of their own, so the ground ends at x = w - 1 and
  // y = h - 1.
  for (int row = 0; row + 1 < h; ++row)
    for (int col = 0; col + 1 < w; ++col) {
      const int cj = 2 * col + 1, ci = 2 * row + 1;
      const vertex& centre = mesh_at(cj, ci);
      if (!centre.visible) continue;
      // Eight triangles join the centre to the ring around it; the modulo closes the ring from the
      // last neighbour back to the first.
      for (int k = 0; k < 8; ++k) {
        const auto& d0 = neighbour_offsets[k];
        const auto& d1 = neighbour_offsets[(k + 1) % 8];
        send(mesh_at(cj + d0[0], ci + d0[1]));
        send(centre);
        send(mesh_at(cj + d1[0], ci + d1[1]));
      }
    }
  glEnd();

  // The skirt hangs from the last row of borders down to z = 1, closing the view from the south.
  if (h < 1) return;
  glNormal3f(0, 1, 0);
  glColor4f(1, 1, 1, 1);
  glBegin(GL_QUADS);
  // This is the south rim of the last row of fans. With h = 10 that row is 8, its centres are at
  // vertex row 17 and its rim at 18, which is y = 9.
  const int i = 2 * h - 2;
  for (int k = 0; k + 1 <= 2 * w - 2; ++k) {
    const vertex& a = mesh_at(k, i);
    const vertex& b = mesh_at(k + 1, i);
    if (!a.edge_flag && !b.edge_flag) continue;
    glTexCoord2f(a.u, a.v);
    glVertex3f(a.x, a.y, a.z);
    glVertex3f(a.x, static_cast<float>(a.y + bottom_edge_offset), 1);
    glVertex3f(b.x, static_cast<float>(b.y + bottom_edge_offset), 1);
    glVertex3f(b.x, b.y, b.z);
  }
  glEnd();
}

// Quad corners are tile centres at their stored altitudes, so edits show without a mesh refresh.
// Colours still date from the last refresh_points(), and a grid under two tiles in either
// direction draws nothing.
void terrain::draw_coarse() const {
  glTexCoord2f(0.1f, 0.1f);
  glBegin(GL_QUADS);
  auto send = [this](int c, int r) {
    const point& p = points[static_cast<size_t>(c) + static_cast<size_t>(r) * static_cast<size_t>(w)];
    glColor4f(p.color.r, p.color.g, p.color.b, p.color.a);
    glNormal3f(0, 0, 0);
    glVertex3f(p.x, p.y, p.altitude);
  };
  for (int r = 1; r < h; ++r)
    for (int c = 0; c + 1 < w; ++c) {
      send(c, r);
      send(c + 1, r);
      send(c + 1, r - 1);
      send(c, r - 1);
    }
  glEnd();
}

const ref<displaylist>& terrain::shown_list() const { return build_view() ? coarse_list : main_list; }

// Both lists are compiled together, so entering or leaving the build view needs no rebuild;
// shown_list() just picks the other one.
void terrain::render(rstate* rs, int pass) {
  if (dirty) {
    if (main_list) {
      main_list->begin();
      draw_mesh();
      main_list->end();
    }
    if (coarse_list) {
      coarse_list->begin();
      draw_coarse();
      coarse_list->end();
    }
    dirty = false;
  }
  // A reflecting terrain writes its stencil mask in pass 1; transparent, it
  // is also drawn over the reflected sky in pass 3.
  if (pass == 1) {
    if (reflection_flag)
      draw_reflection(rs);
    else if (!transparent_flag)
      draw();
  } else if (pass == 3 && transparent_flag) {
    draw();
  }
}

void terrain::draw() const {
  const bool textured = texture && texture->gl_name;
  if (textured) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture->gl_name);
  }
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  glEnable(GL_COLOR_MATERIAL);
  if (transparent_flag) {
    glEnable(GL_BLEND);
    glDepthMask(GL_TRUE);
  }
  // Drift moves the texture matrix and not the vertices, so the compiled list can be reused each
  // frame. Push and pop must stay paired, and the matrix mode must return to modelview before the
  // list is called.
  if (drift_flag) {
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glTranslated(drift_offset[0], drift_offset[1], 0);
    glMatrixMode(GL_MODELVIEW);
  }
  const ref<displaylist>& list = shown_list();
  if (list && list->list > 0) glCallList(static_cast<GLuint>(list->list));
  if (drift_flag) {
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
  }
  glColor4f(1, 1, 1, 1);
  // Depth writes are left off after a transparent draw, so whoever needs them next has to turn
  // them on.
  if (transparent_flag) {
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
  }
  glDisable(GL_COLOR_MATERIAL);
  if (textured) glDisable(GL_TEXTURE_2D);
}

void terrain::draw_reflection(const rstate* rs) const {
  const double two_pi = 6.283185307179586;
  const double eye_x = rs ? rs->eye[0] : 0, eye_y = rs ? rs->eye[1] : 0;
  // Adding 1 keeps the base of the power from going negative, where a fractional exponent would
  // give NaN. The sway runs from 0 to about 0.11, and the eye term slides the texture as the
  // viewer moves.
  const double tx = 0.04 * std::pow(std::sin(two_pi * reflection_offset[0]) + 1, 1.5) + drift_offset[0] - 0.1 * eye_x;
  const double ty = 0.04 * std::pow(std::cos(two_pi * reflection_offset[1]) + 1, 1.25) + drift_offset[1] - 0.1 * eye_y;
  glMatrixMode(GL_TEXTURE);
  glPushMatrix();
  glTranslated(tx, ty, 0);
  glMatrixMode(GL_MODELVIEW);

  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  // Relies on the stencil test being enabled already. The value is written where a fragment also
  // passes the depth test, so ground in front cuts the mask; colour writes are off meanwhile.
  glStencilFunc(GL_ALWAYS, reflection_value, 1);
  glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
  const bool textured = reflection_texture && reflection_texture->gl_name;
  if (textured) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, reflection_texture->gl_name);
  }
  const ref<displaylist>& list = shown_list();
  if (list && list->list > 0) glCallList(static_cast<GLuint>(list->list));
  if (textured) glDisable(GL_TEXTURE_2D);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glStencilFunc(GL_ALWAYS, 1, 1);

  glMatrixMode(GL_TEXTURE);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}
