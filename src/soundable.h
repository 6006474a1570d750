#pragma once
// The sound component of a sprite: decides frame by frame when the sprite
// makes a sound and starts it on a mixer voice, attenuated by the distance
// to the listener. Built from a Lua table whose "type" names the kind.
#include <lua.hpp>

#include "aurex_voice.h"
#include "particle.h"
#include "util/ref.h"
#include "util/rngen.h"

class sstate;

class soundable {
 public:
  virtual ~soundable() = default;
  // Reads the kind's keys from the table on top of the stack.
  virtual void init(lua_State*) {}
  virtual void update(sstate*, double) {}
  virtual bool is_finished() { return false; }

  void set_particle(const ref<particle>& body) { source_particle = body; }

  // Empty until the sprite hands over its particle.
  ref<particle> source_particle;
  // Where the sound comes from when there is no particle.
  double position[3] = {0, 0, 0};
  ref<aurex_voice> last_voice;
  // Seeded by the factory from the script stream.
  rngen random;
};
