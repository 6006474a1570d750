#pragma once
// Named groups that cap sounds of one kind: how many may play at once and
// how soon after the last start another may begin. Once a frame every group
// advances its clock, forgets its finished voices and stops its oldest voice
// when it holds more than its maximum. Main thread only.
#include <map>
#include <string>
#include <vector>

#include "aurex_voice.h"
#include "util/ref.h"

class soundable_group {
 public:
  struct entry {
    double start;  // group clock at the start
    ref<aurex_voice> voice;
  };

  virtual ~soundable_group() = default;

  void init(int max_voices, double min_gap);
  bool can_play() const;
  void add_voice(const ref<aurex_voice>& voice);
  void update(double dt);

  // The registry of groups by name; null until registry_init.
  static void registry_init();
  static void registry_close();
  static void registry_add(const std::string& name, int max_voices, float min_gap);
  static ref<soundable_group> registry_get(const std::string& name);

  int32_t max_voices = 0;
  double min_gap = 0;
  double last_play = 0;
  double clock = 0;
  std::vector<entry> entries;
};

using soundable_group_registry = std::map<std::string, ref<soundable_group>>;
extern soundable_group_registry* soundable_groups;

void update_soundable_groups(double dt);
