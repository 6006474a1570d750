/*
 * Checks which display modes become entries of the resolution list, which starts with Auto. Modes
 * are tried in the order given, and each one is either added or skipped with a log line. The
 * helpers build modes and return the entries together with the log they caused.
 */
#include <gtest/gtest.h>

#include "log_capture.h"
#include "resolution_entries.h"

namespace {

// The cast is needed because braces refuse to narrow an int to uint8_t; bpp must therefore stay
// within 0 to 255.
display_mode mode(int w, int h, int bpp) { return display_mode{w, h, static_cast<uint8_t>(bpp)}; }

// The log is handed back through the second parameter, replacing what an earlier call left there.
std::vector<std::string> entries_logging(const std::vector<display_mode>& modes, std::string& log) {
  log_capture captured;
  std::vector<std::string> entries = resolution_entries(modes);
  log = captured.text();
  return entries;
}

TEST(ResolutionEntries, DepthHeightAspectAndDuplicates) {
  std::string log;
  std::vector<std::string> entries = entries_logging(
      {mode(1920, 1080, 32), mode(1920, 1080, 24), mode(1280, 1024, 32), mode(800, 600, 32), mode(1024, 768, 16)}, log);
  EXPECT_EQ(entries, (std::vector<std::string>{"Auto", "1920x1080", "1280x1024", "800x600"}));
  EXPECT_EQ(log,
            "- setoptions ctor: adding mode 32bpp 1920x1080\n"
            "- setoptions ctor: skipping mode 24bpp 1920x1080\n"
            "- setoptions ctor: adding mode 32bpp 1280x1024\n"
            "- setoptions ctor: adding mode 32bpp 800x600\n"
            "- setoptions ctor: skipping mode 16bpp 1024x768\n");
}

TEST(ResolutionEntries, EachRuleAlone) {
  struct row {
    display_mode mode;
    bool accepted;
  };
  // Each mode is listed alone, so no duplicate can interfere. 720 / 600 = 1.2 is still accepted
  // while 1280 / 1080 = 1.185 is not, which makes the lower ratio limit inclusive.
  const row rows[] = {
      {mode(1024, 600, 32), true},                                // ratio 1.707
      {mode(1280, 599, 32), false},                               // too low
      {mode(1280, 1080, 32), false},                              // ratio 1.185
      {mode(720, 600, 24), true},                                 // ratio exactly 1.2
      {mode(1920, 1080, 8), false},  {mode(1920, 0, 32), false},  // no height: no division by zero
      {mode(0, 0, 0), false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.mode.width) + "x" + std::to_string(r.mode.height));
    std::string log;
    std::vector<std::string> entries = entries_logging({r.mode}, log);
    // An accepted mode gives two entries, Auto and itself; a refused one leaves Auto alone.
    EXPECT_EQ(entries.size(), r.accepted ? 2u : 1u);
    EXPECT_EQ(log.find("adding mode") != std::string::npos, r.accepted);
  }
}

TEST(ResolutionEntries, SkippedModeDoesNotHideALaterOneOfTheSameSize) {
  std::string log;
  // Duplicates are judged against the entries already added, not the modes already seen, so the
  // refused 16 bit mode does not block the 32 bit one.
  std::vector<std::string> entries = entries_logging({mode(1920, 1080, 16), mode(1920, 1080, 32)}, log);
  EXPECT_EQ(entries, (std::vector<std::string>{"Auto", "1920x1080"}));
  EXPECT_EQ(entries_logging({}, log), std::vector<std::string>{"Auto"});
}

}  // namespace
