// The black-box sandbox itself: a test that stops before collecting its run
// must not leave the run going.
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>

#include "blackbox/program_run.h"

TEST(ProgramSandbox, ARunNeverFinishedEndsWithTheSandbox) {
  pid_t run = 0;
  {
    program_sandbox box;
    // "-frames 1" lands in the shell's own arguments, after its script.
    run = box.start({"-c", "sleep 60"}, "/bin/sh");
    ASSERT_GT(run, 0);
    EXPECT_EQ(kill(run, 0), 0);
  }
  // Killed and reaped: no such process is left.
  errno = 0;
  EXPECT_EQ(kill(run, 0), -1);
  EXPECT_EQ(errno, ESRCH);

  program_sandbox box;
  program_result r = box.finish(box.start({"-c", "exit 3"}, "/bin/sh"));
  EXPECT_EQ(r.status, 3);
}
