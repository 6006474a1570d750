/*
 * Checks the table that turns a kind and a name into an integer label id, through get_label_id,
 * and turns the id back into its entry, through get_label and is_label_air.
 */
#include <gtest/gtest.h>

#include "blocklabel.h"
#include "log_capture.h"

namespace {

// The registry is one for the process: names carry the test's own prefix.
TEST(BlockLabel, AirIsEntryZeroWhateverIsCalledFirst) {
  EXPECT_TRUE(blocklabel::is_label_air(0));
  EXPECT_EQ(blocklabel::get_label_id(0, "", false), 0);
  const blocklabel air = blocklabel::get_label(0);
  EXPECT_EQ(air.kind, 0);
  EXPECT_EQ(air.name, "");
  EXPECT_TRUE(air.air);
}

TEST(BlockLabel, KindAndNameMatchTheFirstAirFlagStays) {
  const int wall = blocklabel::get_label_id(2, "bl_house/wall", true);
  EXPECT_EQ(blocklabel::get_label_id(2, "bl_house/wall", false), wall);
  EXPECT_TRUE(blocklabel::is_label_air(wall));

  const int terrain = blocklabel::get_label_id(1, "bl_x", false);
  const int barrier = blocklabel::get_label_id(3, "bl_x", false);
  EXPECT_NE(terrain, barrier);
  EXPECT_NE(blocklabel::get_label_id(2, "bl_a/wall", false), blocklabel::get_label_id(2, "bl_b/wall", false));

  const blocklabel b = blocklabel::get_label(barrier);
  EXPECT_EQ(b.kind, 3);
  EXPECT_EQ(b.name, "bl_x");
  EXPECT_FALSE(b.air);
}

TEST(BlockLabel, IdsOutsideTheRegistry) {
  // A name registered for the first time gets the highest id, so one past it has no entry. Nothing
  // may be registered between this line and the checks below.
  const int next = blocklabel::get_label_id(1, "bl_probe", false) + 1;
  for (int id : {-1, next}) {
    log_capture log;
    EXPECT_FALSE(blocklabel::is_label_air(id));
    EXPECT_EQ(log.text(), "* blocklabel is label air fatal: unknown label ID " + std::to_string(id) + " passed in\n");
  }
  log_capture log;
  // get_label answers an unknown id with an empty name and, unlike is_label_air, logs nothing.
  EXPECT_EQ(blocklabel::get_label(-1).name, "");
  EXPECT_EQ(blocklabel::get_label(next).name, "");
  EXPECT_EQ(log.text(), "");
}

}  // namespace
