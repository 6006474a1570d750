/*
 * Holds a grid of block stacks, whose types come from a Lua table, and draws it with OpenGL.
 * Loading a map or a change of the cut above the player sets a dirty flag; a later render then
 * recomputes visibility, hidden faces and display lists, in that order because each step reads the
 * result of the one before. Level 0 is the bottom of a stack and each level upward lowers the
 * altitude by 0.5, so higher places have more negative altitudes. A type's id is its position in
 * the type list and holds only for this grid, so saved maps carry the names along.
 */
#include "blockgrid.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "blocklabel.h"
#include "game.h"
#include "play.h"
#include "util/loader.h"
#include "util/log.h"
#include "util/luahelp.h"
#include "util/rawio.h"
#include "util/rngen.h"
#include "util/rstate.h"

namespace {

constexpr int offset_table_size = 100152;

// The default texture offsets: one draw per entry from a fixed seed, so a
// block's offsets depend only on its cell and level, in every run and grid.
const std::vector<double>& block_offset_table() {
  // A static local: the table is filled once, on first use, and later calls return the same one.
  static const std::vector<double> table = [] {
    std::vector<double> t(offset_table_size);
    rngen stream;
    stream.seed(3551);
    for (double& entry : t) entry = stream.uniform();
    return t;
  }();
  return table;
}

// T[((a + base) * factor) mod n] in wrapping 32-bit arithmetic; a negative
// remainder (only from absurd levels) is folded back into the table.
double offset_entry(int a, int base, int factor) {
  // Unsigned multiplication wraps where signed overflow would be undefined. With a = 0, base 15242
  // and factor 77 the product is 1173634 and the index 71962; a = 1 gives 72039, 77 entries
  // further on.
  const int32_t product = static_cast<int32_t>(static_cast<uint32_t>(a + base) * static_cast<uint32_t>(factor));
  int32_t index = product % offset_table_size;
  if (index < 0) index += offset_table_size;
  return block_offset_table()[static_cast<size_t>(index)];
}

// The integer part, saturated to int; NaN gives 0.
int truncated(double value) {
  if (std::isnan(value)) return 0;
  value = std::trunc(value);
  // Casting a double outside int's range is undefined, so the limits are returned before the cast.
  if (value <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  if (value >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  return static_cast<int>(value);
}

bool in_build_mode() { return cur_playmode == playmode_build; }

}  // namespace

// Drops the global table of texgen values by setting it to nil. The Lua state must therefore
// outlive the grid, and grids that share a state need different names, as the global is found by
// name.
blockgrid::~blockgrid() {
  if (lua && !texgen_table.empty()) {
    lua_pushnil(lua);
    lua_setglobal(lua, texgen_table.c_str());
  }
}

ref<blockgrid> blockgrid::create(const std::string& name, int w, int h, lua_State* L) {
  ref<blockgrid> grid(new blockgrid);
  grid->init(name, w, h, L);
  return grid;
}

// Expects the table of block types on top of the Lua stack and leaves it there. Anything else on
// top gives a grid without types, where air_type stays -1.
void blockgrid::init(const std::string& grid_name, int width, int height, lua_State* L) {
  name = grid_name;
  w = std::max(width, 0);
  h = std::max(height, 0);
  lua = L;

  texgen_table = "blockgrid_" + name + "_texgen";
  lua_newtable(L);
  lua_setglobal(L, texgen_table.c_str());

  air_type = -1;
  types.clear();
  if (lua_istable(L, -1)) {
    lua_pushnil(L);
    while (lua_next(L, -2)) {
      // The key is read as text from a copy: converting the key itself would
      // break the traversal.
      const int key_type = lua_type(L, -2);
      std::string key;
      if (key_type == LUA_TSTRING || key_type == LUA_TNUMBER) {
        lua_pushvalue(L, -2);
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        key.assign(text, length);
        lua_pop(L, 1);
      }
      if (key_type != LUA_TSTRING && key_type != LUA_TNUMBER) {
        log_line('!', "blockgrid init warning: a block type key that is a ", lua_typename(L, key_type),
                 " names no type; skipped");
      } else if (lua_istable(L, -1)) {
        // Taken before the type is appended, so the size is the index the new type is about to
        // get.
        if (key == "air") air_type = static_cast<int>(types.size());
        types.emplace_back();
        init_type(types.back(), key);
      } else {
        log_line('!', "blockgrid init warning: block type ``", key, "'' not specified with a table");
      }
      // Pops the value but keeps the key, which lua_next needs to find the next entry.
      lua_pop(L, 1);
    }
  }

  // One stack per cell, row after row: cell (col, row) is at col + row * w, and cut_levels uses
  // the same layout.
  stacks.assign(static_cast<size_t>(w) * h, stack());
  inside = false;
  cut_level = 0;
  cut_levels.assign(static_cast<size_t>(w) * h, 0);

  block_objects.assign(64, mesh::object());
  rngen unused;  // the "none" texture mode draws nothing from it
  // One cube is prepared for each of the 64 sets of left-out faces, so drawing picks a mesh by a
  // block's face mask instead of testing faces.
  for (int mask = 0; mask < 64; ++mask)
    mesh_add_cube(block_objects[mask], 0.5, 0.5, 0.25, 0.5, 0.5, 0.25, unused, mask, cube_texture_none);

  dirty = true;
}

// Reads one type from the Lua table on top of the stack, which stays there for the caller to pop.
void blockgrid::init_type(block_type& type, const std::string& type_name) {
  lua_State* L = lua;
  type.name = type_name;
  type.walkthrough_flag = luahelp::table_get_bool(L, "walkthrough_flag", false);
  type.floor_flag = luahelp::table_get_bool(L, "floor_flag", false);
  type.transparent_flag = luahelp::table_get_bool(L, "transparent_flag", false);
  type.invisible_flag = luahelp::table_get_bool(L, "invisible_flag", false);
  type.skip_faces = luahelp::table_get_faces(L, "skip_faces");
  type.label = blocklabel::get_label_id(blocklabel::kind_block_type, name + "/" + type_name, type.walkthrough_flag);
  type.step_sample = luahelp::table_get_string(L, "step_sample", "");
  const std::string texture_name = luahelp::table_get_string(L, "texture", "");
  // Without a loader or a texture name the type keeps no texture.
  if (!texture_name.empty() && loader_instance) type.texture = loader_instance->load_texture(texture_name, true, false);

  // texgen_table[type name] = the type's "texgen" value, whatever it is.
  lua_getglobal(L, texgen_table.c_str());
  lua_pushlstring(L, type_name.data(), type_name.size());
  // The global table and the name now lie above the type's table, which has moved from -1 to -3.
  // After this push the stack holds table, name and value, the order lua_settable(L, -3) takes.
  lua_getfield(L, -3, "texgen");
  type.has_texgen = lua_isfunction(L, -1);
  lua_settable(L, -3);
  lua_pop(L, 1);

  // Every type gets its own full set of sections, since a section's list draws blocks of a single
  // type.
  const size_t count = static_cast<size_t>(sections_across()) * sections_down();
  type.sections.clear();
  type.sections.reserve(count);
  for (size_t i = 0; i < count; ++i) type.sections.emplace_back(new block_section);
}

// The search is linear and the first match wins. An unknown name gives 0, which is also the id of
// the first type, so the result alone does not tell a miss.
int blockgrid::find_type(const std::string& type_name) const {
  for (size_t i = 0; i < types.size(); ++i)
    if (types[i].name == type_name) return static_cast<int>(i);
  return 0;
}

bool blockgrid::is_block_walkthrough(const block& b) const {
  if (!type_in_range(b.type)) {
    log_line('*', "blockgrid is block walkthrough fatal: type id of block out of range");
    return false;
  }
  return types[b.type].walkthrough_flag;
}

// The pointer to member picks which flag to read, so the queries share one range check. An id out
// of range logs and answers false.
bool blockgrid::type_flag(const block& b, bool block_type::*flag, const char* query) const {
  if (!type_in_range(b.type)) {
    log_line('*', "blockgrid is block ", query, " fatal: type id ", b.type, " of block out of range");
    return false;
  }
  return types[b.type].*flag;
}

bool blockgrid::is_block_floor(const block& b) const { return type_flag(b, &block_type::floor_flag, "floor"); }

bool blockgrid::is_block_transparent(const block& b) const {
  return type_flag(b, &block_type::transparent_flag, "transparent");
}

bool blockgrid::is_block_invisible(const block& b) const {
  return type_flag(b, &block_type::invisible_flag, "invisible");
}

// Sets every field of the block for its place in the grid. The default offsets are stored before
// the texgen function runs, because that function receives them and may keep either one.
// Visibility and face mask are only starting values until the next refresh.
void blockgrid::init_block(block& b, int type, int col, int row, int level) {
  b.type = type;
  // Column, row and level each pick an entry of their own and the three are added, so blocks in
  // one stack differ only by the level's share.
  const float u =
      static_cast<float>(offset_entry(col, 15242, 77) + offset_entry(row, 22133, 91) + offset_entry(level, 48974, 55));
  const float v =
      static_cast<float>(offset_entry(col, 32154, 61) + offset_entry(row, 44233, 51) + offset_entry(level, 11867, 86));
  b.u = u;
  b.v = v;
  if (type_in_range(type) && types[type].has_texgen) call_texgen(types[type], col, row, level, b.u, b.v);
  b.visible = true;
  b.face_mask = 0;
  b.skip_faces = type_in_range(type) ? types[type].skip_faces : 0;
}

// Calls the type's Lua function with column, row, level and the default u and v, and expects two
// results. If the call fails, u and v keep the values they came with.
void blockgrid::call_texgen(const block_type& type, int col, int row, int level, float& u, float& v) {
  lua_State* L = lua;
  if (!L) return;
  if (game::call_func(L, texgen_table, type.name) != 0) {
    log_line('*', "blockgrid init block fatal: no texgen function found");
    return;
  }
  const float default_u = u, default_v = v;
  lua_pushnumber(L, col);
  lua_pushnumber(L, row);
  lua_pushnumber(L, level);
  lua_pushnumber(L, default_u);
  lua_pushnumber(L, default_v);
  if (game::call(L, 5, 2) == 0) {
    float* outputs[2] = {&u, &v};
    for (int i = 0; i < 2; ++i) {
      // Results lie in order on the stack: u at -2, v at -1. Each is judged alone, so nil for u
      // and 0.25 for v changes only v.
      const int at = -2 + i;
      if (lua_isnil(L, at)) continue;
      int is_number = 0;
      const double value = lua_tonumberx(L, at, &is_number);
      if (is_number) {
        *outputs[i] = static_cast<float>(value);
      } else {
        log_line('!', "blockgrid init block warning: texgen function for ``", type.name, "'' gave a ",
                 lua_typename(L, lua_type(L, at)), " for ", i == 0 ? "u" : "v", "; keeping the default");
      }
    }
    lua_pop(L, 2);
  }
  // Reached whether the call succeeded or not, but not when the lookup of the function failed,
  // which returned earlier.
  game::call_end(L);
}

// Appends to names without clearing it, bottom block first. A block of unknown type adds an empty
// string, so positions in the list still match levels.
void blockgrid::get_stack(int col, int row, std::vector<std::string>& names) const {
  if (!in_grid(col, row)) return;
  for (const block& b : stack_at(col, row)) names.push_back(type_in_range(b.type) ? types[b.type].name : std::string());
}

// Moves whole stacks to the cells that the Lua function on top of the stack returns for them. The
// old grid stays untouched until the final swap, so every cell is read as it was before the move.
void blockgrid::transform_loc(lua_State* L) {
  std::vector<stack> moved(static_cast<size_t>(w) * h);
  const int function = lua_gettop(L);
  for (int row = 0; row < h; ++row) {
    for (int col = 0; col < w; ++col) {
      // A call consumes the function it is given, so each cell pushes a fresh copy and the
      // original stays at its index.
      lua_pushvalue(L, function);
      lua_pushnumber(L, col);
      lua_pushnumber(L, row);
      int col2 = col, row2 = row;
      if (game::call(L, 2, 2) == 0) {
        col2 = truncated(lua_tonumberx(L, -2, nullptr));
        row2 = truncated(lua_tonumberx(L, -1, nullptr));
        lua_pop(L, 2);
      } else {
        // The call left no results: the stack stays where it was.
        log_line('!', "blockgrid transform loc warning: no destination for ", col, ", ", row, "; stack kept in place");
      }
      if (in_grid(col2, row2)) {
        // When two cells name the same destination, the later one in row order replaces the
        // earlier. A cell that nobody names ends up empty.
        moved[static_cast<size_t>(col2) + static_cast<size_t>(row2) * w] = stack_at(col, row);
      } else {
        log_line('!', "blockgrid transform loc warning: destination position ", col2, ", ", row2, " out of range");
      }
    }
  }
  stacks.swap(moved);
}

void blockgrid::update(double) {}

void blockgrid::push_block(int, int, const std::string&) {}
void blockgrid::pop_block(int, int) {}
void blockgrid::copy_block(int, int, int, int) {}
void blockgrid::set_stack(int, int, const std::vector<std::string>&) {}
void blockgrid::fill_blocks(int, int, int, int) {}
void blockgrid::get_fill_set(int, int, std::set<std::pair<int, int>>&) {}

// Gives the altitude of the top of the highest visible floor block, or 0 if there is none. It
// depends on the visible flags, so floors hidden by the cutaway do not count. A floor at level 3
// gives -0.5 * 4 = -2.
double blockgrid::get_floor_altitude(int col, int row) const {
  if (!in_grid(col, row)) return 0;
  const stack& s = stack_at(col, row);
  // The index is unsigned, so it is tested before it is decremented; an empty stack skips the
  // loop.
  for (size_t k = s.size(); k-- > 0;)
    if (s[k].visible && type_in_range(s[k].type) && types[s[k].type].floor_flag) return -0.5 * (k + 1.0);
  return 0;
}

// Decides whether the player is under a roof or above a floor, and at which level the stacks are
// cut so the player can be seen. It sets dirty only when the answer changes, because each change
// costs a rebuild of the display lists.
bool blockgrid::update_cutaway(const vecco<double, 3>& position) {
  const bool was_inside = inside;
  inside = false;
  // Without cells the clamping below would still give cell (0, 0), which does not exist.
  if (w <= 0 || h <= 0) {
    if (was_inside) dirty = true;
    return false;
  }
  const int col = std::max(std::min(truncated(position[0]), w - 1), 0);
  const int row = std::max(std::min(truncated(position[1]), h - 1), 0);
  // The level the feet are in: at altitude -1, the top of level 1, this is 1.1 * 2 = 2.2, so 2. It
  // is widened to 64 bits so that adding 2 to a saturated value cannot overflow.
  const long long feet = truncated((position[2] - 0.1) * -2);
  const stack& s = stack_at(col, row);
  const long long height = static_cast<long long>(s.size());

  long long roof = -1;
  // The roof is the lowest floor block at least two levels above the feet. A position so far down
  // that the first level would be negative skips the search, as the index must not be negative.
  if (feet + 2 >= 0)
    for (long long k = feet + 2; k < height; ++k)
      if (is_block_floor(s[static_cast<size_t>(k)])) {
        roof = k;
        break;
      }
  bool floor_below = false;
  for (long long k = 0; k < std::min(feet, height) && !floor_below; ++k)
    floor_below = is_block_floor(s[static_cast<size_t>(k)]);

  // Neither roof nor floor means the player is outside. Leaving needs one rebuild, to bring the
  // cut blocks back.
  if (roof < 0 && !floor_below) {
    if (was_inside) dirty = true;
    return false;
  }
  inside = true;
  // A roof at level 5 gives a cut of 6 and cell levels of 5, so level 5 and everything above it is
  // hidden. With only a floor below, the cut is 100.
  const int new_cut =
      roof >= 0 ? static_cast<int>(std::min<long long>(roof + 1, std::numeric_limits<int>::max())) : 100;
  // The test of was_inside matters: cut_level keeps its value after the player leaves, and coming
  // back under the same roof must still rebuild.
  if (new_cut == cut_level && was_inside) return true;
  cut_level = new_cut;
  cut_levels.assign(static_cast<size_t>(w) * h, new_cut - 1);
  dirty = true;
  return true;
}

// The top of the roof block that was cut: a roof at level 5 has cut_level 6 and gives -3.
double blockgrid::get_cutaway_altitude() const { return cut_level * -0.5; }

// Recomputes the visible flags of the blocks within the drawing limit from air, invisible types
// and the cut. It must run before update_face_skips, where only visible neighbours hide a face.
// Build mode shows invisible types too.
void blockgrid::refresh_visibility() {
  const bool building = in_build_mode();
  for (int row = 0; row < h; ++row) {
    for (int col = 0; col < w; ++col) {
      stack& s = stack_at(col, row);
      const int cell_cut = cut_levels[static_cast<size_t>(col) + static_cast<size_t>(row) * w];
      const size_t count = std::min(s.size(), static_cast<size_t>(max_drawn_blocks));
      for (size_t k = 0; k < count; ++k) {
        block& b = s[k];
        b.visible = b.type != air_type;
        // An unknown type logs and keeps the air test's answer.
        if (!building && is_block_invisible(b)) b.visible = false;
        // Block k is the last one kept when k + 1 reaches the cut: with a cell level of 5, level 4
        // stays and 5 upward is hidden. The bottom block is never hidden by the cut.
        if (inside && k + 1 < s.size() && static_cast<long long>(k) + 1 >= cell_cut) {
          for (size_t above = k + 1; above < s.size(); ++above) s[above].visible = false;
          break;
        }
      }
    }
  }
}

namespace {

constexpr int32_t stackmap_magic = 0x33001144;

}  // namespace

// Removes air only from the top of each stack. Air further down has to stay, as it holds up the
// level of the blocks above it.
void blockgrid::trim_air() {
  for (stack& s : stacks)
    while (!s.empty() && s.back().type == air_type) s.pop_back();
}

// Writes the magic number, width, height, the type names, and then for each cell a count and that
// many type ids, which index the list of names. The grid itself loses its trailing air on the way.
// load_stackmap reads the same order.
void blockgrid::save_stackmap(std::ostream& out) {
  trim_air();
  write_int32(out, stackmap_magic);
  write_int32(out, w);
  write_int32(out, h);
  write_int32(out, static_cast<int32_t>(types.size()));
  for (const block_type& t : types) write_string(out, t.name);
  for (const stack& s : stacks) {
    write_int32(out, static_cast<int32_t>(s.size()));
    for (const block& b : s) write_int32(out, b.type);
  }
}

// Replaces all stacks with those of a saved map, which must have this grid's width and height.
void blockgrid::load_stackmap(std::istream& in) {
  const int32_t magic = read_int32(in);
  if (!in || magic != stackmap_magic) {
    log_line('*', "blockgrid load stackmap fatal: not a blockgrid file");
    return;
  }
  const int32_t file_w = read_int32(in);
  const int32_t file_h = read_int32(in);
  if (!in || file_w != w || file_h != h) {
    log_line('*', "blockgrid load stackmap fatal: mismatch width or height");
    return;
  }

  // The whole file is read and checked before the grid changes: a cut or
  // corrupt file leaves it as it was. Counts are held against the bytes
  // left, so a wrong count never reads or allocates beyond the file.
  std::streamoff left = stream_bytes_left(in);
  // A negative left means the length of the stream is unknown, and then any count passes.
  // Otherwise each entry needs at least 4 bytes: with 40 bytes left, a count of 11 is refused.
  auto fits = [&](int64_t words) { return left < 0 || words <= left / 4; };
  auto took = [&](std::streamoff bytes) {
    if (left >= 0) left -= bytes;
  };
  auto ends_early = [] { log_line('*', "blockgrid load stackmap fatal: the file ends before its last stack"); };

  const int32_t name_count = read_int32(in);
  took(4);
  if (!in) return ends_early();
  std::vector<std::string> names;
  if (name_count > 0) {
    if (!fits(name_count)) return ends_early();
    if (left >= 0) names.reserve(static_cast<size_t>(name_count));
    for (int32_t k = 0; k < name_count; ++k) {
      names.push_back(read_string(in));
      if (!in) return ends_early();
      // A string takes a 4-byte length and then its characters.
      took(4 + static_cast<std::streamoff>(names.back().size()));
    }
  }

  const size_t cells = static_cast<size_t>(w) * h;
  std::vector<std::vector<int32_t>> indices(cells);
  for (size_t cell = 0; cell < cells; ++cell) {
    const int32_t n = read_int32(in);
    took(4);
    if (!in) return ends_early();
    // A count of zero or less is an empty stack.
    if (n <= 0) continue;
    if (!fits(n)) return ends_early();
    std::vector<int32_t>& record = indices[cell];
    // Grown as read: a stream that cannot tell its length gets no larger
    // list than the words it really holds.
    if (left >= 0) record.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
      record.push_back(read_int32(in));
      if (!in) return ends_early();
    }
    took(4 * static_cast<std::streamoff>(n));
  }

  // Type names, not ids, are stored: ids follow the traversal order of the
  // type table, which may differ from run to run.
  std::vector<int> type_of(names.size(), -1);
  // Turns each position in the file's name list into an id of this grid, or -1 if no type has that
  // name.
  for (size_t k = 0; k < names.size(); ++k) {
    for (size_t t = 0; t < types.size() && type_of[k] < 0; ++t)
      if (types[t].name == names[k]) type_of[k] = static_cast<int>(t);
    if (type_of[k] < 0)
      log_line('!', "blockgrid load stackmap warning: unrecognized type ``", names[k], "''; will ignore these blocks");
  }

  // From here on the load cannot be refused, so the old stacks may go.
  stacks.assign(cells, stack());
  for (int row = 0; row < h; ++row) {
    for (int col = 0; col < w; ++col) {
      const size_t cell = static_cast<size_t>(col) + static_cast<size_t>(row) * w;
      stack& s = stacks[cell];
      for (int32_t index : indices[cell]) {
        // Blocks of unknown types are left out; the ones above move down.
        if (index < 0 || static_cast<size_t>(index) >= type_of.size() || type_of[index] < 0) continue;
        s.emplace_back();
        // The level is the place the block lands in, not the one it had in the file: if the second
        // of three blocks is unknown, the third gets level 1 and the offsets for it.
        init_block(s.back(), type_of[index], col, row, static_cast<int>(s.size() - 1));
      }
      // Swapping with an empty vector frees the cell's list at once, so the file's data shrinks
      // while the grid grows.
      std::vector<int32_t>().swap(indices[cell]);
    }
  }
  dirty = true;
}

void blockgrid::render(rstate* rs) {
  if (in_build_mode()) {
    // Build mode draws every block as it is, in immediate mode, so that edits show at once.
    refresh_visibility();
    // Needs the flags just refreshed, and must finish before the types are drawn, since a block's
    // mask may depend on neighbours of other types.
    update_face_skips();
    for (size_t t = 0; t < types.size(); ++t)
      if (types[t].texture) draw_type(static_cast<int>(t), {{0, 0}}, {{w, h}});
    return;
  }
  if (dirty) {
    // Never rebuild in the shadow pass: it draws the old sections and the
    // next pass rebuilds.
    if (rs->pass == 10) {
      draw_sections(rs, true);
      return;
    }
    refresh_visibility();
    update_face_skips();
    build_sections();
    dirty = false;
  }
  // This pass draws bare positions in one flat colour, so the plain lists do. With select_flag
  // set, it takes the full lists instead.
  if (rs->pass == 12 && !rs->select_flag) {
    rs->flat_color_on();
    draw_sections(rs, true);
    rs->flat_color_off();
  } else {
    draw_sections(rs, rs->pass == 10);
  }
}

// Draws the sections whose bounding sphere is not wholly behind one of the six view planes. The
// plain lists carry positions only, the others normals and texture coordinates as well.
void blockgrid::draw_sections(rstate* rs, bool plain) {
  for (const ref<block_section>& section : drawn_sections) {
    const vecco<double, 3>& c = section->centre;
    bool outside = false;
    for (int p = 0; p < 6 && !outside; ++p) {
      const double* plane = rs->planes[p];
      // The sum is the signed distance of the centre from the plane, provided its normal has unit
      // length and points inward. With a radius of 3, a distance of -3 skips the section and -2.9
      // draws it.
      outside = plane[0] * c[0] + plane[1] * c[1] + plane[2] * c[2] + plane[3] <= -section->radius;
    }
    if (outside) continue;
    const ref<displaylist>& list = plain ? section->plain_list : section->list;
    if (list && list->list != -1) glCallList(static_cast<GLuint>(list->list));
  }
}

// Finds the faces of each visible block that a neighbour covers and adds them to those its type
// leaves out. Cells outside the grid cover nothing, so faces at the border are drawn. Blocks
// hidden by the cutaway cover nothing either, which opens the top faces beneath the cut.
void blockgrid::update_face_skips() {
  const bool building = in_build_mode();
  // Whether the block at level k of cell (col, row) hides the face of a
  // neighbour: opaque blocks hide every face, transparent ones only faces of
  // transparent blocks.
  auto hides = [&](int col, int row, size_t k, bool own_transparent) {
    if (!in_grid(col, row)) return false;
    const stack& s = stack_at(col, row);
    if (k >= s.size()) return false;
    const block& n = s[k];
    return n.visible && !is_block_invisible(n) && (!is_block_transparent(n) || own_transparent);
  };
  for (int row = 0; row < h; ++row) {
    for (int col = 0; col < w; ++col) {
      stack& s = stack_at(col, row);
      const size_t count = std::min(s.size(), static_cast<size_t>(max_drawn_blocks));
      for (size_t k = 0; k < count; ++k) {
        block& b = s[k];
        if (!b.visible) continue;
        const bool transparent = is_block_transparent(b);
        int mask = b.skip_faces & 63;
        if (hides(col - 1, row, k, transparent)) mask |= cube_face_left;
        if (hides(col + 1, row, k, transparent)) mask |= cube_face_right;
        if (hides(col, row - 1, k, transparent)) mask |= cube_face_back;
        if (hides(col, row + 1, k, transparent)) mask |= cube_face_front;
        // Build mode keeps the top face even under another block.
        if (!building && hides(col, row, k + 1, transparent)) mask |= cube_face_top;
        b.face_mask = mask;
      }
    }
  }
}

// Emits the triangles of all visible blocks of type t in the cells from first up to, but not
// including, end. It works in immediate mode and while a display list is being recorded alike.
void blockgrid::draw_blocks(int t, const vecco<int, 2>& first, const vecco<int, 2>& end, bool plain) {
  const int col0 = std::max(first[0], 0), row0 = std::max(first[1], 0);
  const int col1 = std::min(end[0], w), row1 = std::min(end[1], h);
  // A texture cannot be bound between glBegin and glEnd, so the caller binds it beforehand; one
  // type per call makes that enough.
  glBegin(GL_TRIANGLES);
  for (int row = row0; row < row1; ++row) {
    for (int col = col0; col < col1; ++col) {
      const stack& s = stack_at(col, row);
      const size_t count = std::min(s.size(), static_cast<size_t>(max_drawn_blocks));
      for (size_t k = 0; k < count; ++k) {
        const block& b = s[k];
        if (b.type != t || !b.visible) continue;
        const mesh::object& m = block_objects[static_cast<size_t>(b.face_mask & 63)];
        const float dx = static_cast<float>(col), dy = static_cast<float>(row);
        // Level 0 is moved to -0.5 and level 3 to -2.
        const float dz = static_cast<float>(-0.5 - 0.5 * static_cast<double>(k));
        for (const mesh::triangle& tri : m.triangles) {
          for (int32_t index : {tri.a, tri.b, tri.c}) {
            const mesh::vertex& v = m.vertices[static_cast<size_t>(index)];
            if (!plain) {
              glNormal3f(v.nx, v.ny, v.nz);
              // The block's own offset shifts the shared cube's coordinates, so one mesh serves
              // blocks with different offsets.
              glTexCoord2f(v.u + b.u, v.v + b.v);
            }
            glVertex3f(v.x + dx, v.y + dy, v.z + dz);
          }
        }
      }
    }
  }
  glEnd();
}

void blockgrid::draw_type(int t, const vecco<int, 2>& first, const vecco<int, 2>& end) {
  if (!type_in_range(t)) return;
  // A texture without a GL name is treated as none. While a list is being recorded this test runs
  // once, and the enable and bind become part of the list.
  const bool textured = types[t].texture && types[t].texture->gl_name != 0;
  if (textured) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, types[t].texture->gl_name);
  }
  draw_blocks(t, first, end, false);
  if (textured) glDisable(GL_TEXTURE_2D);
}

