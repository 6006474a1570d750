#include "soundable.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "area.h"
#include "aurex_mixer.h"
#include "blockgrid.h"
#include "blocklabel.h"
#include "game_rn.h"
#include "soundable_group.h"
#include "soundable_once.h"
#include "soundable_repeat.h"
#include "soundable_sequence.h"
#include "soundable_step.h"
#include "soundable_sway.h"
#include "soundable_union.h"
#include "sstate.h"
#include "terrain.h"
#include "util/log.h"
#include "util/luahelp.h"
#include "util/stringutil.h"
#include "world.h"

namespace {

template <typename Kind>
soundable* make() {
  return new Kind;
}

struct soundable_kind {
  const char* type;
  soundable* (*create)();
};

// In the order the factory compares them.
const soundable_kind kinds[] = {
    {"none", make<soundable>},
    {"once", make<soundable_once>},
    {"repeat", make<soundable_repeat>},
    {"step", make<soundable_step>},
    {"sway", make<soundable_sway>},
    {"union", make<soundable_union>},
    {"sequence", make<soundable_sequence>},
};

// Unions and sequences build their children through the factory; a list
// that holds itself would recurse until the stack overflows.
constexpr int max_nesting = 64;
int nesting = 0;

// Counts one level for as long as it lives; a Lua error raised by a table's
// metamethods unwinds through it.
struct nesting_level {
  nesting_level() { ++nesting; }
  ~nesting_level() { --nesting; }
};

const sstate origin_listener;

}  // namespace

vecco<double, 3> soundable::source_position() const {
  if (source_particle) return source_particle->p;
  return vecco<double, 3>{{position[0], position[1], position[2]}};
}

void soundable::attenuate(const sstate* listener, double& volume, double& pan) const {
  if (!listener) listener = &origin_listener;
  const vecco<double, 3> s = source_position();
  const double dx = s[0] - listener->x, dy = s[1] - listener->y, dz = s[2] - listener->z;
  const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
  volume = volume / std::exp(0.1 * d);
  pan = pan + std::clamp(dx / 100, -0.5, 0.5);
}

void soundable::play(const sstate* listener, const std::string& name, double rate, double volume, double pan) {
  attenuate(listener, volume, pan);
  ref<aurex_voice> voice = mixer_instance ? mixer_instance->allocate_voice() : ref<aurex_voice>();
  if (!voice) return;
  voice->init("data/sound/" + name + ".wav");
  voice->set_params(false, static_cast<float>(rate), static_cast<float>(volume), static_cast<float>(pan));
  voice->ready();
  last_voice = voice;
}

void soundable::group_play(const sstate* listener, const std::string& group, const std::string& name, double rate,
                           double volume, double pan) {
  ref<soundable_group> g = soundable_group::registry_get(group);
  if (!g) {
    log_line('*', "soundable group play warning: unknown group name ``", group, "''");
    return;
  }
  if (!g->can_play()) return;
  play(listener, name, rate, volume, pan);
  g->add_voice(last_voice);
}

double soundable::swing(double value, double swing_amount) {
  return value + value * swing_amount * (random.uniform() - 0.5);
}

std::string soundable::variant_name(const std::string& name, int count) {
  if (count == 0) return name;
  return name + "_" + std::to_string(random.int_below(count) + 1);
}

std::string soundable::surface_name() const {
  const area* a = cur_world ? cur_world->cur_area.get() : nullptr;
  if (!a) return "";
  vecco<double, 3> below = source_position();
  below[2] += 0.1;  // z grows downward
  const blocklabel label = blocklabel::get_label(a->get_block_label(below, true));
  switch (label.kind) {
    case blocklabel::kind_terrain: {
      const ref<terrain> t = a->find_terrain(label.name);
      return t ? t->step_sample : "";
    }
    case blocklabel::kind_block_type: {
      const std::vector<std::string> parts = split_string(label.name, "/");
      if (parts.size() < 2) return "";
      const ref<blockgrid> grid = a->find_blockgrid(parts[0]);
      if (!grid) return "";
      // A grid without that type, or without types at all, has no sound for it.
      const int type = grid->find_type(parts[1]);
      if (type < 0 || static_cast<size_t>(type) >= grid->types.size()) return "";
      return grid->types[static_cast<size_t>(type)].step_sample;
    }
    case blocklabel::kind_barrier: {
      const ref<sprite> owner = a->find_sprite(label.name);
      return owner ? owner->step_soundable_profile : "";
    }
    default:
      return "";
  }
}

bool soundable::last_voice_free() const { return !last_voice || last_voice->is_free(); }

void soundable::pass_source_to(soundable& child) const {
  child.source_particle = source_particle;
  std::copy(std::begin(position), std::end(position), std::begin(child.position));
}

ref<soundable> generate_soundable(lua_State* L) {
  if (!lua_istable(L, -1)) {
    log_line('*', "generate soundable fatal: not a table");
    return ref<soundable>();
  }
  if (nesting >= max_nesting || !lua_checkstack(L, 8)) {
    log_line('*', "generate soundable fatal: soundables nested too deep");
    return ref<soundable>();
  }
  nesting_level level;
  const std::string type = luahelp::table_get_string(L, "type", "");
  const soundable_kind* kind =
      std::find_if(std::begin(kinds), std::end(kinds), [&](const soundable_kind& k) { return type == k.type; });
  if (kind == std::end(kinds)) {
    log_line('*', "generate soundable fatal: unknown soundable type ``", type, "''");
    return ref<soundable>();
  }
  // Held from the start, so a Lua error inside init releases it.
  ref<soundable> made(kind->create());
  made->random.seed(static_cast<uint64_t>(game::draw_RN_seed()));
  made->init(L);
  return made;
}
