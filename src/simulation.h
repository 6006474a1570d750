#pragma once
// A named process an area runs once a frame, independent of any one
// sprite's components. Built from a Lua table whose "type" names the kind.
#include <lua.hpp>
#include <string>

#include "util/ref.h"

class simulation {
 public:
  virtual ~simulation() = default;
  // Reads the kind's keys from the table on top of the stack.
  virtual void init(lua_State*) {}
  virtual void update(double) {}
  // Pushes one table describing the state.
  virtual void get_state(lua_State* L) { lua_newtable(L); }

  std::string name;
  // Set by the script that deletes it; the area drops finished simulations.
  bool finished = false;
};

// Builds the simulation the table on top of the stack describes, under the
// name; the table stays. Empty after a fatal line when the value is not a
// table or names no kind.
ref<simulation> generate_simulation(const std::string& name, lua_State* L);