// Rebuilds the display lists and bounding spheres of all types and collects the sections that hold
// something to draw. Visibility and face masks must be up to date, because the lists fix them
// until the next rebuild.
void blockgrid::build_sections() {
  drawn_sections.clear();
  if (types.empty()) return;
  const int across = sections_across();
  for (size_t t = 0; t < types.size(); ++t) {
    const int type = static_cast<int>(t);
    std::vector<ref<block_section>>& sections = types[t].sections;
    for (size_t i = 0; i < sections.size(); ++i) {
      block_section& section = *sections[i];
      // Sections run row by row: with 3 across, index 4 is column 1, row 1 and starts one
      // section_side in on both axes.
      const vecco<int, 2> first{
          {static_cast<int>(i % across) * section_side, static_cast<int>(i / across) * section_side}};
      const vecco<int, 2> end{{std::min(first[0] + section_side, w), std::min(first[1] + section_side, h)}};

      // The bounds start inside out, so the first block found replaces both ends.
      double lo[3] = {100000, 100000, 100000}, hi[3] = {-100000, -100000, -100000};
      bool any = false;
      for (int row = first[1]; row < end[1]; ++row) {
        for (int col = first[0]; col < end[0]; ++col) {
          const stack& s = stack_at(col, row);
          const size_t count = std::min(s.size(), static_cast<size_t>(max_drawn_blocks));
          for (size_t k = 0; k < count; ++k) {
            if (s[k].type != type || !s[k].visible) continue;
            any = true;
            const double z = -0.5 * static_cast<double>(k) - 0.5;
            lo[0] = std::min(lo[0], double(col));
            hi[0] = std::max(hi[0], col + 1.0);
            lo[1] = std::min(lo[1], double(row));
            hi[1] = std::max(hi[1], row + 1.0);
            lo[2] = std::min(lo[2], z);
            hi[2] = std::max(hi[2], z);
          }
        }
      }
      section.non_empty = any;
      // An empty section may still own lists from an earlier build; leaving it out of
      // drawn_sections is what keeps them from being drawn.
      if (!any) continue;

      // Lists are created the first time a section has blocks, and recorded anew under the same
      // name on later builds.
      if (section.list->list == -1) section.list->create();
      if (section.plain_list->list == -1) section.plain_list->create();
      section.list->begin();
      draw_type(type, first, end);
      section.list->end();
      section.plain_list->begin();
      draw_blocks(type, first, end, true);
      section.plain_list->end();

      double r2 = 0;
      for (int a = 0; a < 3; ++a) {
        section.centre[a] = (lo[a] + hi[a]) / 2;
        r2 += (section.centre[a] - lo[a]) * (section.centre[a] - lo[a]);
      }
      // The distance from the centre to a corner of the bounds: blocks of a single level that span
      // 8 by 6 cells give half sides of 4 and 3, so 5.
      section.radius = std::sqrt(r2);
      drawn_sections.push_back(sections[i]);
    }
  }
}
