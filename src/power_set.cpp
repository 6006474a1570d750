#include "power_set.h"

#include <algorithm>

std::set<name_set> power_set(const name_set& names) {
  std::set<name_set> subsets{name_set()};
  for (const std::string& name : names) {
    // Every subset so far, once without the name and once with it.
    const std::vector<name_set> before(subsets.begin(), subsets.end());
    for (name_set with : before) {
      with.insert(name);
      subsets.insert(std::move(with));
    }
  }
  return subsets;
}

std::vector<name_set> power_set_by_size(const name_set& names) {
  const std::set<name_set> all = power_set(names);
  std::vector<name_set> by_size(all.begin(), all.end());
  // Stable, so subsets of one size keep their set order however many there are.
  std::stable_sort(by_size.begin(), by_size.end(),
                   [](const name_set& a, const name_set& b) { return a.size() < b.size(); });
  return by_size;
}
