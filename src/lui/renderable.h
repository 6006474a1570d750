#pragma once
// A drawable piece of a UI element (a button's look, an icon's picture),
// drawn inside its owner element's rectangle in the UI's 2D projection.
// Built from a Lua table whose "type" selects the kind.
#include <lua.hpp>
#include <map>
#include <string>

#include "lui/rpos.h"
#include "util/ref.h"

namespace lui {

class element;

class renderable {
 public:
  renderable() = default;
  renderable(const renderable&) = delete;
  renderable& operator=(const renderable&) = delete;
  virtual ~renderable() = default;

  // Reads the kind's keys from the table on top of the stack, leaving the stack as it was.
  virtual void lua_init(lua_State*) {}
  virtual void control(const std::map<std::string, std::string>&) {}
  virtual void update(double) {}
  virtual void render() {}
  // The natural size, for an owner that sizes itself by its look.
  virtual rpos get_size() { return rpos{}; }

  void set_owner(element* e) { owner = e; }

  // Not owning: the owner holds the renderable and outlives it.
  element* owner = nullptr;
};

// The factory: "type" of the definition table selects the kind. Builds the
// kind described by the table on top of the stack with the owner set, then
// runs its lua_init; empty after a '*' line. The stack stays as it was.
ref<renderable> generate_renderable(element* owner, lua_State* L);
// generate_renderable of the field `key` of the table on top of the stack.
ref<renderable> generate_renderable_from_key(element* owner, lua_State* L, const std::string& key);

}  // namespace lui
