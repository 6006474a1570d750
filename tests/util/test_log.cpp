/*
 * Checks the log functions by their two outputs: standard output, taken through a log_capture, and
 * the trace file, read back from a temp_folder. The trace is state shared by the whole process, so
 * the tests that open one call stop_trace before they read the file and before they end. Captures
 * come and go with their scope, which lets a test compare exact text without lines left over from
 * earlier ones.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <fstream>
#include <functional>
#include <thread>

#include "log_capture.h"
#include "temp_folder.h"
#include "util/filesys.h"
#include "util/log.h"

namespace {

// Lines before open_trace_file and after stop_trace reach standard output but not the file. The
// middle lines reach both, serious errors under the mark '&'.
TEST(Log, LinesAndSeriousErrors) {
  temp_folder tmp;
  std::string trace = tmp / "trace.txt";

  log_capture captured;
  log_line('-', "before the trace");
  open_trace_file(trace);
  log_line('!', "value ", 1.5, " flag ", true, " count ", 42);
  record_serious_error("unable to read/uncompress block for a.png");
  record_serious_error("cannot read block for data.glob");
  stop_trace();
  log_line('-', "after the trace");
  std::string out = captured.text();

  EXPECT_EQ(out,
            "- before the trace\n! value 1.5 flag 1 count 42\n& unable to read/uncompress block for a.png\n"
            "& cannot read block for data.glob\n- after the trace\n");
  // The file holds just the three lines logged between opening and stopping; a bool is printed as
  // 1, not as true.
  EXPECT_EQ(read_file_into_string(trace),
            "! value 1.5 flag 1 count 42\n& unable to read/uncompress block for a.png\n"
            "& cannot read block for data.glob\n");
  // Two errors were recorded, and the later one is the message kept.
  EXPECT_EQ(get_serious_error_message(), "cannot read block for data.glob");
  EXPECT_FALSE(io_failure_flag);  // stop_trace clears it
}

// Whatever stands at the trace path: a file is emptied and written, nothing
// else is touched, least of all the target of a link put there.
TEST(Log, TheTraceFileIsOnlyEverARegularFile) {
  struct row {
    const char* what;
    // Puts something at the trace path before it is opened. An ASSERT inside it leaves only the
    // lambda, not the test.
    std::function<void(const temp_folder&, const std::string&)> plant;
    trace_file_status status;
    const char* trace;  // what the path holds afterwards, when it is a file
  };
  const auto write = [](const std::string& path, const std::string& text) { std::ofstream(path) << text; };
  const row rows[] = {
      {"nothing", [](const temp_folder&, const std::string&) {}, trace_file_status::open, "- line\n"},
      {"an older trace", [&](const temp_folder&, const std::string& p) { write(p, "an older run's lines\n"); },
       trace_file_status::open, "- line\n"},
      {"a link to a file",
       [&](const temp_folder& t, const std::string& p) {
         write(t / "target", "precious");
         ASSERT_EQ(symlink((t / "target").c_str(), p.c_str()), 0);
       },
       trace_file_status::not_regular, nullptr},
      {"a link to nothing",
       [](const temp_folder& t, const std::string& p) { ASSERT_EQ(symlink((t / "target").c_str(), p.c_str()), 0); },
       trace_file_status::not_regular, nullptr},
      // With no reader an open for writing would wait for one.
      {"a FIFO", [](const temp_folder&, const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
       trace_file_status::not_regular, nullptr},
      {"a folder", [](const temp_folder&, const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0755), 0); },
       trace_file_status::not_regular, nullptr},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    temp_folder tmp;
    const std::string trace = tmp / "trace.txt";
    r.plant(tmp, trace);
    log_capture captured;
    EXPECT_EQ(open_trace_file(trace), r.status);
    log_line('-', "line");
    stop_trace();
    EXPECT_EQ(captured.text(), "- line\n") << "standard output has every line all the same";
    // A null trace marks the rows where the path holds no regular file, so there is no text to
    // compare.
    if (r.trace) {
      EXPECT_EQ(read_file_into_string(trace), r.trace);
    }
    // A link's target keeps its bytes, and a link to nothing makes no file.
    const bool target = path_exists(tmp / "target");
    EXPECT_EQ(target, std::string(r.what) == "a link to a file");
    if (target) {
      EXPECT_EQ(read_file_into_string(tmp / "target"), "precious");
    }
  }
  temp_folder tmp;
  // The parent folder is missing, so nothing stands at the path to be refused: the status is
  // failed, not not_regular.
  EXPECT_EQ(open_trace_file(tmp / "no folder/trace.txt"), trace_file_status::failed);
  stop_trace();
}

TEST(Log, NumbersIgnoreTheProcessLocale) {
  // setlocale returns null if the locale isn't installed. With it, printf-style output would write
  // 1,25 instead of 1.25.
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale here";
  log_capture captured;
  log_line('-', 1.25);
  // The locale belongs to the whole process, so it is put back before later tests run.
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_EQ(captured.text(), "- 1.25\n");
}

TEST(Log, LinesFromTwoThreadsNeverInterleave) {
  temp_folder tmp;
  std::string trace = tmp / "trace.txt";
  open_trace_file(trace);
  auto writer = [](char c) {
    // Long lines of one repeated letter make any mixing of the two threads visible in the text.
    for (int i = 0; i < 500; ++i) log_line('-', std::string(200, c));
  };
  std::thread a(writer, 'a'), b(writer, 'b');
  a.join();
  b.join();
  // Both threads are joined first, so no line can come after the trace is closed.
  stop_trace();
  std::string text = read_file_into_string(trace);
  size_t lines = 0;
  for (size_t at = 0; at < text.size(); ++lines) {
    size_t end = text.find('\n', at);
    std::string line = text.substr(at, end - at);
    // A whole line is the mark, a space and 200 equal letters. The order of a and b lines is left
    // open; their total, 2 * 500, is checked at the end.
    ASSERT_TRUE(line == "- " + std::string(200, 'a') || line == "- " + std::string(200, 'b'));
    at = end + 1;
  }
  EXPECT_EQ(lines, 1000u);
}

TEST(Log, CapturesNestAndEndWithTheirScope) {
  log_capture outer;
  {
    log_capture inner;
    log_line('-', "both");
    // take returns the text and empties the capture, so the next check on inner sees "again"
    // alone, while outer goes on collecting both.
    EXPECT_EQ(inner.take(), "- both\n");
    log_line('!', "again");
    EXPECT_EQ(inner.text(), "! again\n");
  }
  log_line('*', "outer only");
  EXPECT_EQ(outer.text(), "- both\n! again\n* outer only\n");
}

}  // namespace
