#pragma once
// A named grid of block stacks inside an area: buildings, walls, floors and
// roofs made of textured boxes. Every cell (col, row) holds a stack; the
// block at level k covers x col..col + 1, y row..row + 1 and z from
// -0.5 (k + 1) to -0.5 k (z grows downward, so level k + 1 is above k).
//
// The block types come from a Lua table given at creation; the stacks from
// the grid's stackmap file ("<name>.stackmap" in the area's folder). The
// grid draws itself in 10 x 10 sections per type, compiled into display
// lists, and hides the roof of the building the player stands in.
//
//   ref<blockgrid> g = blockgrid::create("house", 49, 49, L);  // types on top of L
//   g->load_stackmap(in);
//   ... update_cutaway (player position) and render (rs) every frame ...
#include <iosfwd>
#include <lua.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "util/displaylist.h"
#include "util/mesh.h"
#include "util/ref.h"
#include "util/texture.h"
#include "util/tracer.h"
#include "util/vecco.h"

class rstate;

class blockgrid {
 public:
  // Cells per side of a render section.
  static constexpr int section_side = 10;
  // Blocks of one stack that drawing and visibility look at.
  static constexpr int max_drawn_blocks = 1000000;

  // The drawing of one type's blocks in one section, compiled at a rebuild.
  struct block_section {
    TRACED_CLASS(blockgrid_block_section);
    bool non_empty = false;  // held a visible block of its type at the last rebuild
    vecco<double, 3> centre{{0, 0, 0}};
    double radius = 0;  // from the centre to the box's minimum corner
    // GL names are taken at the first compile, so a grid needs no GL context until it is drawn.
    ref<displaylist> list{new displaylist};        // textured and lit
    ref<displaylist> plain_list{new displaylist};  // bare positions, for the shadow and pick passes
  };

  struct block_type {
    std::string name;
    bool walkthrough_flag = false;
    bool floor_flag = false;
    bool transparent_flag = false;
    bool invisible_flag = false;
    ref<::texture> texture;  // empty without one
    bool has_texgen = false;
    int skip_faces = 0;  // cube face bits never drawn
    int label = 0;       // block label "<grid>/<type>"
    std::string step_sample;
    std::vector<ref<block_section>> sections;
  };

  struct block {
    int type = 0;
    float u = 0, v = 0;  // added to the mesh's texture coordinates
    bool visible = true;
    int face_mask = 0;  // index into block_objects
    int skip_faces = 0;
  };
  using stack = std::vector<block>;

  TRACED_CLASS(blockgrid);
  bool inside = false;  // the player stands in this grid's building
  std::string name;
  int w = 0, h = 0;
  lua_State* lua = nullptr;  // not owned
  std::vector<ref<block_section>> drawn_sections;
  std::vector<block_type> types;
  int air_type = -1;
  std::vector<stack> stacks;                // w * h, index col + row * w, lowest level first
  std::vector<mesh::object> block_objects;  // 64, by face-skip mask
  bool dirty = true;                        // visibility, face skips and sections need a rebuild
  std::string texgen_table;                 // Lua global holding the types' texgen values
  int cut_level = 0;
  std::vector<int> cut_levels;  // w * h, all cut_level - 1 once the cut-away ran

  blockgrid() = default;
  blockgrid(const blockgrid&) = delete;
  blockgrid& operator=(const blockgrid&) = delete;
  virtual ~blockgrid();

  // The type table is the value on top of L's stack; it stays there.
  static ref<blockgrid> create(const std::string& name, int w, int h, lua_State* L);
  void init(const std::string& name, int w, int h, lua_State* L);

  // The first type of that name; 0 when none has it (also without types, so
  // callers check the id against the number of types).
  int find_type(const std::string& type_name) const;
  bool is_block_walkthrough(const block& b) const;
  bool is_block_floor(const block& b) const;
  bool is_block_transparent(const block& b) const;
  bool is_block_invisible(const block& b) const;

  // Fills a new block: type, default texture offsets (or the type's texgen
  // function's), visible, mask 0.
  void init_block(block& b, int type, int col, int row, int level);
  // Appends the type names of the cell's blocks, lowest first.
  void get_stack(int col, int row, std::vector<std::string>& names) const;
  // Moves whole stacks where the Lua function on top of L's stack says.
  void transform_loc(lua_State* L);
  void update(double dt);

  // Editing is not offered: the stacks come from the stackmap file. These
  // take their arguments and change nothing.
  void push_block(int col, int row, const std::string& block_name);
  void pop_block(int col, int row);
  void copy_block(int col1, int row1, int col2, int row2);
  void set_stack(int col, int row, const std::vector<std::string>& type_names);
  void fill_blocks(int col1, int row1, int col2, int row2);
  void get_fill_set(int col, int row, std::set<std::pair<int, int>>& result);

  // Stackmap files.
  void trim_air();
  void save_stackmap(std::ostream& out);
  // The grid stays as it was when the file is refused or ends early.
  void load_stackmap(std::istream& in);

  // Cut-away and visibility.
  double get_floor_altitude(int col, int row) const;
  bool update_cutaway(const vecco<double, 3>& position);
  double get_cutaway_altitude() const;
  void refresh_visibility();

  // Drawing.
  void render(rstate* rs);
  void update_face_skips();
  void build_sections();
  // Immediate mode: the visible blocks of type t in the cells first <= (col,
  // row) < end.
  void draw_type(int t, const vecco<int, 2>& first, const vecco<int, 2>& end);

  // Sections per row of sections and per column: whole sections clipped to the grid.
  int sections_across() const { return (w + section_side - 1) / section_side; }
  int sections_down() const { return (h + section_side - 1) / section_side; }

  bool in_grid(int col, int row) const { return col >= 0 && col < w && row >= 0 && row < h; }
  stack& stack_at(int col, int row) { return stacks[static_cast<size_t>(col) + static_cast<size_t>(row) * w]; }
  const stack& stack_at(int col, int row) const {
    return stacks[static_cast<size_t>(col) + static_cast<size_t>(row) * w];
  }

 private:
  bool type_in_range(int type) const { return type >= 0 && type < static_cast<int>(types.size()); }
  // The flag of the block's type; false after the query's fatal line for an unknown type.
  bool type_flag(const block& b, bool block_type::*flag, const char* query) const;
  void init_type(block_type& type, const std::string& type_name);
  // The texgen function's offsets for a block; U and V stay on a failure.
  void call_texgen(const block_type& type, int col, int row, int level, float& u, float& v);
  void draw_sections(rstate* rs, bool plain);
  void draw_blocks(int t, const vecco<int, 2>& first, const vecco<int, 2>& end, bool plain);
};
