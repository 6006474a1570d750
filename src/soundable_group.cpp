/*
 * Limits named sets of voices using a clock per group that only update advances. can_play compares
 * that clock with the last start, add_voice records a start, and update prunes the list. The
 * registry must be set up before groups are added or looked up.
 */
#include "soundable_group.h"

#include <cmath>
#include <cstdint>

#include "util/log.h"

soundable_group_registry* soundable_groups = nullptr;

void soundable_group::init(int max, double gap) {
  max_voices = max;
  min_gap = gap;
  clock = 0;
  last_play = 0;
}

// Both times start at 0, so a new group with a positive gap refuses sounds until its clock reaches
// that gap.
bool soundable_group::can_play() const { return std::fabs(clock - last_play) >= min_gap; }

void soundable_group::add_voice(const ref<aurex_voice>& voice) {
  if (!voice.get()) return;
  entries.push_back({clock, voice});
  last_play = clock;
}

void soundable_group::update(double dt) {
  clock += dt;
  for (size_t i = 0; i < entries.size();) {
    if (entries[i].voice->is_free())
      entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
    else
      ++i;
  }
  // A negative maximum, taken as an unsigned count, never stops anything.
  if (entries.size() <= static_cast<uint64_t>(static_cast<int64_t>(max_voices))) return;
  // The list size stands for "none found". At most one voice is stopped per update: four voices
  // under a maximum of 2 take two updates to come down.
  size_t oldest = entries.size();
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].start < clock && (oldest == entries.size() || entries[i].start < entries[oldest].start)) oldest = i;
  }
  if (oldest == entries.size()) return;
  entries[oldest].voice->stop();
  entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(oldest));
}

void soundable_group::registry_init() {
  // Starting again discards every registered group; deleting null does nothing.
  delete soundable_groups;
  soundable_groups = new soundable_group_registry;
}

void soundable_group::registry_close() {
  delete soundable_groups;
  soundable_groups = nullptr;
}

void soundable_group::registry_add(const std::string& name, int max_voices, float min_gap) {
  if (!soundable_groups) {
    log_line('*', "add soundable group fatal: soundable groups not initialized");
    return;
  }
  ref<soundable_group> group(new soundable_group);
  group->init(max_voices, static_cast<double>(min_gap));
  (*soundable_groups)[name] = group;
}

ref<soundable_group> soundable_group::registry_get(const std::string& name) {
  if (!soundable_groups) {
    log_line('*', "get soundable group fatal: groups not initialized");
    return {};
  }
  auto found = soundable_groups->find(name);
  // Uses find because indexing would insert an empty ref for an unknown name, which the update
  // loop would then dereference.
  return found == soundable_groups->end() ? ref<soundable_group>() : found->second;
}

void update_soundable_groups(double dt) {
  if (!soundable_groups) {
    log_line('*', "update soundable group fatal: soundable groups not initialized");
    return;
  }
  for (auto& named : *soundable_groups) named.second->update(dt);
}
