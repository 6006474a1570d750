#include <gtest/gtest.h>

#include "log_capture.h"
#include "lui/element_textbox.h"
#include "mono_font.h"
#include "ui_gl.h"

namespace {

// Text boxes in the GL context "gl_dt" with the font "mono" (each
// character s x s at scale s) and the colour "red"; the handlers "more",
// "done", "f" and "sound" note their calls in the Lua list `calls`.
class UiTextbox : public UiGl {
 protected:
  void SetUp() override {
    UiGl::SetUp();
    ui->run("ui.register_font('mono', " + mono_font_definition() + ")");
    ui->run("ui.register_color('red', 1, 0, 0, 1) calls = {}");
  }

  // A box "t" of w x h at the top-left corner, with the text scale s (10
  // unless the keys give one) and the extra definition keys; added by an
  // update with dt 0, which parses nothing.
  lui::element_textbox* add(double w, double h, const std::string& keys) {
    ui->run("gl_dt.add_element('t', " + std::to_string(w) + ", " + std::to_string(h) +
            ", {type = 'textbox', font = 'mono', text_scale_x = 10, text_scale_y = 10, " + keys + R"(})
      gl_dt.hang_desktop(ui.a_ul, ui.f_none, 't')
      local function note(s) calls[#calls + 1] = s end
      gl_dt.t.more = function() note('more') end
      gl_dt.t.done = function() note('done') end
      gl_dt.t.f = function(arg) note('f:' .. tostring(arg)) end
      gl_dt.t.sound = function(name) note('sound:' .. name) end)");
    ui->update(0);
    return static_cast<lui::element_textbox*>(ui->element("t").get());
  }
  void parse(const std::string& text) { ui->run("gl_dt.control('t', {type = 'parse', parse = [==[" + text + "]==]})"); }
  void control(const std::string& type) { ui->run("gl_dt.control('t', {type = '" + type + "'})"); }
  std::string calls() { return ui->eval("table.concat(calls, ',')"); }

  // The parts line by line: "text/colour" joined by "|", lines by " // ";
  // the colour is r (red), g (the default grey), w (white) or ?.
  static std::string words(const lui::element_textbox& box) {
    std::string out;
    for (const lui::element_textbox::line& l : box.lines) {
      if (!out.empty()) out += " // ";
      bool first = true;
      for (const lui::element_textbox::part& p : box.parts_of(l)) {
        const fcolor& c = p.color;
        const char* colour = c.r == 1 && c.g == 0 ? "r" : c.r == 0.8f && c.g == 0.8f ? "g" : c.g == 1 ? "w" : "?";
        out += (first ? "" : "|") + p.text + "/" + colour;
        first = false;
      }
    }
    return out;
  }
};

TEST_F(UiTextbox, LinesOnAPage) {
  struct page_case {
    double h;
    const char* keys;
    int page_lines;
  };
  const page_case cases[] = {
      {128, "", 4},
      {100, "", 3},
      {128, "line_height = 0", 0},  // no division by zero
      {128, "line_height = -32", -4},
      {128, "page_lines = 2.9", 2},
      {128, "page_lines = -1", -1},
      {128, "page_lines = 1e300", 2147483647},
  };
  for (const page_case& c : cases) {
    lui::element_textbox* box = add(100, c.h, c.keys);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->page_lines, c.page_lines) << c.keys;
    ui->run("gl_dt.del_element('t')");
    ui->update(0);
  }
}

TEST_F(UiTextbox, DoneOnceWhenTheQueueIsEmpty) {
  add(100, 100, "");
  ui->update();
  EXPECT_EQ(calls(), "done");
  ui->update();
  EXPECT_EQ(calls(), "done");
  // A new line parses, but "done" waits for a reset.
  parse("more text");
  ui->update();
  ui->update();
  EXPECT_EQ(calls(), "done");
  control("clear");
  ui->update();
  EXPECT_EQ(calls(), "done,done");
}

TEST_F(UiTextbox, WordsAreParsedAndPlaced) {
  lui::element_textbox* box = add(100, 100, "init_parse = 'one two three four', page_lines = -1");
  ui->update();
  // "three " does not fit beside "one two " (80 of 100); "four" just fits.
  EXPECT_EQ(words(*box), "one /g|two /g // three /g|four/g");
  const double want[4][2] = {{0, 32}, {40, 32}, {0, 64}, {60, 64}};
  int n = 0;
  for (const auto& l : box->lines)
    for (const auto& p : box->parts_of(l)) {
      EXPECT_EQ(p.x, want[n][0]) << p.text;
      EXPECT_EQ(p.y, want[n][1]) << p.text;
      EXPECT_EQ(p.width, p.text.size() * 10.0);
      ++n;
    }
  EXPECT_EQ(box->lines[0].width, 80);
  EXPECT_EQ(calls(), "done");
}

// Words are measured while they are read; the widths must be the font's
// own, to the last bit, whichever way the word was read.
TEST_F(UiTextbox, PartsMeasureAsTheFontDoes) {
  std::string font = "{texture = 'atlas.png', pixelsize = 0.37";
  for (int code = 32; code < 127; ++code)
    font += ", glyph_" + std::to_string(code) + " = {advance = " + std::to_string(0.1 + (code % 9) * 0.0731) + "}";
  ui->run("ui.register_font('odd', " + font + "})");
  lui::element_textbox* box = add(1e9, 100, "font = 'odd', text_scale_x = 3.3, page_lines = -1, default_delay = 0.01");
  parse("quick brown<c>fox jumps  over the lazy dog, then more words of uneven widths. " + std::string(400, 'z') +
        " abcdefghijklmnopqrstuvwxyz " + std::string(300, 'y'));
  for (int frame = 0; frame < 10; ++frame) ui->update(0.013);
  ASSERT_GT(box->parts.size(), 15u);
  const ref<lui::font> odd = lui::get_font("odd");
  for (const lui::element_textbox::part& p : box->parts)
    EXPECT_EQ(p.width, odd->text_width({3.3, 1, 0}, p.text)) << p.text;
}

TEST_F(UiTextbox, WrapRule) {
  // A box 200 wide; each character 10 units.
  struct wrap_case {
    const char* text;
    const char* want;
  };
  const wrap_case cases[] = {
      // A line 150 wide: punctuation stays, a letter wraps.
      {"aaaaaaaaaaaaaa ,bcdef", "aaaaaaaaaaaaaa /g|,bcdef/g"},
      {"aaaaaaaaaaaaaa ?bcdef", "aaaaaaaaaaaaaa /g|?bcdef/g"},
      {"aaaaaaaaaaaaaa bcdefg", "aaaaaaaaaaaaaa /g // bcdefg/g"},
      // A line 90 wide is less than half full: the word overflows it.
      {"aaaaaaaa bcdefghijklm", "aaaaaaaa /g|bcdefghijklm/g"},
      // A line exactly half full wraps.
      {"aaaaaaaaa bcdefghijklm", "aaaaaaaaa /g // bcdefghijklm/g"},
      // A word wider than the box on an empty line stays on it.
      {"aaaaaaaaaaaaaaaaaaaaaaaaa b", "aaaaaaaaaaaaaaaaaaaaaaaaa /g // b/g"},
      // The empty part a tag makes never wraps.
      {"aaaaaaaaaaaaaaaaaaaa<x>b", "aaaaaaaaaaaaaaaaaaaa/g // b/g"},
  };
  for (const wrap_case& c : cases) {
    lui::element_textbox* box = add(200, 100, "default_delay = 0, page_lines = -1");
    parse(c.text);
    ui->update();
    EXPECT_EQ(words(*box), c.want) << c.text;
    ui->run("gl_dt.del_element('t')");
    ui->update(0);
  }
}

TEST_F(UiTextbox, MarkupTags) {
  struct tag_case {
    const char* text;
    const char* words;
    const char* calls;
    const char* log;
  };
  const tag_case cases[] = {
      {"ab <c red>cd <c>ef", "ab /g|/g|cd /r|/r|ef/g", "done", ""},
      {"<color red>a<color>b", "/g|a/r|b/g", "done", ""},
      {"<c nosuch>x", "/g|x/w", "done",
       "! lui get color warning: couldn't find color ``nosuch'' in registered colors map, returning white\n"},
      {"<C red>x", "/g|x/g", "done", ""},  // names are compared exactly
      {"a>b <e f <x>", "a>b /g|/g|/g", "f:<x,done", ""},
      {"< e f>z", "/g|z/g", "done", ""},  // an empty tag name does nothing
      {"<e>", "/g|/g", "done",
       "! element textbox parser finish tag warning: event tag specified, but no callback fn name; ignoring\n"},
      {"<e f>", "/g|/g", "f:nil,done", ""},
      {"<event f x y>", "/g|/g", "f:x,done", ""},
      {"<e nothere>", "/g|/g", "done", ""},
      {"<sound>", "/g|/g", "done",
       "! element textbox parser finish tag warning: sound tag specified, but no soundable name; ignoring\n"},
      {"<sound bell ring>", "/g|/g", "sound:bell,done", ""},
      {"ab<n>cd<newline>", "ab/g // cd/g // /g", "done", ""},
      {"<n><n>x", "/g // /g // x/g", "done", ""},
      {"abc <e f", "abc /g|/g", "f:nil,done",
       "! gui textbox parse warning: parse data line ends in tag\n! --- data is: abc <e f\n"},
      {"<e f", "/g", "f:nil,done", "! gui textbox parse warning: parse data line ends in tag\n! --- data is: <e f\n"},
      {"a<w>b", "a/g", "", ""},
      {"a<wait>b", "a/g", "", ""},
      {"a<p>b", "a/g", "more", ""},
      {"a<page>b", "a/g", "more", ""},
      {"<>a", "/g|a/g", "done", ""},
  };
  for (const tag_case& c : cases) {
    ui->run("calls = {}");
    log_capture log;
    lui::element_textbox* box =
        add(1000, 100, std::string("default_delay = 0, page_lines = -1, init_parse = [==[") + c.text + "]==]");
    ui->update();
    EXPECT_EQ(words(*box), c.words) << c.text;
    EXPECT_EQ(calls(), c.calls) << c.text;
    EXPECT_EQ(log.text(), c.log) << c.text;
    EXPECT_EQ(box->state, lui::element_textbox::in_text) << c.text;
    ui->run("gl_dt.del_element('t')");
    ui->update(0);
  }
}

TEST_F(UiTextbox, TheBudgetPacesTheParse) {
  // At the default 0.01 s per character, a frame of 0.02 s parses 200.
  lui::element_textbox* box = add(100000, 100, "page_lines = -1");
  parse(std::string(1000, 'a'));
  ui->update(0.02);
  EXPECT_GE(box->word_buffer.size(), 199u);
  EXPECT_LE(box->word_buffer.size(), 201u);
  EXPECT_EQ(box->queue.size(), 1u);
  EXPECT_EQ(box->queue_head, box->word_buffer.size());
  ui->update(0.02);
  EXPECT_GE(box->word_buffer.size(), 399u);
  EXPECT_LE(box->word_buffer.size(), 401u);
  // Tags cost nothing, except "gui", which costs a character.
  for (const char* tags : {"<x><y><z>", "<gui><gui>"}) {
    control("reset");
    parse(tags);
    ui->update(0.02);
    EXPECT_NEAR(box->budget, std::string(tags) == "<gui><gui>" ? 1.98 : 2, 1e-9) << tags;
  }
}

TEST_F(UiTextbox, SleepAndDelay) {
  // Binary fractions keep the sums exact: 1/64 s per character, frames of 1/16 s.
  lui::element_textbox* box = add(1000, 100, "default_delay = 0.015625, page_lines = -1");
  parse("ab<s 0.46875>cd");
  ui->update(0.0625);
  EXPECT_EQ(words(*box), "ab/g");
  EXPECT_EQ(box->budget, 6.25 - 2 * 0.015625);
  for (int frame = 2; frame <= 8; ++frame) {
    ui->update(0.0625);
    EXPECT_EQ(words(*box), "ab/g") << frame;
  }
  EXPECT_EQ(box->reveal, 8 * 0.625);  // the reveal runs on meanwhile
  // The ninth frame takes the sleep to -1/32, which goes to the budget.
  ui->update(0.0625);
  EXPECT_EQ(words(*box), "ab/g|cd/g");
  EXPECT_EQ(box->budget, 6.21875 + 0.03125 + 6.25 - 2 * 0.015625);

  struct delay_case {
    const char* tag;
    double delay;
  };
  const delay_case delays[] = {{"<d 5>", 5 * 0.015625}, {"<delay 0.5>", 0.5 * 0.015625},
                               {"<d>", 0.015625},       {"<d 0>", 0},
                               {"<d abc>", 0},          {"<s>", 0.015625}};
  for (const delay_case& c : delays) {
    control("reset");
    parse(c.tag);
    ui->update(0.0625);
    EXPECT_EQ(box->delay, c.delay) << c.tag;
  }
  EXPECT_EQ(box->sleep, 1);  // "<s>" sleeps for a second
}

// A delay or sleep that is no finite number would stop the box for good
// (a NaN or infinite budget, an endless sleep): the tag is refused and
// the text after it comes out at the delay before it.
TEST_F(UiTextbox, NonFiniteDelaysAndSleepsAreIgnored) {
  lui::element_textbox* box = add(1000, 100, "default_delay = 0.015625, page_lines = -1");
  for (const char* tag : {"<d nan>", "<d inf>", "<d -inf>", "<delay -nan>", "<s nan>", "<s inf>", "<sleep infinity>"}) {
    log_capture log;
    control("reset");
    parse(std::string("<d 2>") + tag + "xy");
    for (int frame = 0; frame < 3; ++frame) ui->update(0.0625);
    EXPECT_EQ(words(*box), "/g|/g|xy/g") << tag;  // each tag ends an empty word
    EXPECT_EQ(box->delay, 2 * 0.015625) << tag;
    EXPECT_EQ(box->sleep, 0) << tag;
    EXPECT_NE(log.text().find("is not a finite number; ignoring"), std::string::npos) << tag << ": " << log.text();
  }
  log_capture log;
  ui->run("gl_dt.add_element('u', 100, 100, {type = 'textbox', font = 'mono', default_delay = 0/0})");
  ui->update(0);
  EXPECT_EQ(static_cast<lui::element_textbox*>(ui->element("u").get())->default_delay, 0.01);
  EXPECT_EQ(log.text(),
            "! element textbox lua init warning: default delay is not a finite number, will default to 0.01\n");
}

TEST_F(UiTextbox, FreeCharactersParseAtOnce) {
  lui::element_textbox* box = add(100000, 100, "page_lines = -1");
  parse("<d 0>" + std::string(5000, 'a') + " b");
  ui->update(0.001);
  EXPECT_EQ(words(*box), "/g|" + std::string(5000, 'a') + " /g|b/g");
  EXPECT_EQ(calls(), "done");
}

TEST_F(UiTextbox, PagesMoreAndDone) {
  // Each word fills a line of the 100-wide box; a frame of 1/128 s parses
  // one word of ten characters (5/64 s each), three lines make a page.
  const std::string text = "aaaaaaaaa bbbbbbbbb ccccccccc ddddddddd eeeeeeeee";
  lui::element_textbox* box = add(100, 96, "default_delay = 0.078125, init_parse = '" + text + "'");
  EXPECT_EQ(box->page_lines, 3);
  const char* after[] = {"", "", "more", "more"};
  for (int frame = 0; frame < 4; ++frame) {
    ui->update(1.0 / 128);
    EXPECT_EQ(calls(), after[frame]) << frame;
    EXPECT_EQ(box->lines.size(), std::min(frame + 1, 3)) << frame;
  }
  // Exactly a page of lines: "more" starts a clean page.
  control("more");
  ui->update(1.0 / 128);
  EXPECT_EQ(words(*box), "ddddddddd /g");
  EXPECT_EQ(box->scroll_offset, 0);
  ui->update(1.0 / 128);
  ui->update(1.0 / 128);
  EXPECT_EQ(words(*box), "ddddddddd /g // eeeeeeeee/g");
  EXPECT_EQ(calls(), "more,done");

  // Five lines in one frame: "more" keeps the last two at the top.
  control("reset");
  ui->run("calls = {}");
  parse(text);
  ui->update(5.0 / 128);
  EXPECT_EQ(box->lines.size(), 5u);
  EXPECT_EQ(calls(), "more");
  control("more");
  ui->update(0);
  EXPECT_EQ(words(*box), "ddddddddd /g // eeeeeeeee/g");
  EXPECT_EQ(box->scroll_offset, -96);
  EXPECT_EQ(box->reveal, 0);
  EXPECT_EQ(calls(), "more,done");
}

TEST_F(UiTextbox, APageTagWaitsUntilMore) {
  lui::element_textbox* box = add(1000, 100, "default_delay = 0, init_parse = 'ab <e f>cd <p>ef'");
  ui->update();
  ui->update();
  EXPECT_EQ(calls(), "f:nil,more");
  EXPECT_TRUE(box->wait_flag);
  // No more than a page of lines: a clean page, parsed on from the tag.
  control("more");
  ui->update();
  EXPECT_EQ(words(*box), "ef/g");
  EXPECT_EQ(calls(), "f:nil,more,done");
}

TEST_F(UiTextbox, ClearKeepsTheQueueAndResetDropsIt) {
  lui::element_textbox* box = add(100000, 100, "page_lines = -1, init_parse = '" + std::string(300, 'a') + " b'");
  ui->update(0.01);  // a hundred characters
  ASSERT_FALSE(box->queue.empty());
  control("clear");
  ui->update(0.1);
  EXPECT_EQ(words(*box), std::string(200, 'a') + " /g|b/g");
  EXPECT_EQ(calls(), "done");
  parse("c");
  parse("d");
  ui->update(0);
  control("reset");
  ui->update(0);
  EXPECT_TRUE(box->queue.empty());
  EXPECT_EQ(words(*box), "");
  EXPECT_EQ(calls(), "done,done");
}

TEST_F(UiTextbox, RevealDrawsTheFirstCharacters) {
  // Scale 1: 60 characters to a line of the 60-wide box, lines 2 apart.
  lui::element_textbox* box = add(60, 60, "text_scale_x = 1, text_scale_y = 1, line_height = 2, page_lines = -1");
  std::string text;
  for (int i = 0; i < 50; ++i) text += "abcde ";
  parse(text);  // 300 characters
  auto drawn = [&] { return quads(feedback([&] { box->render(); }, 40000)).size(); };
  // 0.01 s per character: 1000 shown a second, whatever has been parsed.
  ui->update(0.05);
  EXPECT_EQ(drawn(), 50u);
  ui->update(0.05);
  EXPECT_EQ(drawn(), 100u);
  for (double delay : {0.0, -1.0}) {
    box->delay = delay;
    EXPECT_EQ(drawn(), 300u) << delay;
  }
  // Blanks count: the first 9 characters are "abcde abc".
  box->delay = 0.01;
  box->reveal = 0.09;
  auto q = quads(feedback([&] { box->render(); }));
  ASSERT_EQ(q.size(), 9u);
  EXPECT_NEAR(q[8][0].x, 8, 1e-3);
}

TEST_F(UiTextbox, DrawsLinesColouredAndScrolled) {
  // A green bar along the top, drawn just before the text box and not
  // moved by its scroll.
  ui->run(R"(gl_dt.add_element('bar', 64, 4, {type = 'icon', renderable = {type = 'box', color = '00ff00ff'}})
    gl_dt.hang_desktop(ui.a_ul, ui.f_none, 'bar'))");
  // Characters 8 x 8, lines 16 apart, two lines to a page.
  lui::element_textbox* box =
      add(64, 32, "text_scale_x = 8, text_scale_y = 8, line_height = 16, default_delay = 0, text_color = '0000ff'");
  parse("ab <c red>cd <n>e <n>f");
  ui->update();
  ASSERT_EQ(box->lines.size(), 3u);
  auto draw = [&] {
    glClear(GL_COLOR_BUFFER_BIT);
    ui->ctx->render();
  };
  draw();
  const std::array<int, 4> blue{0, 0, 255, 255}, red{255, 0, 0, 255}, white{255, 255, 255, 255};
  const std::array<int, 4> green{0, 255, 0, 255};
  EXPECT_EQ(ui_pixel(40, 2), green);
  EXPECT_EQ(ui_pixel(4, 12), blue);    // "a", standing on the line at 16
  EXPECT_EQ(ui_pixel(28, 12), red);    // "c"
  EXPECT_EQ(ui_pixel(4, 28), red);     // "e" on the second line
  EXPECT_EQ(ui_pixel(4, 44), white);   // the third line is on the next page
  EXPECT_EQ(ui_pixel(52, 12), white);  // after "cd "
  control("more");
  ui->update(0);
  box->reveal = 1;
  draw();
  EXPECT_EQ(ui_pixel(4, 12), red);  // "f" moved up to the top
  EXPECT_EQ(ui_pixel(40, 2), green);
  EXPECT_EQ(ui_pixel(4, 28), white);
  GLdouble modelview[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
  EXPECT_EQ(modelview[13], 0);  // the scroll is popped again
}

TEST_F(UiTextbox, WithoutAFontTheTextStillRuns) {
  log_capture log;
  ui->run(R"(gl_dt.add_element('t', 100, 100, {type = 'textbox', font = 'lost', init_parse = 'a b <e f>c'})
             gl_dt.t.f = function() calls[#calls + 1] = 'f' end
             gl_dt.t.done = function() calls[#calls + 1] = 'done' end)");
  EXPECT_EQ(log.text(), "! element textbox lua init warning: can't get font ``lost''\n");
  ui->update();
  auto* box = static_cast<lui::element_textbox*>(ui->element("t").get());
  EXPECT_EQ(calls(), "f,done");
  EXPECT_EQ(box->lines.size(), 1u);
  EXPECT_EQ(box->lines[0].width, 0);
  EXPECT_TRUE(feedback([&] { box->render(); }).empty());
}

TEST_F(UiTextbox, KeepsItsFontWhenTheNameIsRegisteredAgain) {
  lui::element_textbox* box = add(1000, 100, "default_delay = 0, init_parse = 'ab'");
  ui->run("ui.register_font('mono', {texture = 'atlas.png', pixelsize = 1})");
  lui::clear_fonts();
  ui->update();
  EXPECT_EQ(box->lines[0].width, 20);
  EXPECT_EQ(quads(feedback([&] { box->render(); })).size(), 2u);
}

}  // namespace
