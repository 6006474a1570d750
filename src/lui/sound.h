#pragma once
// A fire-and-forget UI sound: a sample with rate, volume and pan, played on
// a free mixer voice each time something happens in the UI.
#include <lua.hpp>
#include <string>

#include "util/ref.h"
#include "util/sample.h"

namespace lui {

class sound {
 public:
  virtual ~sound() = default;
  // Reads "sample", "rate", "volume" and "pan" from the table on top of the stack.
  void lua_init(lua_State* L);
  // Each play takes a voice of its own; nothing plays when none is free.
  void play();

  ref<::sample> sample;
  double rate = 1;
  double volume = 0.1;
  double pan = 0.5;
};

// The sound defined by the table at the key of the table on top of the
// stack; empty, silently, when the field is not a table.
ref<sound> read_sound(lua_State* L, const std::string& key);

}  // namespace lui
