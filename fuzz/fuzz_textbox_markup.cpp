// The text box's markup parser over arbitrary script text: the first byte
// picks the page size, the delay and the width, the rest is queued line by
// line ('\n' ends a line) and parsed for a bounded number of frames, with
// "more" answered as a script would. Tags may call handlers that raise
// errors or queue commands. Nothing may crash, read past the text, run
// without end or leave the Lua stack unbalanced, and the box may never
// stall for good: its budget stays a number and its delay and sleep stay
// finite, or no frame would refill the budget.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <lua.hpp>
#include <string>

#include "fuzz_check.h"
#include "lui/context.h"
#include "lui/element_textbox.h"
#include "lui/font.h"
#include "lui/ui_table.h"
#include "screen.h"
#include "ui_fuzz.h"

namespace {

// Every byte a glyph of its own width, so that words wrap.
ref<lui::font> measuring_font() {
  ref<lui::font> f(new lui::font);
  f->pixelsize = 1;
  for (int code = 0; code < 256; ++code) {
    lui::font::glyph g;
    g.advance = 0.25 + (code % 7) * 0.125;
    f->define_glyph(static_cast<unsigned char>(code), g);
  }
  return f;
}

const int page_lines[] = {-1, 0, 1, 3};
const double delays[] = {0, 0.01, 0.001, -0.01};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ui_fuzz::set_up_once();
  if (size == 0) return 0;
  const uint8_t setup = data[0];
  lua_State* L = luaL_newstate();
  lua_atpanic(L, ui_fuzz::escaped_error);
  luaL_openlibs(L);
  lui::register_functions(L, "ui");
  {
    lui::context ctx;
    ctx.init(L, "fuzz_dt", {400, 300, 0});
    const std::string definition = "fuzz_dt.add_element('t', " + std::to_string((setup & 16) ? 0 : 200) +
                                   ", 100, {type = 'textbox', text_scale_x = 16, text_scale_y = 16, page_lines = " +
                                   std::to_string(page_lines[setup & 3]) +
                                   ", default_delay = " + std::to_string(delays[(setup >> 2) & 3]) +
                                   R"(})
      local t = fuzz_dt.t
      t.more = function() end
      t.done = function() end
      t.sound = function(name) assert(type(name) == 'string') end
      t.f = function(arg) end
      t.boom = function() error('boom') end
      t.ctl = function(kind) fuzz_dt.control('t', {type = kind}) end
      fuzz_dt.hang_desktop(ui.a_ul, ui.f_none, 't'))";
    if (luaL_dostring(L, definition.c_str()) != LUA_OK) ui_fuzz::escaped_error(L);
    ctx.update(0);
    ref<lui::element> e = ctx.find_element("t");
    if (!e) std::abort();
    auto* box = static_cast<lui::element_textbox*>(e.get());
    box->font = measuring_font();

    // The text goes into the queue from a copy of its own, so that a read
    // past a line's end reads past the copy.
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    size_t start = 0;
    while (start <= text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      box->control({{"type", "parse"}, {"parse", text.substr(start, end - start)}});
      start = end + 1;
    }
    const int top = lua_gettop(L);
    // "done" fired already, at the update that added the box: parsing ends
    // with the queue.
    for (int frame = 0; frame < 300 && !(box->done_flag && box->queue.empty()); ++frame) {
      ctx.update(0.02);
      if (box->more_flag && (frame & 1)) box->control({{"type", "more"}});
      check(!std::isnan(box->budget), "the text box's budget is NaN");
      check(std::isfinite(box->delay), "the text box's delay is not finite");
      check(std::isfinite(box->sleep), "the text box's sleep is not finite");
      if (lua_gettop(L) != top) {
        std::fprintf(stderr, "the Lua stack moved by %d\n", lua_gettop(L) - top);
        std::abort();
      }
    }
  }
  lua_close(L);
  return 0;
}
