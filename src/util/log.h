#pragma once
// The log: one line per call, "<severity> <text>", to standard output and,
// once open, to "trace.txt". Severities: '-' info, '!' warning, '*' fatal,
// '&' serious error (a data-file read failure, also kept for the failure screen).
#include <locale>
#include <sstream>
#include <string>

// Set by the first data-file read failure; the control loop stops on it.
extern bool io_failure_flag;

void log_text(char severity, const std::string& text);
// A line with no severity character in front (the one detail line that has none).
void log_bare_line(const std::string& text);

// Builds the text from stream insertions with the classic locale, so numbers
// never pick up a GUI toolkit's decimal comma.
template <typename... Parts>
void log_line(char severity, const Parts&... parts) {
  std::ostringstream text;
  text.imbue(std::locale::classic());
  (text << ... << parts);
  log_text(severity, text.str());
}

// A receiver of every whole line (newline included) besides standard output
// and the trace file; called under the log's line lock, from any thread.
class log_sink {
 public:
  virtual ~log_sink() = default;
  virtual void write_line(const std::string& line) = 0;
};
// The sink lives until it is removed; several may be added.
void add_log_sink(log_sink* sink);
void remove_log_sink(log_sink* sink);

// What came of opening the trace file. Anything but a regular file at the
// path (a link, a FIFO, a folder) is left untouched and not written.
enum class trace_file_status { open, failed, not_regular };
// Empties the regular file at the path, or creates it, and writes every
// line there too from now on; without a file lines go to standard output only.
trace_file_status open_trace_file(const std::string& path);
void stop_trace();

// Writes the '&' line, stores the text for the failure screen and sets io_failure_flag.
void record_serious_error(const std::string& text);
void set_serious_error_message(const std::string& text);
std::string get_serious_error_message();
