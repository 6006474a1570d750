/*
 * Holds the contents of one map in plain lists, loads and saves them in the area's folder, steps
 * them and draws them. Sprites live in a list and in a name index, which have to change together;
 * deletion only flags a sprite, and a clean-up after the update loop drops it from both. A
 * position in the terrain, grid or sprite list also makes its pick name, so dropping an entry
 * renumbers those behind it. Block edits change a grid first and then the block surface, from
 * which solidity is answered. The surfaces exist only after init, so their other users test the
 * handle first.
 */
#include "area.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "folders.h"
#include "places_file.h"
#include "sstate.h"
#include "util/filesys.h"
#include "util/loader.h"
#include "util/log.h"
#include "util/luaobject.h"
#include "util/ofstream_atomic.h"
#include "util/rstate.h"
#include "util/shadowmap.h"
#include "world.h"

// Lifecycle and files.

void area::init(lua_State* L, const std::string& area_name, const vecco<int, 2>& area_size) {
  ctx = L;
  name = area_name;
  size = area_size;
  player_inside = false;
  // Both surfaces are made new at the given size, while the lists of terrains, sprites and the
  // rest are left as they are.
  for (ref<terrasurf>& surface : terrasurfs) {
    surface = ref<terrasurf>(new terrasurf);
    surface->resize(size[0], size[1]);
  }
  blocksurf = ref<::blocksurf>(new ::blocksurf);
  blocksurf->resize(size[0], size[1]);
}

void area::on_open() { load_places(); }

void area::close() {
  log_line('-', "area close: area ``", name, "''");
  terrains.clear();
  blockgrids.clear();
  // Each sprite is closed while the list still holds it, before the handles are let go.
  for (const ref<sprite>& s : sprites) s->close();
  sprites.clear();
  // The index holds handles of its own: left filled, it could go on answering for sprites that are
  // no longer in the list.
  sprite_index.clear();
  for (const ref<trigger>& t : triggers) t->close();
  triggers.clear();
}

void area::reload() {
  // Only the places are read back. Terrains, grids, sprites and triggers are gone after this, and
  // the caller has to add them again.
  close();
  load_places();
}

std::string area::get_dir() const {
  const std::string dir = get_world_prefix() + name;
  // Asking for the path can also create the folder, so callers may open a file under it straight
  // away. Without a loader only the string is made.
  if (loader_instance) loader_instance->guarantee_dir(dir);
  return dir;
}

int area::save() {
  log_line('-', "area save: area ``", name, "''");
  // Rebuilds the terrain surfaces from the terrains and the block surface
  // from the block grids, for the gateway merge that reads them.
  log_line('-', "area save: refreshing physics");
  // The surfaces come first because the gateway searches walk on them: stale ones would put paths
  // over ground that has since changed.
  if (terrasurfs[0]) terrasurfs[0]->refresh(terrains, terrasurf::mode_solid);
  if (terrasurfs[1]) terrasurfs[1]->refresh(terrains, terrasurf::mode_visible);
  if (blocksurf) blocksurf->refresh(blockgrids);
  // Replaces this area's nodes and edges in the world's gateway graph.
  log_line('-', "area save: merging gateways");
  merge_gateways();
  // One "<terrain>.altimap" per terrain.
  log_line('-', "area save: saving terrain altimaps");
  // Each save runs even when the one before it failed, so one unwritable file does not cost the
  // others; the results are combined only at the end.
  const int altimaps = save_altimaps();
  log_line('-', "area save: saving blockgrid stackmaps");
  const int grids = save_stackmaps();
  log_line('-', "area save: saving places");
  const int places_saved = save_places();
  return altimaps == 0 && grids == 0 && places_saved == 0 ? 0 : -1;
}

