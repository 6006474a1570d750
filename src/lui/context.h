#pragma once
// A named layer of script-built UI: a tree of elements under an invisible
// desktop covering the virtual screen. Scripts change the tree only through
// the insertion queue, which each update carries out first; events from
// SDL are offered to the elements front to back, and a press on a
// draggable element may turn into a drag. Each play mode owns one context.
#include <SDL.h>

#include <lua.hpp>
#include <map>
#include <string>
#include <vector>

#include "lui/element.h"
#include "lui/event.h"
#include "lui/rpos.h"
#include "util/ref.h"

namespace lui {

class context {
 public:
  struct insertion {
    enum { add = 1, del = 2, hang = 3, hang_desktop = 4, control = 5 };
    int type = 0;
    ref<lui::element> element;
    std::string name;
    std::string parent;
    int anchor = 4;
    int flip = 0;
    std::map<std::string, std::string> params;
  };
  struct pending_event {
    ref<lui::element> element;
    std::string name;
  };

  context() = default;
  context(const context&) = delete;
  context& operator=(const context&) = delete;
  // Removes _G[ctx] and the registry entry; the Lua state must still be open.
  virtual ~context();

  // The name must be new and not empty. Creates the desktop and _G[ctx].
  void init(lua_State* state, const std::string& context_name, const rpos& context_size);

  void update(double dt);
  void render();
  // True when the UI consumed the event.
  bool handle_event(const SDL_Event* e);
  bool dispatch_event(const event& e);

  // The first live element of that name in z order; empty when none.
  ref<lui::element> find_element(const std::string& element_name) const;
  // find_element as the tree will be after the queue is carried out.
  ref<lui::element> get_element(const std::string& element_name) const;
  std::string make_auto_name();
  void update_mouse_position();
  // Pushes a new table of the context's properties onto `state`.
  void get_properties(lua_State* state);

  void queue_add(const ref<lui::element>& e);
  // Removes the element's Lua table at once, through `caller` when given.
  void queue_del(const std::string& element_name, lua_State* caller = nullptr);
  void queue_hang(const std::string& parent_name, int anchor, int flip, const std::string& child_name);
  void queue_hang_desktop(int anchor, int flip, const std::string& child_name);
  void queue_control(const std::string& element_name, const std::map<std::string, std::string>& params);

  void process_insertions();
  void process_add(const ref<lui::element>& e);
  void process_del(lui::element* e);
  void process_hang(lui::element* parent, int anchor, int flip, const ref<lui::element>& child);

  lua_State* L = nullptr;
  std::string name;
  rpos size;
  bool drag_armed = false;
  bool drag_flag = false;
  ref<lui::element> drag_element;
  rpos drag_origin;
  rpos drag_anchor;
  ref<lui::element> desktop;
  std::vector<ref<lui::element>> active;
  int auto_counter = 0;
  rpos mousepos;
  std::vector<insertion> insertions;
  std::vector<pending_event> pending_events;

 private:
  void sort_by_z();
  void purge();
};

// Every registered context and its desktop take the new virtual screen size
// (the window was resized).
void resize_contexts(const rpos& context_size);

// The registered context of that name; null after a '*' line.
context* get_context(const std::string& context_name);

// Where the contexts read the mouse: x and y in window pixels relative to
// the viewport's top-left corner. The default asks SDL; the play controller
// or a test may put its own in place (null restores the default).
using mouse_reader = void (*)(int& x, int& y);
void set_mouse_reader(mouse_reader reader);

}  // namespace lui
