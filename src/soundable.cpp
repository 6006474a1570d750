/*
 * Gives the kinds of soundable their shared tools: placing a sound, starting it on a mixer voice
 * and varying it at random. play attenuates first and then takes a voice, and group_play puts a
 * group's gap check in front of play. Volume and pan are worked out once, at the start of a sound.
 */
#include "soundable.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "aurex_mixer.h"
#include "soundable_group.h"
#include "sstate.h"
#include "util/log.h"

namespace {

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
  // At distance 10 the volume falls to about 37 percent. The pan moves by dx / 100, so 20 units
  // turn 0.5 into 0.7, and the clamp keeps a centred sound within 0 to 1.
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
  // A sound refused by the gap is dropped, not queued.
  if (!g->can_play()) return;
  play(listener, name, rate, volume, pan);
  g->add_voice(last_voice);
}

double soundable::swing(double value, double swing_amount) {
  // Value 2 with swing 0.5 and a draw of 0.9 gives 2.4. A swing of 0 still uses up a draw.
  return value + value * swing_amount * (random.uniform() - 0.5);
}

std::string soundable::variant_name(const std::string& name, int count) {
  // No draw is made here, so the count affects the later random stream.
  if (count == 0) return name;
  return name + "_" + std::to_string(random.int_below(count) + 1);
}

bool soundable::last_voice_free() const { return !last_voice || last_voice->is_free(); }

void soundable::pass_source_to(soundable& child) const {
  child.source_particle = source_particle;
  std::copy(std::begin(position), std::end(position), std::begin(child.position));
}