int area::save_table_version() {
  const std::string folder = get_dir() + "/table_versions/";
  if (loader_instance) loader_instance->guarantee_dir(folder);
  if (!ctx) {
    log_line('*', "area save table version fatal: area ``", name, "'' has no script state");
    return -1;
  }
  // The value is found before the file is opened: nothing is written for an
  // area without its script table.
  lua_State* L = ctx;
  // Up to four values are pushed from here on: the globals, world, the area's table and its data.
  // Every way out below sets the stack back to this height, so the script state is left balanced.
  const int base = lua_gettop(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
  lua_getfield(L, -1, "world");
  if (!lua_istable(L, -1)) {
    lua_settop(L, base);
    log_line('*', "area save table version fatal: the script global world isn't a table");
    return -1;
  }
  lua_getfield(L, -1, name.c_str());
  if (!lua_istable(L, -1)) {
    lua_settop(L, base);
    log_line('*', "area save table version fatal: world[``", name, "''] isn't a table");
    return -1;
  }
  lua_getfield(L, -1, "data");

  // Versions count up from 0 to the first number without a file. With 0.dat, 1.dat and 2.dat
  // present, latest ends at 2 and version is 3; an empty folder gives 0. After a gap, as with
  // 0.dat and 2.dat, the free number 1 is used.
  int latest = -1;
  while (path_exists(folder + std::to_string(latest + 1) + ".dat")) ++latest;
  const int version = latest + 1;
  const std::string path = folder + std::to_string(version) + ".dat";
  ofstream_atomic out(path, std::ios::out | std::ios::binary);
  if (!out) {
    lua_settop(L, base);
    log_line('*', "area save table version fatal: couldn't open ``", path, "''");
    return -1;
  }
  luahelp::fput_lua_object(L, -1, out);
  lua_settop(L, base);
  out.close();
  // Tested after the close, since buffered bytes may reach the file only then.
  if (out.fail()) {
    log_line('*', "area save table version fatal: couldn't write ``", path, "''");
    return -1;
  }
  return version;
}

int area::restore_table() {
  log_line('-', "area restore table: not implemented!");
  return -1;
}

void area::set_neighbour(int direction, const std::string& neighbour) {
  // A direction outside 0 to 5 is ignored without a message.
  if (direction >= 0 && direction < static_cast<int>(neighbours.size())) neighbours[direction] = neighbour;
}

void area::set_world_offset(const vecco<double, 3>& offset) {
  // For example 2.9 becomes 2 and -3.7 becomes -3. NaN is tested for first because truncating it
  // would leave it NaN.
  for (int i = 0; i < 3; ++i) {
    // Adding +0 turns the -0 that truncating -0.5 gives into 0, which is what prints and saves.
    world_offset[i] = std::isnan(offset[i]) ? 0.0 : std::trunc(offset[i]) + 0.0;
  }
}

void area::load_places() {
  // Cleared first, so places added since the last load do not survive a reload. Without a loader
  // the reader gets an empty stream.
  places.clear();
  const std::string path = get_dir() + "/places.dat";
  std::vector<char> bytes;
  if (loader_instance) loader_instance->read(bytes, path);
  std::istringstream in(std::string(bytes.begin(), bytes.end()), std::ios::binary);
  read_places(in, path, places);
}

namespace {

// Replaces the file in one step with what `write` puts in the stream; -1
// after a fatal line "<operation> fatal: ..." when it could not be written.
template <typename Write>
int save_file(const std::string& path, const char* operation, Write&& write) {
  ofstream_atomic out(path, std::ios::out | std::ios::binary);
  if (!out) {
    log_line('*', operation, " fatal: couldn't open ``", path, "''");
    return -1;
  }
  write(out);
  out.close();
  if (out.fail()) {
    log_line('*', operation, " fatal: couldn't write ``", path, "''");
    return -1;
  }
  return 0;
}

}  // namespace

int area::save_places() {
  return save_file(get_dir() + "/places.dat", "area save places",
                   [&](std::ostream& out) { write_places(out, places); });
}

int area::save_altimaps() {
  int result = 0;
  // One failed terrain does not stop the rest, but it makes the whole result -1.
  for (const ref<terrain>& t : terrains)
    if (save_file(get_dir() + "/" + t->name + ".altimap", "area save altimaps",
                  [&](std::ostream& out) { t->save_altimap(out); }) != 0)
      result = -1;
  return result;
}

// Sprites.

void area::add_sprite(const ref<sprite>& s) {
  // The sprite has to name this area as its parent already; transfer_sprite sets the parent before
  // it calls here for that reason.
  if (s->parent != this) {
    log_line('*', "area add sprite fatal: adding ", s->name, ": parent area mismatch");
    return;
  }
  s->deleted = false;
  // A name already taken is reported but does not stop the addition: both sprites stay in the list
  // and are stepped and drawn, while lookups by name give the newer one.
  if (find_sprite(s->name)) log_line('!', "area add sprite fatal: already has a sprite ", s->name);
  sprites.push_back(s);
  sprite_index.insert(s->name, s);
}

void area::del_sprite(const ref<sprite>& s) {
  if (s->parent != this) {
    log_line('*', "area del sprite fatal: deleting ", s->name, ": parent area mismatch");
    return;
  }
  // Closed at once but left in the list, so a mover may delete sprites during the update loop
  // without shifting the positions that loop counts by.
  s->close();
  s->deleted = true;
}

ref<sprite> area::find_sprite(const std::string& sprite_name) const {
  const sprite_hash::entry* found = sprite_index.find(sprite_name);
  // A deleted sprite counts as absent from the moment it is flagged, even though its entry stays
  // until the clean-up.
  if (!found || !found->object || found->object->deleted) return ref<sprite>();
  // A mismatch is only reported; the sprite found is still returned.
  if (sprite_hash::misnamed(*found)) log_line('!', "area find sprite fatal: mis-named sprite");
  return found->value;
}

ref<particle> area::get_sprite_particle(const std::string& sprite_name) const {
  ref<sprite> s = find_sprite(sprite_name);
  return s ? s->particle : ref<particle>();
}

ref<sprite> area::find_sprite_by_pick(int pick_name) const {
  // The reverse of the naming in render: pick name 403 is position 3. Positions count flagged
  // sprites too, as render does, so the two agree until the next clean-up.
  const long index = static_cast<long>(pick_name) - 400;
  if (index < 0 || index >= static_cast<long>(sprites.size())) return ref<sprite>();
  return sprites[static_cast<size_t>(index)];
}

void area::transfer_sprite(const ref<sprite>& s, area* target, const vecco<double, 3>& position) {
  // Without a target the sprite would be dropped from every list, still open.
  if (!target) return;
  // Held here: the lists below may hold the only other handles.
  const ref<sprite> moving = s;
  // Set before the hand-over, because add_sprite refuses a sprite whose parent is another area.
  moving->parent = target;
  if (moving->particle) moving->particle->p = position;
  // Flagged for a moment only, so that the clean-up takes it out of this area's list and index;
  // other flagged sprites go with it. The flag is lifted again before the target gets the sprite.
  moving->deleted = true;
  clean_sprites();
  moving->deleted = false;
  target->add_sprite(moving);
}

void area::clean_sprites() {
  const size_t before = sprites.size();
  // The order of the remaining sprites is kept, but those behind a dropped one move down: with
  // position 1 of three dropped, pick name 402 becomes 401.
  sprites.erase(std::remove_if(sprites.begin(), sprites.end(), [](const ref<sprite>& s) { return s->deleted; }),
                sprites.end());
  // The index holds only sprites of the list: with none of those deleted,
  // none of its entries is.
  if (sprites.size() != before) sprite_index.erase_deleted();
}

// Triggers.

ref<trigger> area::find_trigger(const std::string& trigger_name) const {
  // Among live triggers of one name the first added wins.
  for (const ref<trigger>& t : triggers)
    if (!t->deleted && t->name == trigger_name) return t;
  return ref<trigger>();
}

// Flagged rather than erased, so a loop over the triggers is not disturbed; close() still closes
// it with the others.
void area::del_trigger(const ref<trigger>& t) { t->deleted = true; }

void area::scan_event_triggers(const ref<sprite>& s, std::set<std::string>& events) const {
  // The set is added to, not emptied first, and two triggers with the same event type give one
  // entry.
  for (const ref<trigger>& t : triggers)
    if (!t->deleted && t->check(*s)) events.insert(t->event_type);
}

// Places.

ref<place> area::find_place(const std::string& place_name) const {
  for (const ref<place>& p : places)
    if (p->name == place_name) return p;
  return ref<place>();
}

void area::del_place(const ref<place>& p) {
  // Matched by handle and not by name, so another place of the same name stays. Places have no
  // deleted flag: the entry goes at once, and the loop has to end there because the erase
  // invalidates its iterator.
  for (auto it = places.begin(); it != places.end(); ++it)
    if (*it == p) {
      places.erase(it);
      return;
    }
  // The handle may be empty here, so the name is read only when there is a place.
  log_line('*', "area del place warning: couldnt' find place ", static_cast<const void*>(p.get()), ", ",
           p ? p->name : std::string());
}

ref<place> area::detect_place(const vecco<double, 3>& position) const {
  // Where places overlap, the one added first wins.
  for (const ref<place>& p : places)
    if (p->contains(position)) return p;
  return ref<place>();
}

// Simulations.

ref<simulation> area::find_simulation(const std::string& simulation_name) const {
  for (const ref<simulation>& s : simulations)
    if (!s->finished && s->name == simulation_name) return s;
  return ref<simulation>();
}

// Update and render.

void area::update(sstate* listener, double dt) {
  // By index, and each sprite held while it steps: a mover may add to the list.
  for (size_t i = 0; i < sprites.size(); ++i) {
    // The size is read anew each round, so a sprite added by a mover is stepped in this same
    // update.
    const ref<sprite> s = sprites[i];
    if (!s->deleted) s->update(listener, dt);
  }
  // Dropping waits until every sprite has stepped. The player check comes last, so it sees this
  // step's position and the updated grids.
  clean_sprites();
  update_simulations(dt);
  for (const ref<terrain>& t : terrains) t->update(dt);
  for (const ref<blockgrid>& g : blockgrids) g->update(dt);
  update_player_inside();
}

void area::update_simulations(double dt) {
  for (size_t i = 0; i < simulations.size();) {
    // A simulation that finishes during its own step stays in the list until the next update.
    // After an erase the index stands still, because the next simulation has moved into that
    // position; advancing would skip its step.
    if (simulations[i]->finished) {
      simulations.erase(simulations.begin() + static_cast<long>(i));
      continue;
    }
    const ref<simulation> s = simulations[i];
    s->update(dt);
    ++i;
  }
}

void area::update_player_inside() {
  player_inside = false;
  // The starting value for the maximum below: with grids cut away at 3 and 6 the result is 6. It
  // stays at -50 when no grid has the player inside, so it means something only while
  // player_inside is set.
  inside_altitude = -50.0;
  const ref<sprite> player = find_sprite("player");
  if (!player || !player->particle) return;
  // Every grid is asked, also after one has found the player inside.
  for (const ref<blockgrid>& g : blockgrids) {
    if (!g->update_cutaway(player->particle->p)) continue;
    player_inside = true;
    inside_altitude = std::max(inside_altitude, g->get_cutaway_altitude());
  }
}

bool area::get_player_inside() {
  // Worked out anew instead of returning the last update's answer, so the call also rewrites
  // inside_altitude and the cut-away state of the grids.
  update_player_inside();
  return player_inside;
}

namespace {

void load_pick_name(rstate* rs, int pick_name) {
  // OpenGL heeds this name only in selection mode; the copy in rs lets drawing code read it in any
  // mode.
  glLoadName(static_cast<GLuint>(pick_name));
  rs->pick_name = pick_name;
}

bool drawn_in_pass(const sprite& s, int pass) {
  // A sprite of layer 1 is drawn in passes 3 and 8, one of layer 0 in 1, 3 and 10, and also in 12
  // when it is pickable. Any other layer shows in pass 3 alone.
  switch (pass) {
    case 1:
    case 10:
      return s.layer == 0;
    case 3:
      return true;
    case 8:
      return s.layer == 1;
    case 12:
      return s.pickable != 0 && s.layer == 0;
    default:
      return false;
  }
}

}  // namespace

void area::render(rstate* rs, int pass) {
  // A spotlight replaces the whole scene in these two passes: no terrain or grid is drawn, and
  // layer and pickable are not asked. Other passes draw as usual. Names still follow the list
  // position, so picks resolve the same way.
  if (!spotlight.empty() && (pass == 1 || pass == 12)) {
    for (size_t i = 0; i < sprites.size(); ++i) {
      load_pick_name(rs, 400 + static_cast<int>(i));
      const ref<sprite> s = sprites[i];
      if (!s->deleted && spotlight.count(s->name)) s->render(rs);
    }
    return;
  }
  // Every pass: each terrain decides what it draws there.
  for (size_t i = 0; i < terrains.size(); ++i) {
    // Terrains count from 100, grids from 200 and sprites from 400, so the ranges stay apart while
    // there are at most 100 terrains and 200 grids.
    load_pick_name(rs, 100 + static_cast<int>(i));
    terrains[i]->render(rs, pass);
  }
  if (pass == 1 || pass == 10 || pass == 12)
    for (size_t j = 0; j < blockgrids.size(); ++j) {
      load_pick_name(rs, 200 + static_cast<int>(j));
      blockgrids[j]->render(rs);
    }
  // Other passes end here, before the texture units are touched.
  if (pass != 1 && pass != 3 && pass != 8 && pass != 10 && pass != 12) return;

  // Sprites draw without the shadow texture.
  ::shadowmap* shadows = shadows_enabled_flag && pass != 12 && cur_world ? cur_world->shadowmap.get() : nullptr;
  if (shadows) {
    shadows->end_shadowed();
    rs->disable_second_unit();
  }
  for (size_t i = 0; i < sprites.size(); ++i) {
    load_pick_name(rs, 400 + static_cast<int>(i));
    const ref<sprite> s = sprites[i];
    if (!s->deleted && drawn_in_pass(*s, pass)) s->render(rs);
  }
  // Undoes the switch above in reverse order. A return added between the two would leave the
  // second unit off for whatever is drawn next.
  if (shadows) {
    rs->enable_second_unit();
    shadows->begin_shadowed();
  }
}

// Block grids.

void area::add_blockgrid(const ref<blockgrid>& grid) {
  blockgrids.push_back(grid);
  const std::string path = get_dir() + "/" + grid->name + ".stackmap";
  // A missing or unreadable file is no error: the grid then keeps the blocks it came with.
  if (loader_instance && loader_instance->exists(path)) {
    std::vector<char> bytes;
    if (loader_instance->read(bytes, path) == 0) {
      std::istringstream in(std::string(bytes.begin(), bytes.end()), std::ios::binary);
      grid->load_stackmap(in);
    }
  }
  // A new grid can touch any tile, so the whole surface is rebuilt; a block push or pop refreshes
  // just its own tile.
  if (blocksurf) blocksurf->refresh(blockgrids);
}

ref<blockgrid> area::find_blockgrid(const std::string& grid_name) const {
  for (const ref<blockgrid>& g : blockgrids)
    if (g->name == grid_name) return g;
  return ref<blockgrid>();
}

namespace {

// The grid, or empty after "area <operation> fatal: couldn't find grid ``<name>''".
ref<blockgrid> named_grid(const area& a, const char* operation, const std::string& grid_name) {
  ref<blockgrid> g = a.find_blockgrid(grid_name);
  if (!g) log_line('*', "area ", operation, " fatal: couldn't find grid ``", grid_name, "''");
  return g;
}

}  // namespace

void area::push_block(const std::string& grid_name, int x, int y, const std::string& block_name) {
  const ref<blockgrid> g = named_grid(*this, "push block", grid_name);
  if (!g) return;
  g->push_block(x, y, block_name);
  // Recomputed from all the grids, since others may have blocks on the same tile. Without this,
  // is_solid would go on answering from before the edit.
  if (blocksurf) blocksurf->refresh_point(blockgrids, x, y);
}

void area::pop_block(const std::string& grid_name, int x, int y) {
  const ref<blockgrid> g = named_grid(*this, "pop block", grid_name);
  if (!g) return;
  g->pop_block(x, y);
  if (blocksurf) blocksurf->refresh_point(blockgrids, x, y);
}

void area::copy_block(const std::string& grid_name, int x1, int y1, int x2, int y2) {
  const ref<blockgrid> g = named_grid(*this, "copy block", grid_name);
  if (!g) return;
  g->copy_block(x1, y1, x2, y2);
  if (blocksurf) blocksurf->refresh_point(blockgrids, x2, y2);
}

void area::get_stack(const std::string& grid_name, int x, int y, std::vector<std::string>& names) {
  const ref<blockgrid> g = named_grid(*this, "get stack", grid_name);
  // With no such grid, names is left as the caller passed it.
  if (g) g->get_stack(x, y, names);
}

void area::set_stack(const std::string& grid_name, int x, int y, const std::vector<std::string>& type_names) {
  const ref<blockgrid> g = named_grid(*this, "set stack", grid_name);
  if (g) g->set_stack(x, y, type_names);
}

void area::fill_blocks(const std::string& grid_name, int x1, int y1, int x2, int y2) {
  const ref<blockgrid> g = named_grid(*this, "fill blocks", grid_name);
  if (!g) return;
  g->fill_blocks(x1, y1, x2, y2);
  if (blocksurf) blocksurf->refresh_point(blockgrids, x2, y2);
}

void area::get_fill_set(const std::string& grid_name, int x, int y, std::set<std::pair<int, int>>& tiles) {
  const ref<blockgrid> g = named_grid(*this, "get fill set", grid_name);
  if (g) g->get_fill_set(x, y, tiles);
}

// False before init has made the surface.
bool area::is_solid(int x, int y, double z) const { return blocksurf && blocksurf->is_solid(x, y, z); }

int area::save_stackmaps() {
  int result = 0;
  // Writes the files that add_blockgrid reads back by grid name, so grids need distinct names: two
  // of one name share a path and the later one's blocks remain.
  for (const ref<blockgrid>& g : blockgrids)
    if (save_file(get_dir() + "/" + g->name + ".stackmap", "area save stackmaps",
                  [&](std::ostream& out) { g->save_stackmap(out); }) != 0)
      result = -1;
  return result;
}
