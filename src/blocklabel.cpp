/*
 * Finds and hands out ids by searching one growing list that all the functions share. Records are
 * appended but not removed or reordered, because surfaces keep the bare index.
 */
#include "blocklabel.h"

#include <vector>

#include "util/log.h"

namespace {

// Made on first use, with air as its first entry, and kept until exit.
std::vector<blocklabel>& registry() {
  static std::vector<blocklabel> labels{blocklabel{blocklabel::kind_air, "", true}};
  return labels;
}

bool known(int id) { return id >= 0 && static_cast<size_t>(id) < registry().size(); }

}  // namespace

int blocklabel::get_label_id(int kind, const std::string& name, bool air) {
  std::vector<blocklabel>& labels = registry();
  for (size_t i = 0; i < labels.size(); ++i)
    if (labels[i].kind == kind && labels[i].name == name) return static_cast<int>(i);
  // The caller's air flag is used only here; a pair already found above returns early with its
  // stored flag.
  labels.push_back(blocklabel{kind, name, air});
  return static_cast<int>(labels.size() - 1);
}

bool blocklabel::is_label_air(int id) {
  if (!known(id)) {
    log_line('*', "blocklabel is label air fatal: unknown label ID ", id, " passed in");
    return false;
  }
  return registry()[static_cast<size_t>(id)].air;
}

blocklabel blocklabel::get_label(int id) {
  // Kind -1 matches none of the kind constants, so callers can tell an unknown id from air.
  if (!known(id)) return blocklabel{-1, "", false};
  return registry()[static_cast<size_t>(id)];
}
