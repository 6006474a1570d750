#pragma once
// Story and dialogue text with a typewriter effect. Scripts queue lines of
// marked-up text with control commands; each update the markup parser
// turns as much of the queue as its time budget allows into words placed on
// lines that wrap at the box's width, and the box draws only as many
// characters as the reveal counter allows. A full page calls the Lua
// handler "more" and waits for the control command "more"; an empty queue
// calls "done". Without a font the words measure 0 wide and nothing is
// drawn, but the text is still parsed and its handlers run.
//
// Markup: a blank ends a word and belongs to it; "<name words...>" is a
// tag: color/c, gui, page/p, newline/n, delay/d, sleep/s, wait/w,
// event/e and sound. There is no escape for the brackets.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "lui/element.h"
#include "lui/font.h"
#include "util/fcolor.h"
#include "util/ref.h"

namespace lui {

class element_textbox : public element {
 public:
  // One placed word. Every part is drawn at the box's text scale and at
  // depth 0, the cursor's, so neither is kept in it.
  struct part {
    part() = default;
    part(const char* bytes, size_t length, const fcolor& c) : text(bytes, length), color(c) {}

    std::string text;  // with the blank that ended it, if any
    double width = 0;
    fcolor color{1, 1, 1, 1};
    double x = 0, y = 0;  // the cursor when placed, relative to the element's position
  };
  // Parts first to first + count of the box's parts.
  struct line {
    size_t first = 0;
    size_t count = 0;
    double width = 0;
  };
  struct part_range {
    const part* from;
    const part* to;
    const part* begin() const { return from; }
    const part* end() const { return to; }
    size_t size() const { return static_cast<size_t>(to - from); }
  };
  enum parser_state { in_text, in_tag };

  void lua_init(lua_State* L) override;
  // One parse step, then the paging checks, then the base update.
  void update(double dt) override;
  void render() override;
  // "type": "clear", "reset", "parse" (with "parse") or "more".
  void control(const std::map<std::string, std::string>& params) override;

  // A clean page; the queue and the tag being read stay.
  void reset();
  // One frame of parsing, within the time budget.
  void parse_step(double dt);
  void finish_tag();
  // Makes a part of the word buffer (even an empty one) and places it.
  void flush_word();
  void add_part(part&& p);
  void new_line();
  // Drops a full page of lines, or starts a clean page when no more than a page is left.
  void next_page();
  part_range parts_of(const line& l) const { return {parts.data() + l.first, parts.data() + l.first + l.count}; }

  ref<lui::font> font;
  double line_height = 32;
  int page_lines = 0;
  double default_delay = 0.01;
  // Lines waiting to be parsed; the first `queue_head` bytes of the front
  // one have been parsed already.
  std::deque<std::string> queue;
  size_t queue_head = 0;
  rpos text_scale{32, 32, 0};
  fcolor text_color{0.8f, 0.8f, 0.8f, 1};
  double scroll_offset = 0;
  // Every placed word, line after line, and the lines, oldest first; the
  // last line is the one that receives new words. A text makes a part of
  // every word, so they are held by value and their room is kept from page
  // to page.
  std::vector<part> parts;
  std::vector<line> lines;
  rpos cursor;
  parser_state state = in_text;
  std::string word_buffer;
  std::string tag_word_buffer;
  std::vector<std::string> tag_words;
  fcolor current_color{0.8f, 0.8f, 0.8f, 1};
  double budget = 0;
  double delay = 0.01;
  double sleep = 0;
  double reveal = 0;
  bool wait_flag = false;
  bool more_flag = false;
  bool done_flag = false;

 private:
  // The font's advance of every byte at the text scale, so that a word is
  // measured while it is read; remade when the font changes.
  double advance_[256] = {};
  const lui::font* advance_font_ = nullptr;

  bool must_stop() const { return !(budget > 0) || sleep > 0 || wait_flag || more_flag; }
  uint64_t page_size() const;
  void feed(char byte);
  // Makes a part of a whole word measured while it was read, and places it.
  // Both run once a word in the parse's inner loop, which they are kept in.
  [[gnu::always_inline]] inline void make_measured_part(const char* bytes, size_t length, double width);
  [[gnu::always_inline]] inline void place_last_part();
  void start_line(size_t first);
  void end_of_line(const std::string& text);
};

}  // namespace lui
