#pragma once
// Helpers shared by the audio tests: samples made in place, silent stereo
// buffers, the log lines of a block of code, and a temporary working folder.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "log_capture.h"
#include "temp_folder.h"
#include "util/ref.h"
#include "util/sample.h"

inline ref<sample> make_sample(const std::vector<int16_t>& data, bool loop = false, int32_t loop_start = 0,
                               int32_t loop_end = 0) {
  ref<sample> s(new sample);
  s->data = data;
  s->loop = loop;
  s->loop_start = loop_start;
  s->loop_end = loop_end;
  return s;
}

// Frame i holds a value that differs from its neighbours, so a shifted or
// repeated read shows.
inline std::vector<int16_t> ramp_data(int frames, int scale = 7) {
  std::vector<int16_t> d(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) d[static_cast<size_t>(i)] = static_cast<int16_t>((i * scale) % 20000 - 10000);
  return d;
}

struct stereo_buffer {
  std::vector<int16_t> samples;
  explicit stereo_buffer(int frames, int16_t fill = 0) : samples(static_cast<size_t>(2 * frames), fill) {}
  int16_t* data() { return samples.data(); }
  int frames() const { return static_cast<int>(samples.size() / 2); }
  int16_t left(int f) const { return samples[static_cast<size_t>(2 * f)]; }
  int16_t right(int f) const { return samples[static_cast<size_t>(2 * f + 1)]; }
};

// The log lines written while `body` runs.
inline std::vector<std::string> logged(const std::function<void()>& body) {
  log_capture captured;
  body();
  std::istringstream in(captured.text());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline bool has_line(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& l : lines)
    if (l == line) return true;
  return false;
}

// Runs each test in a fresh temporary working folder.
class temp_folder_test : public testing::Test {
 protected:
  temp_folder tmp_;
  scoped_working_folder working_{tmp_.path()};
  const std::string dir_ = tmp_.path();
};
