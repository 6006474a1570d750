/*
 * Checks that the platform api takes each call, an empty achievement name included, and logs the
 * resets and settings.
 */
#include <gtest/gtest.h>

#include "log_capture.h"
#include "platform_api.h"

namespace {

TEST(PlatformApi, AcceptsEveryCallAndLogsIt) {
  platform_api api;
  log_capture captured;
  EXPECT_EQ(api.init(), 0);
  api.update();
  api.reset_all_achievements();
  api.set_achievement("");
  api.set_achievement_stat("found_all", 7, true);
  api.set_achievement_stat("steps", -1, false);
  api.close();
  // The exact comparison also shows that init, update and close log nothing.
  EXPECT_EQ(captured.text(),
            "- platform api: reset all achievements\n"
            "- platform api: set achievement ``''\n"
            "- platform api: set achievement stat ``found_all'' to 7, is threshold? 1\n"
            "- platform api: set achievement stat ``steps'' to -1, is threshold? 0\n");
}

}  // namespace
