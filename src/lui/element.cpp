/*
 * Implements what the kinds of element share: placing children, tracking the mouse and calling
 * script handlers. bind ties an element to its context and Lua table; from then on fire_event
 * looks the table up by context and element name on each call, so a handler replaced by a script
 * takes effect at once. Positions flow down the tree from layout_children, and update_mouseover
 * compares them with the mouse to set the flag that update turns into an enter event.
 */
#include "lui/element.h"

#include <algorithm>

#include "game.h"
#include "lui/context.h"
#include "lui/ui_table.h"
#include "util/log.h"
#include "util/luahelp.h"

namespace lui {

namespace {

// Replaces the table on top with its raw field `key`, or with nil when the
// top is not a table: scripts may have replaced any level of the path, and
// metamethods of the globals (strict-mode guards) must not run here.
void descend(lua_State* L, const std::string& key) {
  if (lua_istable(L, -1)) {
    lua_pushlstring(L, key.data(), key.size());
    lua_rawget(L, -2);
  } else {
    lua_pushnil(L);
  }
}

}  // namespace

void element::update(double) {
  purge_deleted_children();
  if (mouseover && !was_mouseover) {
    event enter;
    enter.type = event::mouse_enter;
    handle_event(enter);
  }
  was_mouseover = mouseover;
}

// Reads the context straight away, so it must not be null. Binding does not make the element live;
// it still has to be queued with queue_add.
void element::bind(context* c, const std::string& element_name, const rpos& element_size, lua_State* caller) {
  ctx = c;
  L = c->L;
  context_name = c->name;
  name = element_name.empty() ? c->make_auto_name() : element_name;
  size = element_size;
  if (caller || L) make_element_table(caller ? caller : L, context_name, name);
}

// Three values are pushed whether or not the lookup succeeds, so pop_lua_table fits both outcomes.
// The fourth slot leaves room for a field read from the table.
bool element::push_lua_table() {
  lua_checkstack(L, 4);
  lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
  descend(L, context_name);
  descend(L, name);
  return lua_istable(L, -1);
}

void element::pop_lua_table() { lua_pop(L, 3); }

void element::fire_event(const std::string& event_name) { call_handler(event_name, nullptr); }

void element::fire_event_with_arg(const std::string& event_name, const std::string& arg) {
  call_handler(event_name, &arg);
}

void element::call_handler(const std::string& event_name, const std::string* arg) {
  if (!L) return;
  const int top = lua_gettop(L);
  if (push_lua_table()) {
    descend(L, event_name);
    if (lua_type(L, -1) == LUA_TFUNCTION) {
      int nargs = 0;
      if (arg) {
        lua_pushlstring(L, arg->data(), arg->size());
        nargs = 1;
      }
      if (lua_pcall(L, nargs, 0, 0) != LUA_OK) {
        std::string error = game::pop_error_text(L);
        log_line('!', "lui element fire event warning: error calling handler ", context_name, ".", name, ".",
                 event_name, " (has ", nargs, " params)");
        log_line('!', "--- ", error);
      }
    }
  }
  // Clears the three levels and whatever the lookup or call left, on every path.
  lua_settop(L, top);
}

rpos element::get_mouse_position() const { return ctx ? ctx->mousepos : rpos{}; }

// Of two elements that meet at x 30, neither is hit by a point at exactly 30.
void element::update_mouseover(const rpos& point) {
  mouseover =
      position.x < point.x && point.x < position.x + size.x && position.y < point.y && point.y < position.y + size.y;
}

// Reaches the elements hanging below at this moment; one hung later keeps its own flag.
void element::set_inactive(bool flag) {
  // The tree is walked with a stack of its own: scripts decide its depth.
  std::vector<element*> pending{this};
  while (!pending.empty()) {
    element* e = pending.back();
    pending.pop_back();
    e->inactive = flag;
    for (auto& row : e->children)
      for (auto& list : row)
        for (auto& child : list) pending.push_back(child.get());
  }
}

void element::layout_children() {
  std::vector<element*> pending{this};
  while (!pending.empty()) {
    element* p = pending.back();
    pending.pop_back();
    for (int a = 0; a < anchor_count; ++a) {
      // Anchors run row by row from the top left: 0 is the top-left corner, 4 the centre, and 5
      // gives cx 2 and cy 1, the middle of the right edge.
      const int cx = a % 3, cy = a / 3;
      for (int f = 0; f < flip_count; ++f) {
        for (auto& child : p->children[a][f]) {
          element& c = *child;
          // Flip 0 keeps the child inside the parent, 1 puts it beyond the side edge, 3 beyond the
          // top or bottom edge and 2 beyond both. For a parent at x 100, 200 wide, and a child 50
          // wide at a right anchor, flip 0 gives x 250 and flip 1 gives 300. Centred axes ignore
          // the flip.
          double x = p->position.x + cx * p->size.x / 2;
          if (cx == 1)
            x -= c.size.x / 2;
          else if ((cx == 2 && (f == 0 || f == 3)) || (cx == 0 && (f == 1 || f == 2)))
            x -= c.size.x;
          double y = p->position.y + cy * p->size.y / 2;
          if (cy == 1)
            y -= c.size.y / 2;
          else if ((cy == 2 && (f == 0 || f == 1)) || (cy == 0 && (f == 2 || f == 3)))
            y -= c.size.y;
          // A larger z_offset lowers z and so brings the child further forward: under a parent at
          // z 0, a z_offset of 0.5 gives -1.5.
          c.position = {x + c.offset.x, y + c.offset.y, p->position.z + c.offset.z - (1 + c.z_offset)};
          // A child's place depends only on its parent's, so the order of
          // the levels does not change the result.
          pending.push_back(&c);
        }
      }
    }
  }
}

void element::purge_deleted_children() {
  for (auto& row : children)
    for (auto& list : row)
      list.erase(std::remove_if(list.begin(), list.end(), [](const ref<element>& e) { return e->deleted; }),
                 list.end());
}

void element::get_properties(lua_State* state) {
  lua_State* L = state;
  lua_newtable(L);
  luahelp::table_set_string(L, "name", name);
  luahelp::table_set_number(L, "w", size.x);
  luahelp::table_set_number(L, "h", size.y);
  luahelp::table_set_number(L, "x", position.x);
  luahelp::table_set_number(L, "y", position.y);
  luahelp::table_set_bool(L, "mouseover", mouseover);
  luahelp::table_set_bool(L, "draggable", draggable);
}

// Climbs from e through the parent pointers, so the cost is the depth of e, not the size of this
// subtree.
bool element::is_ancestor_of(const element* e) const {
  for (; e; e = e->parent)
    if (e == this) return true;
  return false;
}

// Drops the list's reference and leaves child->parent alone: the caller must hold a reference of
// its own to go on using the child, and must set the new parent.
void element::remove_child(const element* child) {
  for (auto& row : children)
    for (auto& list : row)
      list.erase(std::remove_if(list.begin(), list.end(), [child](const ref<element>& e) { return e.get() == child; }),
                 list.end());
}

}  // namespace lui
