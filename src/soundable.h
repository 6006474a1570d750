#pragma once
// The sound component of a sprite: decides frame by frame when the sprite
// makes a sound and starts it on a mixer voice, attenuated by the distance
// to the listener. Built from a Lua table whose "type" names the kind.
//
//   lua_newtable(L); ... "type" = "once", "sound_name" = "door" ...
//   ref<soundable> s = generate_soundable(L);   // the table stays on the stack
//   sprite->set_soundable(s);                   // sounds from the sprite's body
//   ... sprite update: s->update(listener, dt) ...
#include <lua.hpp>
#include <string>

#include "aurex_voice.h"
#include "particle.h"
#include "util/ref.h"
#include "util/rngen.h"
#include "util/vecco.h"

class sstate;

class soundable {
 public:
  virtual ~soundable() = default;
  // Reads the kind's keys from the table on top of the stack.
  virtual void init(lua_State*) {}
  // A null listener hears from the origin.
  virtual void update(sstate*, double) {}
  virtual bool is_finished() { return false; }

  void set_particle(const ref<particle>& body) { source_particle = body; }

  // The particle's position, else the fallback position.
  vecco<double, 3> source_position() const;
  // Lowers the volume by the distance to the listener and shifts the pan
  // towards the side the sound comes from.
  void attenuate(const sstate* listener, double& volume, double& pan) const;
  // Starts "data/sound/<name>.wav" on a new voice; without a free voice
  // nothing plays and last_voice stays as it was.
  void play(const sstate* listener, const std::string& name, double rate, double volume, double pan);
  // The same through a named group's gap; the voice joins the group.
  void group_play(const sstate* listener, const std::string& group, const std::string& name, double rate, double volume,
                  double pan);
  // value varied by up to swing / 2 of itself either way.
  double swing(double value, double swing_amount);
  // name + "_" + 1..count, or the name itself for count 0.
  std::string variant_name(const std::string& name, int count);
  // The step-sound profile of the surface just under the source in the
  // world's current area; "" without one.
  std::string surface_name() const;
  bool last_voice_free() const;

  // Empty until the sprite hands over its particle.
  ref<particle> source_particle;
  // Where the sound comes from when there is no particle.
  double position[3] = {0, 0, 0};
  ref<aurex_voice> last_voice;
  // Seeded by the factory from the script stream.
  rngen random;

 protected:
  // Hands this soundable's source on to a child it runs.
  void pass_source_to(soundable& child) const;
};

// Builds the soundable that the table on top of the stack describes; the
// table stays. Empty after a fatal line when it is not a table, names no
// known kind, or lies too deep inside lists of soundables (a list that holds
// itself would otherwise recurse without end).
ref<soundable> generate_soundable(lua_State* L);
