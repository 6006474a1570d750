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
  // One placed word.
  struct part {
    std::string text;  // with the blank that ended it, if any
    double width = 0;
    fcolor color{1, 1, 1, 1};
    rpos scale;
    rpos position;  // relative to the element's position
  };
  struct line {
    std::vector<ref<part>> parts;
    double width = 0;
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
  void add_part(const ref<part>& p);
  void new_line();
  // Drops a full page of lines, or starts a clean page when no more than a page is left.
  void next_page();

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
  std::vector<ref<line>> lines;
  ref<line> current_line;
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
  bool must_stop() const { return !(budget > 0) || sleep > 0 || wait_flag || more_flag; }
  uint64_t page_size() const;
  void feed(char byte);
  void end_of_line(const std::string& text);
};

}  // namespace lui
