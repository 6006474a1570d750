/*
 * Runs a UI layer from a flat list, active, and a tree of elements under the desktop. Requests to
 * change the tree wait in insertions and handler calls for drags wait in pending_events; update
 * fires the events, applies the insertions, sorts and purges the list, lays out the tree and then
 * updates each element. Render walks active from the front of the list and dispatch_event from its
 * end, so the element drawn last is asked first. Contexts are found by name through a map of plain
 * pointers, which init fills and the destructor clears.
 */
#include "lui/context.h"

#include <GL/glew.h>
#include <GL/glu.h>

#include <algorithm>
#include <cassert>

#include "lui/quad_batch.h"
#include "lui/ui_table.h"
#include "screen.h"
#include "util/log.h"
#include "util/luahelp.h"

namespace lui {

namespace {

// Never destroyed: play modes may still close their contexts during exit.
std::map<std::string, context*>& contexts = *new std::map<std::string, context*>;

void sdl_mouse_reader(int& x, int& y) {
  SDL_GetMouseState(&x, &y);
  window_to_view(x, y);
}

mouse_reader current_mouse_reader = sdl_mouse_reader;

// In UI units, since mousepos is already divided by ui_scale. The test is strict, so a press that
// moves exactly 5 is not yet a drag.
constexpr double drag_threshold = 5;

}  // namespace

void set_mouse_reader(mouse_reader reader) { current_mouse_reader = reader ? reader : sdl_mouse_reader; }

void resize_contexts(const rpos& context_size) {
  for (auto& named : contexts) {
    context* c = named.second;
    c->size = context_size;
    // The desktop lays its children out again on the next update.
    if (c->desktop) c->desktop->size = context_size;
  }
}

context* get_context(const std::string& context_name) {
  auto found = contexts.find(context_name);
  if (found == contexts.end()) {
    log_line('*', "get context fatal: couldn't find context ", context_name);
    return nullptr;
  }
  return found->second;
}

void context::init(lua_State* state, const std::string& context_name, const rpos& context_size) {
  // The names are fixed by the play modes: a clash is a programming error.
  assert(context_name.length());
  assert(contexts.find(context_name) == contexts.end());
  L = state;
  name = context_name;
  size = context_size;
  // The desktop is filled in by hand and not put into active, so it is not rendered, offered
  // events or found by name; queue_hang_desktop is the way to hang something on it.
  desktop = ref<lui::element>(new lui::element);
  desktop->L = L;
  desktop->name = name;
  desktop->context_name = name;
  desktop->size = size;
  desktop->ctx = this;
  make_context_table(L, name);
  // The map does not own the context: the object must stay at this address until its destructor
  // takes the entry out.
  contexts[name] = this;
}

context::~context() {
  if (!desktop) return;  // never initialised
  // Fetching the globals from the registry and setting the field raw keeps metamethods on the
  // globals table from running during teardown.
  lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
  lua_pushlstring(L, name.data(), name.size());
  lua_pushnil(L);
  lua_rawset(L, -3);
  lua_pop(L, 1);
  contexts.erase(name);
  pending_events.clear();
  insertions.clear();
  active.clear();
  desktop.release();
  drag_element.release();
}

void context::update(double dt) {
  if (!desktop) return;
  std::vector<pending_event> events;
  // Swapped out first, so an event queued by a handler goes to the next update instead of growing
  // the vector being walked. Insertions queued by these handlers are still carried out below, in
  // this same update.
  events.swap(pending_events);
  for (pending_event& p : events)
    if (p.element) p.element->fire_event(p.name);
  events.clear();

  // Insertions append to active and mark deletions, so sorting and purging must follow them.
  // Hanging lays out the parent at once, which gives new children their depth before the sort.
  process_insertions();
  sort_by_z();
  purge();

  desktop->layout_children();
  // Must come after the desktop's layout, which would put a hung element back in its place. With
  // drag_anchor x 100, drag_origin x 110 and the mouse at x 130, the element goes to x 120 and its
  // children follow.
  if (drag_flag && drag_element) {
    drag_element->position = drag_anchor + mousepos - drag_origin;
    drag_element->layout_children();
  }

  update_mouse_position();
  for (size_t i = 0; i < active.size(); ++i) {
    // A reference of its own keeps the element alive through its update, even if active changes
    // meanwhile.
    ref<lui::element> e = active[i];
    e->update_mouseover(mousepos);
    e->update(dt);
  }
}

// Greatest z first. Layout puts a child with no offsets one below its parent's z, so it comes
// later in the list, is drawn over the parent and gets events before it.
void context::sort_by_z() {
  // Stable, so that elements at one depth keep the order they were added in.
  std::stable_sort(active.begin(), active.end(), [](const ref<lui::element>& a, const ref<lui::element>& b) {
    return a->position.z > b->position.z;
  });
}

// Clears active and the desktop's own child lists; lists deeper in the tree are purged by each
// parent's element::update.
void context::purge() {
  active.erase(std::remove_if(active.begin(), active.end(), [](const ref<lui::element>& e) { return e->deleted; }),
               active.end());
  desktop->purge_deleted_children();
}

void context::render() {
  if (!desktop) return;
  update_mouse_position();
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // Top and bottom are swapped so that y grows downward from the top-left corner, as in the layout
  // and the mouse position.
  gluOrtho2D(0, desktop->size.x, desktop->size.y, 0);
  glMatrixMode(GL_MODELVIEW);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  {
    // The block ends the scope object's life while the UI projection is still set and depth
    // testing and lighting are still off.
    quad_batch::scope batching;
    for (const ref<lui::element>& e : active)
      if (!e->deleted) e->render();
  }
  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}

bool context::handle_event(const SDL_Event* e) {
  if (!e) return false;
  event ui_event;
  ui_event.from_sdl(*e);
  return dispatch_event(ui_event);
}

// A drag passes through two states: a press on a draggable element sets drag_armed, and moving
// past the threshold turns that into drag_flag. Both states rely on drag_element being set, which
// happens together with arming.
bool context::dispatch_event(const event& e) {
  if (e.type == event::mouse_motion) {
    // Hover flags and mousepos are brought up to date before anything else, so the drag test and
    // the handlers below see the new position. Inactive elements keep their old hover flag here.
    const rpos p = rpos{e.x, e.y, e.z} / ui_scale;
    for (size_t i = active.size(); i-- > 0;)
      if (!active[i]->inactive) active[i]->update_mouseover(p);
    mousepos = p;
  }

  if (drag_armed) {
    if (drag_element->deleted) {
      drag_armed = false;
    } else if (e.type == event::mouse_motion) {
      if ((drag_origin - mousepos).length() > drag_threshold) {
        drag_armed = false;
        drag_flag = true;
        pending_events.push_back({drag_element, "drag"});
        return false;
      }
    } else if (e.type == event::mouse_up) {
      // Only disarms; the release still goes on to the elements below, so a press without a drag
      // can act as a click.
      drag_armed = false;
    }
  } else if (drag_flag) {
    if (drag_element->deleted) {
      drag_flag = false;
      return false;
    }
    // During a drag the elements are offered no events: everything but the release is reported as
    // not consumed.
    if (e.type != event::mouse_up) return false;
    // The handler runs in the next update, whereas the element goes back to drag_anchor right
    // here. A script that wants it elsewhere has to move it itself.
    pending_events.push_back({drag_element, "drop"});
    drag_flag = false;
    drag_element->position = drag_anchor;
    drag_element->layout_children();
    return true;
  }

  for (size_t i = active.size(); i-- > 0;) {
    ref<lui::element> el = active[i];
    if (el->inactive) continue;
    // Consuming a press ends the loop before the draggable test, so an element that consumes it
    // does not start a drag with it.
    if (el->handle_event(e)) return true;
    // The loop goes on, so the back-most draggable element under the mouse wins.
    if (e.type == event::mouse_down && el->draggable && el->mouseover) {
      drag_armed = true;
      drag_element = el;
      drag_origin = mousepos;
      drag_anchor = el->position;
    }
  }
  return false;
}

// Searches active as it stands, including elements appended earlier in the same queue run, so a
// hang can follow its add in one batch.
ref<lui::element> context::find_element(const std::string& element_name) const {
  for (const ref<lui::element>& e : active)
    if (!e->deleted && e->name == element_name) return e;
  return ref<lui::element>();
}

// Replays the queued adds and deletes over the present state, the last one deciding: after add,
// del and add of one name, the second added element is returned.
ref<lui::element> context::get_element(const std::string& element_name) const {
  ref<lui::element> result = find_element(element_name);
  for (const insertion& i : insertions) {
    if (i.type == insertion::add && i.element && i.element->name == element_name)
      result = i.element;
    else if (i.type == insertion::del && i.name == element_name)
      result = ref<lui::element>();
  }
  return result;
}

// The first name is AUTO0. The counter belongs to the context and does not go back when elements
// are deleted.
std::string context::make_auto_name() { return "AUTO" + std::to_string(auto_counter++); }

void context::update_mouse_position() {
  int x = 0, y = 0;
  current_mouse_reader(x, y);
  mousepos = rpos{static_cast<double>(x), static_cast<double>(y), 0} / ui_scale;
}

void context::get_properties(lua_State* state) {
  lua_State* L = state;
  lua_newtable(L);
  luahelp::table_set_string(L, "name", name);
  luahelp::table_set_number(L, "w", size.x);
  luahelp::table_set_number(L, "h", size.y);
  luahelp::table_set_bool(L, "drag_flag", drag_flag);
  if (drag_flag && drag_element) {
    luahelp::table_set_string(L, "drag_element", drag_element->name);
    luahelp::table_set_vec3(L, "drag_origin", {{drag_origin.x, drag_origin.y, drag_origin.z}});
    luahelp::table_set_vec3(L, "drag_anchor", {{drag_anchor.x, drag_anchor.y, drag_anchor.z}});
    // Measured from the element's position, which moves during update, so it can trail mousepos
    // between updates.
    const rpos moved = drag_element->position - drag_anchor;
    luahelp::table_set_vec3(L, "drag_offset", {{moved.x, moved.y, moved.z}});
  }
  luahelp::table_set_vec3(L, "mousepos", {{mousepos.x, mousepos.y, mousepos.z}});
}

void context::queue_add(const ref<lui::element>& e) {
  if (!e) {
    log_line('*', "context add element fatal: tried to add null element");
    return;
  }
  // This also turns away a deleted element, whose ctx process_del has cleared, until it is bound
  // again.
  if (e->ctx != this) {
    log_line('*', "context add element fatal: adding ", e->name, ": parent context mismatch");
    return;
  }
  insertion i;
  i.type = insertion::add;
  i.element = e;
  insertions.push_back(std::move(i));
}

void context::queue_del(const std::string& element_name, lua_State* caller) {
  insertion i;
  i.type = insertion::del;
  i.name = element_name;
  insertions.push_back(std::move(i));
  // The handlers and closures go at once, before the deletion is carried out.
  remove_element_table(caller ? caller : L, name, element_name);
}

// Stores names, not elements: both are looked up when the queue is carried out, so they may still
// be waiting to be added.
void context::queue_hang(const std::string& parent_name, int anchor, int flip, const std::string& child_name) {
  insertion i;
  i.type = insertion::hang;
  i.name = child_name;
  i.parent = parent_name;
  i.anchor = anchor;
  i.flip = flip;
  insertions.push_back(std::move(i));
}

void context::queue_hang_desktop(int anchor, int flip, const std::string& child_name) {
  insertion i;
  i.type = insertion::hang_desktop;
  i.name = child_name;
  i.anchor = anchor;
  i.flip = flip;
  insertions.push_back(std::move(i));
}

void context::queue_control(const std::string& element_name, const std::map<std::string, std::string>& params) {
  insertion i;
  i.type = insertion::control;
  i.name = element_name;
  i.params = params;
  insertions.push_back(std::move(i));
}

void context::process_insertions() {
  // Processing runs no script code, so nothing is queued meanwhile; the
  // swap only keeps the records apart from any that a later call adds.
  std::vector<insertion> queue;
  queue.swap(insertions);
  for (insertion& i : queue) {
    ref<lui::element> found;
    // An add carries its element and no name, so it skips the lookup. A del or control for an
    // unknown name is dropped silently; deleting twice in one batch is thus harmless, since the
    // first del already hides the element from find_element.
    if (!i.name.empty()) {
      found = find_element(i.name);
      if (!found) {
        if (i.type != insertion::del && i.type != insertion::control)
          log_line('!', "context process insertions fatal: unknown element ``", i.name, "'', insertion ", i.type);
        continue;
      }
    }
    ref<lui::element> parent;
    // Only queue_hang fills this in; a hang on the desktop leaves it empty and takes the desktop
    // below.
    if (!i.parent.empty()) {
      parent = find_element(i.parent);
      if (!parent) {
        log_line('!', "context process insertions fatal: unknown parent element ``", i.parent, "''");
        continue;
      }
    }
    switch (i.type) {
      case insertion::add:
        process_add(i.element);
        break;
      case insertion::del:
        process_del(found.get());
        break;
      case insertion::hang:
        process_hang(parent.get(), i.anchor, i.flip, found);
        break;
      case insertion::hang_desktop:
        process_hang(desktop.get(), i.anchor, i.flip, found);
        break;
      case insertion::control:
        if (found) found->control(i.params);
        break;
      default:
        break;
    }
  }
}

// Makes the element live but gives it no parent; that takes a hang record. It stands at the end of
// active until the sort.
void context::process_add(const ref<lui::element>& e) {
  if (!e) {
    log_line('*', "process add element fatal: trying to add the null element");
    return;
  }
  e->deleted = false;
  e->update_mouseover(mousepos);
  active.push_back(e);
}

// Marks the element and everything below it without removing anything. The child lists keep their
// references until a purge, so the plain pointers on the stack stay valid during the walk.
void context::process_del(lui::element* e) {
  if (!e) {
    log_line('*', "process del element fatal: trying to delete the null element");
    return;
  }
  // The subtree is walked with a stack of its own: scripts decide its depth.
  std::vector<lui::element*> pending{e};
  while (!pending.empty()) {
    lui::element* d = pending.back();
    pending.pop_back();
    if (d->deleted) continue;
    if (d->ctx != this) {
      log_line('*', "context del element fatal: deleting ", d->name, ": parent context mismatch");
      continue;
    }
    d->deleted = true;
    for (int a = lui::element::anchor_count; a-- > 0;)
      for (int f = lui::element::flip_count; f-- > 0;)
        for (size_t c = d->children[a][f].size(); c-- > 0;) pending.push_back(d->children[a][f][c].get());
    // With ctx cleared, the element can no longer be added or hung, and get_mouse_position returns
    // a default position.
    d->ctx = nullptr;
  }
}

void context::process_hang(lui::element* parent, int anchor, int flip, const ref<lui::element>& child) {
  if (!child) {
    log_line('*', "process hang fatal: trying to hang the null element");
    return;
  }
  if (!parent) {
    log_line('*', "process hang fatal: trying to hang something on the null element");
    return;
  }
  if (anchor < 0 || anchor >= lui::element::anchor_count || flip < 0 || flip >= lui::element::flip_count) {
    log_line('*', "process hang fatal: ", child->name, " onto ", parent->name, ": anchor ", anchor, " or flip ", flip,
             " out of range");
    return;
  }
  if (parent->ctx != this) {
    log_line('*', "context hang fatal: ", child->name, " onto ", parent->name, ": parent context mismatch");
    return;
  }
  if (child->ctx != parent->ctx) {
    log_line('*', "context hang fatal: ", child->name, " onto ", parent->name, ": child context mismatch");
    return;
  }
  // Covers hanging an element on itself too. A loop in the tree would keep layout_children and the
  // walk up the parents from ever ending.
  if (child->is_ancestor_of(parent)) {
    log_line('*', "context hang fatal: ", child->name, " onto ", parent->name, ": would hang an element below itself");
    return;
  }
  // An element hangs in one place: a new hang moves it, so hanging it again
  // every frame does not pile up copies in its parent's lists.
  if (child->parent) child->parent->remove_child(child.get());
  // The parent's list holds the reference while child->parent is a plain pointer. A child hung
  // again goes to the end of its new list.
  parent->children[anchor][flip].push_back(child);
  child->parent = parent;
  parent->layout_children();
}

}  // namespace lui
