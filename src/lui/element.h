#pragma once
// A node of a UI context's element tree: a rectangle in UI units placed by
// its parent's layout, with children hung at nine anchors and four flips.
// Kinds override the five virtual operations. Scripts reach an element
// through its Lua table _G[ctx][elem], which holds its closures and the
// event handlers the scripts store in it.
#include <lua.hpp>
#include <map>
#include <string>
#include <vector>

#include "lui/event.h"
#include "lui/rpos.h"
#include "util/ref.h"

namespace lui {

class context;

class element {
 public:
  static constexpr int anchor_count = 9;
  static constexpr int flip_count = 4;

  element() = default;
  element(const element&) = delete;
  element& operator=(const element&) = delete;
  virtual ~element() = default;

  // Reads the kind's keys from the definition table on top of the stack.
  virtual void lua_init(lua_State*) {}
  // Purges deleted children, then hands the element a mouse-enter event
  // when its mouseover has just risen.
  virtual void update(double dt);
  // True when the element consumed the event.
  virtual bool handle_event(const event&) { return false; }
  virtual void render() {}
  virtual void control(const std::map<std::string, std::string>&) {}

  // Takes the context, its state, the name (empty: an "AUTO" name) and the
  // size, and gives the element a new Lua table with its closures. The
  // table is made through `caller` (the running thread) when one is given.
  void bind(context* c, const std::string& element_name, const rpos& element_size, lua_State* caller = nullptr);

  // Calls the function stored under the event's name in the element's Lua
  // table, protected; anything else there is ignored. The stack stays as it was.
  void fire_event(const std::string& event_name);
  void fire_event_with_arg(const std::string& event_name, const std::string& arg);

  // Pushes the globals, the context's table and the element's table (a nil
  // for each level that is missing or not a table); true when the element's
  // table is there on top. pop_lua_table pops the three.
  bool push_lua_table();
  void pop_lua_table();

  rpos get_mouse_position() const;
  // Strictly inside: a point on the edge is not over the element.
  void update_mouseover(const rpos& point);
  void set_inactive(bool flag);
  // Places every child by its anchor and flip, then the child's own children.
  void layout_children();
  void purge_deleted_children();
  // Pushes a new table of the element's properties onto `state`.
  void get_properties(lua_State* state);

  // True when `e` is this element or hangs below it.
  bool is_ancestor_of(const element* e) const;
  // Takes the child out of every list of this element.
  void remove_child(const element* child);

  lua_State* L = nullptr;
  std::string name;
  rpos size;
  rpos position;
  rpos offset;
  double z_offset = 0;
  bool mouseover = false;
  bool draggable = false;
  bool inactive = false;
  context* ctx = nullptr;
  bool deleted = false;
  std::vector<ref<element>> children[anchor_count][flip_count];
  element* parent = nullptr;
  bool was_mouseover = false;
  // The context's name, kept so that the element's table is found even
  // after a deletion cleared the context.
  std::string context_name;

 private:
  void call_handler(const std::string& event_name, const std::string* arg);
};

// The factory: "type" of the definition table selects the kind. Builds the
// kind named by the definition table on top of the stack, binds it and runs
// its lua_init, then applies "z_offset" and "draggable"; empty after a '*'
// line. The element joins the context only through the context's insertion
// queue.
ref<element> generate_element(context* c, const std::string& element_name, const rpos& element_size, lua_State* L);

}  // namespace lui
