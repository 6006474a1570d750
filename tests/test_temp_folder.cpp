#include <gtest/gtest.h>

#include "temp_folder.h"

namespace {

// The child runs the test again from its start and dies by design: a folder
// it made would stay behind after the run, so making one ends it at once.
TEST(TempFolderDeathTest, OneMadeInADeathTestsChildEndsIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH({ temp_folder made; }, "made in a death test's child");
}

}  // namespace
