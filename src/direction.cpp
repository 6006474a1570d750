/*
 * Answers direction queries largely from one table, checking the range before an index reads it.
 */
#include "direction.h"

namespace {

struct direction_row {
  const char* name;
  int opposite;
  int axis;
  int cross_axis;
};

// The row number is the direction index, so rows can't be reordered alone. Opposites refer to each
// other: e (1) holds 3 and w (3) holds 1.
constexpr direction_row directions[6] = {
    {"n", 2, 0, 1}, {"e", 3, 1, 0}, {"s", 0, 0, 1}, {"w", 1, 1, 0}, {"u", 5, 2, 2}, {"d", 4, 2, 2},
};

bool valid(int direction) { return direction >= 0 && direction < 6; }

}  // namespace

int direction_from_name(const std::string& name) {
  for (int i = 0; i < 6; ++i)
    if (name == directions[i].name) return i;
  return -1;
}

int opposite_direction(int direction) { return valid(direction) ? directions[direction].opposite : -1; }

int direction_axis(int direction) { return valid(direction) ? directions[direction].axis : -1; }

int direction_cross_axis(int direction) { return valid(direction) ? directions[direction].cross_axis : -1; }

bool direction_is_max_side(int direction) { return direction == 1 || direction == 2; }
