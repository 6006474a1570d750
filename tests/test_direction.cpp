/*
 * Checks the numbering of six directions, from one-letter names to the indices 0 to 5 that the
 * lookup functions take, with -1 or false as the answer for anything else.
 */
#include <gtest/gtest.h>

#include <string>

#include "direction.h"

namespace {

TEST(Direction, NamesAreWholeLowerCaseLetters) {
  const struct {
    const char* name;
    int index;
  } cases[] = {{"n", 0},  {"e", 1},      {"s", 2}, {"w", 3},   {"u", 4},  {"d", 5},
               {"N", -1}, {"north", -1}, {"", -1}, {"nw", -1}, {"n ", -1}};
  for (const auto& c : cases) EXPECT_EQ(direction_from_name(c.name), c.index) << '"' << c.name << '"';
}

TEST(Direction, TablesOfTheSixSides) {
  // Opposites pair 0 with 2, 1 with 3 and 4 with 5; the cross axis swaps 0 and 1 but leaves axis 2
  // as it is, and only 1 and 2 are max sides.
  const struct {
    int index, opposite, axis, cross_axis;
    bool max_side;
  } rows[] = {{0, 2, 0, 1, false}, {1, 3, 1, 0, true},  {2, 0, 0, 1, true},
              {3, 1, 1, 0, false}, {4, 5, 2, 2, false}, {5, 4, 2, 2, false}};
  for (const auto& r : rows) {
    EXPECT_EQ(opposite_direction(r.index), r.opposite) << r.index;
    EXPECT_EQ(opposite_direction(opposite_direction(r.index)), r.index) << r.index;
    EXPECT_EQ(direction_axis(r.index), r.axis) << r.index;
    EXPECT_EQ(direction_cross_axis(r.index), r.cross_axis) << r.index;
    EXPECT_EQ(direction_is_max_side(r.index), r.max_side) << r.index;
  }
  for (int outside : {-1, 6, 1000}) {
    EXPECT_EQ(opposite_direction(outside), -1);
    EXPECT_EQ(direction_axis(outside), -1);
    EXPECT_EQ(direction_cross_axis(outside), -1);
    EXPECT_FALSE(direction_is_max_side(outside));
  }
}

}  // namespace
