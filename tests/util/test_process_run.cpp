/*
 * Starts real programs through run_program_and_wait and judges them by the files they leave in the
 * fixture's temporary folder. A call succeeds once the program has started and ended, even with a
 * nonzero exit status. A program that cannot start gives false, with the system's error text for a
 * missing file.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <fstream>

#include "temp_folder.h"
#include "util/filesys.h"
#include "util/process_run.h"

namespace {

class ProcessRun : public testing::Test {
 protected:
  temp_folder tmp_;
  // Declared after tmp_ because members are initialised in declaration order.
  const std::string& folder_ = tmp_.path();
};

TEST_F(ProcessRun, ArgumentsArriveWholeAndNoShellSeesThem) {
  std::string script = folder_ + "show-args";
  // printf reuses its format for every argument, so one argument gives "1|", the argument and "|";
  // a split one would raise the count.
  std::ofstream(script) << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"" << folder_ << "args.txt\"\nexit 3\n";
  chmod(script.c_str(), 0755);
  std::string tricky = folder_ + "a b;touch " + folder_ + "pwned $(touch " + folder_ + "pwned2)'\"/";
  std::string failure;
  EXPECT_TRUE(run_program_and_wait({script, tricky}, failure));
  // Waited for: the file is complete once the call returns.
  EXPECT_EQ(read_file_into_string(folder_ + "args.txt"), "1|" + tricky + "|");
  EXPECT_FALSE(path_exists(folder_ + "pwned"));
  EXPECT_FALSE(path_exists(folder_ + "pwned2"));
}

// The game ignores SIGPIPE; the folder opener and its pipelines must not.
TEST_F(ProcessRun, TheProgramGetsTheUsualSigpipe) {
  struct sigaction ignore {
  }, old{};
  // An ignored signal stays ignored across exec, so the child inherits this unless it is reset.
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &old);
  std::string failure;
  EXPECT_TRUE(run_program_and_wait(
      {"/bin/sh", "-c", "grep '^SigIgn:' /proc/self/status > '" + folder_ + "ignored.txt'"}, failure));
  sigaction(SIGPIPE, &old, nullptr);
  std::string line = read_file_into_string(folder_ + "ignored.txt");
  ASSERT_EQ(line.rfind("SigIgn:", 0), 0u) << line;
  const unsigned long long ignored = std::stoull(line.substr(7), nullptr, 16);
  // Signal n is bit n - 1 of the mask: SIGPIPE, 13 on Linux, is 0x1000.
  EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << line;
}

TEST_F(ProcessRun, ProgramThatCannotStartIsReported) {
  std::string failure;
  EXPECT_FALSE(run_program_and_wait({folder_ + "no-such-program"}, failure));
  EXPECT_EQ(failure, "No such file or directory");
  std::ofstream(folder_ + "not-executable") << "#!/bin/sh\n";
  EXPECT_FALSE(run_program_and_wait({folder_ + "not-executable"}, failure));
  EXPECT_FALSE(run_program_and_wait({}, failure));
}

}  // namespace
