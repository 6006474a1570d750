#pragma once
// The subsets of a set of names in the order gateway extraction tries them.
// Extraction makes them one at a time instead; these give the whole order at
// once, for a handful of names.
#include <set>
#include <string>
#include <vector>

using name_set = std::set<std::string>;

// All 2^k subsets of the k names, in the set order of sets: member by member
// in ascending byte order, a proper prefix first. The empty set gives one,
// empty, subset. Meant for a handful of names: the result doubles with each.
std::set<name_set> power_set(const name_set& names);
// The same subsets from the fewest members to the most, in that order among
// subsets of one size.
std::vector<name_set> power_set_by_size(const name_set& names);
