/*
 * Parses queued markup into parts and lines under a time budget and draws a growing share of them.
 * update runs parse_step, which feeds bytes to a two-state parser; finished words go through
 * place_last_part, finished tags through finish_tag. Two counters run apart: budget limits the
 * parsing, reveal the drawing. wait_flag, more_flag and sleep hold the parser back, and an
 * interrupted line returns to the front of the queue with queue_head marking where to go on.
 */
#include "lui/element_textbox.h"

#include <GL/glew.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "lui/color.h"
#include "lui/quad_batch.h"
#include "util/log.h"
#include "util/luahelp.h"
#include "util/stringutil.h"

namespace lui {

namespace {

// Characters drawn when the delay gives no rate.
constexpr double all_characters = 10000;

// Punctuation that begins a part stays on the line of the word before it.
bool keeps_to_line(const std::string& text) {
  // An empty part counts as keeping to its line, so flushing an empty word cannot cause a wrap.
  return text.empty() || std::strchr("!*)+-=]}';:,./?", text[0]) != nullptr;
}

}  // namespace

void element_textbox::lua_init(lua_State* L) {
  const std::string font_name = luahelp::table_get_string(L, "font", "");
  font = get_font(font_name);
  if (!font) log_line('!', "element textbox lua init warning: can't get font ``", font_name, "''");
  line_height = luahelp::table_get_number(L, "line_height", 32);
  // No line height gives no lines on a page rather than a division by zero.
  const double fitting = line_height == 0 ? 0 : size.y / line_height;
  // The fraction is cut off: a box 100 high with lines of 32 gives 3.125, so 3 lines.
  page_lines = luahelp::truncate_to_int(luahelp::table_get_number(L, "page_lines", fitting));
  default_delay = luahelp::table_get_number(L, "default_delay", 0.01);
  if (!std::isfinite(default_delay)) {
    log_line('!', "element textbox lua init warning: default delay is not a finite number, will default to 0.01");
    default_delay = 0.01;
  }
  const vecco<double, 3> s = luahelp::table_get_vec3(L, "text_scale", {{32, 32, 0}});
  text_scale = {s[0], s[1], s[2]};
  text_color = luahelp::table_get_fcolor(L, "text_color", {0.8f, 0.8f, 0.8f, 1});
  const std::string init_parse = luahelp::table_get_string(L, "init_parse", "");
  if (!init_parse.empty()) queue.push_back(init_parse);
  // Must follow the reading of text_color and default_delay, which it copies into the current
  // values. The queue survives it, so init_parse is not lost.
  reset();
}

void element_textbox::reset() {
  parts.clear();
  lines.clear();
  cursor = rpos{};
  state = in_text;
  word_buffer.clear();
  current_color = text_color;
  budget = sleep = reveal = 0;
  wait_flag = more_flag = done_flag = false;
  scroll_offset = 0;
  delay = default_delay;
}

uint64_t element_textbox::page_size() const {
  // As a count, a negative page never fills and a page of 0 always does.
  return static_cast<uint64_t>(static_cast<int64_t>(page_lines));
}

void element_textbox::update(double dt) {
  parse_step(dt);
  // The flag is set before the handler runs and stays until next_page or reset, so a full page is
  // announced once. A line counts as soon as it is started.
  if (page_size() <= lines.size() && !more_flag) {
    more_flag = true;
    fire_event("more");
  }
  // done_flag is cleared only by reset, so lines queued later on the same page do not bring a
  // second "done".
  if (!done_flag && !more_flag && queue.empty()) {
    done_flag = true;
    fire_event("done");
  }
  element::update(dt);
}

void element_textbox::make_measured_part(const char* bytes, size_t length, double width) {
  parts.emplace_back(bytes, length, current_color);
  parts.back().width = width;
  place_last_part();
}

void element_textbox::add_part(part&& p) {
  parts.push_back(std::move(p));
  place_last_part();
}

void element_textbox::place_last_part() {
  part& p = parts.back();
  const size_t index = parts.size() - 1;
  // The part is already stored, so a new line begins at its own index. The reference p stays
  // valid, since start_line changes only the lines.
  if (lines.empty()) start_line(index);
  // A word wraps only off a line at least half full, so a long word on a
  // short line overflows the box instead of standing alone.
  const double width = lines.back().width;
  // In a box 400 wide, a word of 180 after 250 wraps, since 430 is too wide and 250 is at least
  // 200. A word of 300 after 150 stays, since 150 is less than 200.
  if (width + p.width > size.x && width >= size.x / 2 && !keeps_to_line(p.text)) start_line(index);
  line& current = lines.back();
  p.x = cursor.x;
  p.y = cursor.y;
  cursor.x += p.width;
  current.width += p.width;
  ++current.count;
}

void element_textbox::parse_step(double dt) {
  // Counted before the early returns, so parsed text goes on appearing during a sleep or wait. At
  // a delay of 0.01 a second reveals 10 / 0.01 = 1000 characters but pays for parsing 10000 bytes,
  // which keeps the parser ahead.
  reveal += 10 * dt;
  if (sleep > 0) {
    sleep -= dt;
    if (sleep > 0) return;
    budget -= sleep;  // the overshoot goes to this frame
  }
  if (wait_flag) return;
  budget += 100 * dt;
  // With no font from the start both pointers are null and the table keeps its zeros, so words
  // measure 0. A change of text_scale.x alone does not remake the table.
  if (advance_font_ != font.get()) {
    advance_font_ = font.get();
    for (int code = 0; code < 256; ++code)
      advance_[code] = font ? font->scaled_advance(static_cast<unsigned char>(code), text_scale.x) : 0;
  }
  while (!queue.empty() && budget > 0 && !(sleep > 0) && !wait_flag) {
    // The line leaves the queue while it is fed: the handlers of its tags
    // run in the middle of it.
    std::string text = std::move(queue.front());
    size_t at = queue_head;
    queue.pop_front();
    // queue_head belongs to the front line only; the line now at the front has to start at its
    // first byte.
    queue_head = 0;
    const size_t start = at;
    // Unlike the loop's condition, must_stop also looks at more_flag, so a waiting page puts the
    // line back unread. An empty line passes, as it has nothing to hold back.
    if (at < text.size() && must_stop()) {
      queue.push_front(std::move(text));
      queue_head = at;
      return;
    }
    const size_t n = text.size();
    while (at < n) {
      if (state == in_text && text[at] != ' ' && text[at] != '<') {
        // A run of word bytes, taken at once: of the reasons to stop, only
        // the budget can change within it.
        // The width adds up as text_width adds it, byte after byte from 0.
        size_t end = at;
        double width = 0;
        while (end < n) {
          const unsigned char byte = static_cast<unsigned char>(text[end]);
          if (byte == ' ' || byte == '<') break;
          width += advance_[byte];
          ++end;
        }
        bool cut = false;
        if (delay != 0) {
          for (size_t i = at; i < end; ++i) {
            budget -= delay;
            // With delay 0.5 and budget 1, "hello" is cut after "he": those two bytes go to
            // word_buffer and the rest waits for a later frame. The line's last byte is not held
            // back, since nothing follows it.
            if (i + 1 < n && !(budget > 0)) {
              end = i + 1;
              cut = true;
              break;
            }
          }
        }
        // The shortcut needs an empty word_buffer, because width covers only the bytes of this
        // run. Otherwise the run joins the buffer, and the blank or bracket that ends the word
        // reaches feed, which flushes it.
        if (!cut && end < n && text[end] == ' ' && word_buffer.empty()) {
          // The blank ends a whole word: one part, straight from the line.
          budget -= delay;
          make_measured_part(text.data() + at, end + 1 - at, width + advance_[static_cast<unsigned char>(' ')]);
          at = end + 1;
        } else {
          word_buffer.append(text, at, end - at);
          at = end;
        }
      } else {
        feed(text[at]);
        ++at;
      }
      if (at < n && must_stop()) {
        queue.push_front(std::move(text));
        queue_head = at;
        return;
      }
    }
    // The text serves only the warning there; for a resumed line it is just the piece read this
    // time.
    end_of_line(start ? text.substr(start) : text);
  }
}

void element_textbox::feed(char byte) {
  if (state == in_text) {
    if (byte == ' ') {
      budget -= delay;
      word_buffer += byte;
      flush_word();
    } else if (byte == '<') {
      // Flushed before the tag is read, so the word before it keeps the old colour. An empty word
      // makes a part too, which is why two newline tags in a row leave a blank line.
      flush_word();
      tag_words.clear();
      state = in_tag;
    } else {
      budget -= delay;
      word_buffer += byte;
    }
    return;
  }
  if (byte == ' ') {
    // Two blanks in a row add an empty word, which then counts as an argument.
    tag_words.push_back(tag_word_buffer);
    tag_word_buffer.clear();
  } else if (byte == '>') {
    tag_words.push_back(tag_word_buffer);
    tag_word_buffer.clear();
    state = in_text;
    finish_tag();
  } else {
    tag_word_buffer += byte;
  }
}

void element_textbox::end_of_line(const std::string& text) {
  if (state == in_text) {
    flush_word();
    return;
  }
  log_line('!', "gui textbox parse warning: parse data line ends in tag");
  log_line('!', "--- data is: ", text);
  // Closes the tag as if its bracket had come, so the next line starts as text.
  tag_words.push_back(tag_word_buffer);
  tag_word_buffer.clear();
  state = in_text;
  finish_tag();
}

void element_textbox::finish_tag() {
  const size_t k = tag_words.size();
  if (k == 0) return;
  const std::string& name = tag_words[0];
  if (name == "color" || name == "c") {
    current_color = k == 1 ? text_color : get_color(tag_words[1]);
  } else if (name == "gui") {
    budget -= delay;
  } else if (name == "page" || name == "p") {
    // more_flag is set here along with the event, so the check in update does not fire "more"
    // again.
    wait_flag = more_flag = true;
    fire_event("more");
  } else if (name == "newline" || name == "n") {
    if (!lines.empty() && lines.back().count) new_line();
  } else if (name == "delay" || name == "d") {
    // The argument is a factor: with a default of 0.01, 5 gives 0.05. A factor of 0 makes parsing
    // free and lets render show everything.
    const double d = k == 1 ? default_delay : parse_double_prefix(tag_words[1]) * default_delay;
    // A NaN or infinite delay would leave the budget where no frame refills it.
    if (std::isfinite(d))
      delay = d;
    else
      log_line('!', "element textbox parser finish tag warning: delay ``", tag_words[1],
               "'' is not a finite number; ignoring");
  } else if (name == "sleep" || name == "s") {
    const double s = k == 1 ? 1 : parse_double_prefix(tag_words[1]);
    if (std::isfinite(s))
      sleep = s;
    else
      log_line('!', "element textbox parser finish tag warning: sleep ``", tag_words[1],
               "'' is not a finite number; ignoring");
  } else if (name == "wait" || name == "w") {
    wait_flag = true;
  } else if (name == "event" || name == "e") {
    if (k == 1)
      log_line('!',
               "element textbox parser finish tag warning: event tag specified, but no callback fn name; ignoring");
    else if (k == 2)
      fire_event(tag_words[1]);
    else
      fire_event_with_arg(tag_words[1], tag_words[2]);
  } else if (name == "sound") {
    if (k == 1)
      log_line('!', "element textbox parser finish tag warning: sound tag specified, but no soundable name; ignoring");
    else
      fire_event_with_arg("sound", tag_words[1]);
  }
}

void element_textbox::flush_word() {
  parts.emplace_back(word_buffer.data(), word_buffer.size(), current_color);
  word_buffer.clear();
  part& p = parts.back();
  p.width = font ? font->text_width(text_scale, p.text) : 0;
  place_last_part();
}

// The next part to be stored will be the line's first, hence the index one past the end.
void element_textbox::new_line() { start_line(parts.size()); }

void element_textbox::start_line(size_t first) {
  lines.push_back(line{first, 0, 0});
  cursor.x = 0;
  // The cursor starts at 0 and the first line moves it too, so that line lies one line height
  // below the element's position.
  cursor.y += line_height;
}

void element_textbox::next_page() {
  if (page_size() >= lines.size()) {
    reset();
  } else {
    // With 3 lines per page, 5 lines and lines[3].first at 20, 3 lines and 20 parts go and the
    // fourth line's first becomes 0. Parts keep their y, so scroll_offset drops by 96 at a line
    // height of 32 and brings that line from 128 to 32. A negative page_lines cannot get here, as
    // page_size is then huge.
    const size_t dropped = lines[static_cast<size_t>(page_lines)].first;
    lines.erase(lines.begin(), lines.begin() + page_lines);
    parts.erase(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(dropped));
    for (line& l : lines) l.first -= dropped;
    scroll_offset -= page_lines * line_height;
  }
  more_flag = false;
}

void element_textbox::control(const std::map<std::string, std::string>& params) {
  const std::string type = strmap_get_string(params, "type");
  if (type == "clear") {
    reset();
  } else if (type == "reset") {
    reset();
    queue.clear();
    queue_head = 0;
  } else if (type == "parse") {
    queue.push_back(strmap_get_string(params, "parse"));
  } else if (type == "more") {
    // next_page resets reveal only when it clears the page; this makes carried-over lines appear
    // from their first character too.
    reveal = 0;
    next_page();
  }
}

void element_textbox::render() {
  if (!font) return;
  double shown = delay > 0 ? std::floor(reveal / delay) : all_characters;
  quad_batch::scope batching;
  quad_batch& batch = ui_batch();
  batch.flush();  // what waits is drawn without the scroll
  glPushMatrix();
  glTranslated(0, std::trunc(scroll_offset), 0);
  // Lines beyond the page are already placed but stay undrawn until next_page moves them up.
  for (size_t i = 0; i < lines.size() && i < page_size() && shown > 0; ++i) {
    for (const part& p : parts_of(lines[i])) {
      if (!(shown > 0)) break;
      const std::string& text = p.text;
      // With 8 characters to show, "Hello " is drawn whole and takes 6, and "world" is cut to
      // "wo".
      const size_t count = static_cast<double>(text.size()) > shown ? static_cast<size_t>(shown) : text.size();
      batch.color(p.color);
      const rpos pen{position.x + p.x, position.y + p.y, 0};
      font->draw_string(batch, pen, text_scale, count == text.size() ? text : text.substr(0, count), false);
      shown -= static_cast<double>(count);
    }
  }
  // The batch must be drawn before the matrix is popped, or the text would lose its scroll.
  batch.flush();
  glPopMatrix();
}

}  // namespace lui
