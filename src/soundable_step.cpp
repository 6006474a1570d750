/*
 * Plays footsteps from one shared table of layered profiles. update decides when a step falls,
 * step looks up the profile of the surface under the source, and play_layer varies and plays a
 * single layer. A surface whose name has no profile stays silent.
 */
#include "soundable_step.h"

#include <cmath>

#include "util/luahelp.h"

std::map<std::string, std::vector<step_soundable_layer>> step_soundable_profiles;

namespace {

struct pitch_variant {
  const char* suffix;
  double rate_factor;
};

const pitch_variant pitch_variants[] = {
    {"_low", 0.8 * 0.8}, {"_midlow", 0.8}, {"", 1.0}, {"_midhigh", 1.25}, {"_high", 1.25 * 1.25},
};

}  // namespace

void soundable_step::add_profile_layer(const std::string& profile, const std::string& layer, double rate,
                                       double rate_swing, double volume, double volume_swing) {
  // Layers are appended, so filing the same one twice makes it sound twice per step.
  for (const pitch_variant& v : pitch_variants)
    step_soundable_profiles[profile + v.suffix].push_back(
        {layer, rate * v.rate_factor, rate_swing, volume * 0.25, volume_swing});
}

void soundable_step::init(lua_State* L) {
  delay = luahelp::table_get_number(L, "delay", 0);
  altistep_flag = luahelp::table_get_bool(L, "altistep_flag", false);
  counter = 0;
}

void soundable_step::update(sstate* listener, double dt) {
  counter -= dt;
  // Doubling before the floor gives half levels: going from z 0.4 to 0.6 turns 0 into 1 and steps
  // at once.
  if (altistep_flag && source_particle &&
      std::floor(2 * source_particle->prev_p[2]) != std::floor(2 * source_particle->p[2])) {
    counter = delay;
    step(listener);
    return;
  }
  if (counter > 0) return;
  // One step at most per update: with delay 0.5, a counter at -1.1 goes to -0.6, and the following
  // updates step again until it is positive.
  counter += delay;
  step(listener);
}

void soundable_step::step(const sstate* listener) {
  auto found = step_soundable_profiles.find(surface_name());
  if (found == step_soundable_profiles.end()) return;
  for (const step_soundable_layer& layer : found->second) play_layer(listener, layer);
}

void soundable_step::play_layer(const sstate* listener, const step_soundable_layer& layer) {
  const double volume = swing(layer.volume, layer.volume_swing);
  const double rate = swing(layer.rate, layer.rate_swing);
  play(listener, "step/" + layer.name, rate, volume, 0.5);
}
