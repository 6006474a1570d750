// A UI context driven by arbitrary bytes: additions, deletions, hangs with
// any anchor and flip, control messages, input events and updates in any
// order. Nothing may crash, loop without end (a hang below itself) or leave
// the Lua stack unbalanced.
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <lua.hpp>
#include <map>
#include <string>

#include "lui/context.h"
#include "lui/element.h"
#include "lui/ui_table.h"
#include "screen.h"
#include "ui_fuzz.h"

namespace {

// next() gives 0 once the bytes run out, so an operation cut short still finishes, with zeros for
// what it lacks. at never passes size.
struct reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool more() const { return at < size; }
  uint8_t next() { return at < size ? data[at++] : 0; }
};

// So few names make separate operations meet on the same element, including adds of a name already
// used and hangs of an element on itself.
const char* const names[] = {"", "a", "b", "c", "d", "AUTO0"};
const char* const types[] = {"none", "button", "icon", "slide"};

std::string name(reader& in) { return names[in.next() % 6]; }

// One byte packs several choices: the low two bits pick the type, 4 sets draggable and 8 picks the
// key of the box table. 13, for example, gives a draggable button with the box under "renderable".
void add(lui::context& ctx, lua_State* L, reader& in) {
  const std::string element_name = name(in);
  const uint8_t type = in.next();
  const double w = in.next(), h = in.next();
  lua_newtable(L);
  lua_pushstring(L, types[type % 4]);
  lua_setfield(L, -2, "type");
  lua_pushboolean(L, type & 4);
  lua_setfield(L, -2, "draggable");
  lua_pushnumber(L, static_cast<int8_t>(in.next()));
  lua_setfield(L, -2, "z_offset");
  lua_newtable(L);
  lua_pushstring(L, "box");
  lua_setfield(L, -2, "type");
  // The inner table is on top here and setfield pops it, which leaves the definition table on top
  // for the call below.
  lua_setfield(L, -2, (type & 8) ? "renderable" : "up_renderable");
  lui::script_new_element(L, ctx.name, element_name, w, h);
  lua_pop(L, 1);
}

void send(lui::context& ctx, reader& in) {
  SDL_Event e{};
  switch (in.next() % 4) {
    case 0:
      e.type = SDL_MOUSEMOTION;
      e.motion.x = in.next();
      e.motion.y = in.next();
      break;
    case 1:
      e.type = (in.next() & 1) ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
      e.button.button = in.next() % 4;
      break;
    case 2:
      e.type = (in.next() & 1) ? SDL_KEYDOWN : SDL_KEYUP;
      e.key.keysym.scancode = static_cast<SDL_Scancode>(in.next());
      break;
    default:
      e.type = SDL_TEXTINPUT;
      break;
  }
  ctx.handle_event(&e);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ui_fuzz::set_up_once();
  lua_State* L = luaL_newstate();
  lua_atpanic(L, ui_fuzz::escaped_error);
  lui::register_functions(L, "ui");
  {
    // The context works on L, so it lives in a block that ends before lua_close.
    lui::context ctx;
    ctx.init(L, "fuzz_dt", {200, 150, 0});
    reader in{data, size};
    // Each round takes at least the operation byte, so the loop ends after at most size rounds.
    while (in.more()) {
      const int top = lua_gettop(L);
      switch (in.next() % 8) {
        case 0:
          add(ctx, L, in);
          break;
        case 1:
          ctx.queue_del(name(in));
          break;
        case 2: {
          const std::string parent = name(in), child = name(in);
          ctx.queue_hang(parent, static_cast<int8_t>(in.next()), static_cast<int8_t>(in.next()), child);
          break;
        }
        case 3: {
          const std::string child = name(in);
          ctx.queue_hang_desktop(static_cast<int8_t>(in.next()), static_cast<int8_t>(in.next()), child);
          break;
        }
        case 4:
          ctx.queue_control(name(in), {{"alpha", std::to_string(in.next() / 255.0)}});
          break;
        case 5:
          send(ctx, in);
          break;
        case 6:
          ctx.update(in.next() / 100.0);
          break;
        default:
          // Without such an element the flag byte is not read and becomes the next operation.
          if (ref<lui::element> e = ctx.find_element(name(in))) e->set_inactive(in.next() & 1);
          break;
      }
      if (lua_gettop(L) != top) {
        std::fprintf(stderr, "the Lua stack moved by %d\n", lua_gettop(L) - top);
        std::abort();
      }
    }
    // One more update, so that requests still queued when the bytes ran out are processed before
    // the context goes.
    ctx.update(0.02);
  }
  lua_close(L);
  return 0;
}
