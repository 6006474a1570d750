#pragma once
// One named height field of an area: one altitude per tile, exactly as large
// as the area, with the look of the ground (texture, colours by altitude,
// bumps, drifting texture, reflection or transparency) and the facts the
// ground queries read (blocking, path cost, step sound, solid offset).
//
//   ref<terrain> t = terrain::create(area, "hills", w, h, L);  // table on top of L
//   t->load_altimap(in);                   // the stored altitudes, if any
//   t->refresh_points(solid_surface);      // render altitudes and colours
//   t->refresh_mesh(visible_surface);      // on-top flags and the mesh
//   t->render(rs, pass);                   // every pass; draws in 1 or 3
//
// Only the altitudes are stored, in "<name>.altimap"; the settings come from
// the script every time.
#include <cstdint>
#include <iosfwd>
#include <lua.hpp>
#include <string>
#include <vector>

#include "util/displaylist.h"
#include "util/fastnoise.h"
#include "util/fcolor.h"
#include "util/ref.h"
#include "util/rngen.h"
#include "util/rstate.h"
#include "util/texture.h"
#include "util/tracer.h"
#include "util/vecco.h"

class area;
class terrasurf;

class terrain {
 public:
  TRACED_CLASS(terrain);

  // One tile; only the altitude is stored in files.
  struct point {
    float altitude = 0;
    float x = 0, y = 0;  // the tile centre
    fcolor color{0, 0, 0, 0};
    float render_altitude = 0;  // altitude with bump, smoothing and shore
    float edge_distance = 0;    // 1 to 5 steps from the edge of the visible region
    bool on_top = false;        // this terrain is the visible ground here
  };

  // The mesh has twice the grid's resolution: (2w + 1) x (2h + 1) vertices,
  // vertex (j, i) at (j / 2, i / 2); odd j and i are tile centres.
  struct vertex {
    float x = 0, y = 0, z = 0;
    float u = 0, v = 0;
    fcolor color{0, 0, 0, 0};
    float normal[3] = {0, 0, -1};
    float edge_distance = 0;
    bool edge_flag = false;  // a source point is on top: the skirt is drawn here
    bool visible = false;    // edge_flag widened by two steps: the fans are drawn here
  };

  static constexpr int32_t altimap_magic = 0x44112255;

  ::area* area = nullptr;  // the owner, which outlives its terrains
  std::string name;
  int label = 0;  // block label (terrain, name)
  int w = 0, h = 0;
  std::vector<point> points;  // w * h, row-major
  std::vector<vertex> mesh;
  ref<::texture> texture;
  ref<::texture> reflection_texture;
  vecco<double, 3> reflection_drift_rate{{0, 0, 0}};
  vecco<double, 2> reflection_offset{{0, 0}};
  bool reflection_flag = false;
  int reflection_value = 0;  // the stencil value the reflection mask writes
  bool edge_texcoords_flag = false;
  double edge_texcoords_factor = 1;
  bool edge_texcoords_clamp_invert = false;
  double edge_texcoords_turbulence_factor = 1;
  double edge_texcoords_turbulence_freq = 1;
  ref<fastnoise> edge_noise_u, edge_noise_v;
  bool lightmap_texcoords_flag = false;
  double shadow_power = 8;
  double bottom_edge_offset = 0;
  bool transparent_flag = false;
  double transparent_alpha = 0.75;
  bool blocking_flag = false;
  double step_factor = 1;  // path cost of a tile this terrain tops
  bool filter_bump_flag = false;
  double filter_bump_prelimit = 0, filter_bump_amp = 1, filter_bump_freq = 0.25;
  ref<fastnoise> bump_noise;  // only with filter_bump_flag
  bool drift_flag = false;
  vecco<double, 3> drift_rate{{0, 0, 0}};  // x and y move the texture
  vecco<double, 2> drift_offset{{0, 0}};
  double solid_offset = 0;
  double min_altitude = -1, max_altitude = 0;
  fcolor min_color{1, 1, 1, 1}, max_color{0.25f, 0.25f, 0.25f, 1};
  std::string step_sample;
  bool dirty = false;  // the display lists are rebuilt before the next draw
  ref<displaylist> main_list, coarse_list;
  rngen rng;

  terrain() = default;
  terrain(const terrain&) = delete;
  terrain& operator=(const terrain&) = delete;
  virtual ~terrain() = default;

  // A new terrain initialised from the settings table on top of L.
  static ref<terrain> create(::area* parent, const std::string& name, int w, int h, lua_State* L);
  // Reads the settings (a value on top that is not a table gives every
  // default), makes the noises and display lists and sets every altitude to
  // "init_altitude". Needs the GL context for the lists.
  void init(::area* parent, const std::string& name, int w, int h, lua_State* L);

  // Outside the grid: reads give 0, writes are ignored.
  double get_altitude(int col, int row) const;
  void set_altitude(int col, int row, double z);
  double get_render_altitude(int col, int row) const;

  // Advances the texture drift and the reflection animation by dt seconds.
  void update(double dt);

  // Magic, width, height, then one little-endian double per tile, row-major.
  void save_altimap(std::ostream& out) const;
  // 0 when every altitude was read; -1 after a fatal line, with the
  // altitudes unchanged, for a wrong magic, a size other than the
  // terrain's, or fewer altitudes than tiles.
  int load_altimap(std::istream& in);

  // Render altitudes and colours; the solid surface feeds the shore blend.
  void refresh_points(const terrasurf& solid);
  // On-top flags against the visible surface, edge distances and the mesh.
  void refresh_mesh(const terrasurf& visible);
  // Recompiles the lists when dirty; then the reflection mask or the opaque
  // terrain in pass 1, the transparent one in pass 3, nothing elsewhere.
  void render(rstate* rs, int pass);

  void smooth_render_altitudes();
  void shore_render_altitudes(const terrasurf& solid);
  void compute_edge_distances();
  void build_mesh();
  // The GL calls that the two display lists hold.
  void draw_mesh() const;
  void draw_coarse() const;
  void draw() const;
  void draw_reflection(const rstate* rs) const;

  size_t mesh_columns() const { return 2 * static_cast<size_t>(w) + 1; }
  size_t mesh_rows() const { return 2 * static_cast<size_t>(h) + 1; }

 private:
  // The point at (col, row) with both clamped into the grid; the grid must not be empty.
  const point& clamped(int col, int row) const;
  const vertex& mesh_at(int j, int i) const {
    return mesh[static_cast<size_t>(j) + static_cast<size_t>(i) * mesh_columns()];
  }
  // The colour at that render altitude, before the transparent alpha.
  fcolor color_at(double altitude) const;
  // The build mode shows the coarse list of stored altitudes.
  const ref<displaylist>& shown_list() const;
};
