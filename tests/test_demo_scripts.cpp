/*
 * Runs the packed Lua scripts in a bare Lua state, with no window, and checks them with chunks of
 * Lua assertions. Before each test the fixture mounts the archive, publishes the loader through a
 * global pointer, and then registers the script API, which loads the library modules through it.
 * The log of that load is kept, so that a test can demand it was silent. All chunks of one test
 * share one state, so globals set by an earlier chunk or include are there for the later ones.
 */
#include <gtest/gtest.h>

#include <lua.hpp>

#include "game.h"
#include "game_rn.h"
#include "log_capture.h"
#include "lui/font.h"
#include "lui/ui_table.h"
#include "script_api.h"
#include "util/loader.h"

namespace {

// The demo game's scripts as the build packed them into data.glob.
class DemoScripts : public testing::Test {
 protected:
  void SetUp() override {
    // Made once for the process and not torn down, so later tests find the generator already
    // there.
    if (!game::RN) game::init_RN();
    // A failure here returns before the Lua state exists; the test body is skipped but TearDown
    // still runs, hence its null check on L.
    ASSERT_EQ(loader_.add_glob(std::string(MARROWVALE_SHARE_DIR) + "/data.glob"), 0);
    loader_instance = &loader_;
    L = luaL_newstate();
    luaL_openlibs(L);
    lui::register_functions(L, "ui");
    log_capture captured;
    game::register_script_api(L);
    library_log_ = captured.text();
  }
  void TearDown() override {
    lui::clear_fonts();
    if (L) lua_close(L);
    // The loader is a member and dies with the fixture, so the global pointer must not outlive it.
    loader_instance = nullptr;
  }
  // The first failing assert ends its chunk, but the failure is not fatal to the test: later
  // checks still run.
  void check(const char* chunk) {
    if (luaL_dostring(L, chunk) != LUA_OK) ADD_FAILURE() << game::pop_error_text(L);
  }
  loader loader_;
  lua_State* L = nullptr;
  std::string library_log_;
};

TEST_F(DemoScripts, LibraryLoadsCleanly) {
  EXPECT_EQ(library_log_, "");
  check(
      "for _, name in ipairs({'std', 'rn', 'debug', 'class', 'matrix', 'color', 'memoize', 'bitops', 'crc32'}) do "
      "  assert(LIB['game/lib/' .. name .. '.lua'] == true, name) end "
      "assert(type(debug.traceback) == 'function', 'the standard debug library stays')");
}

// A checksum can be taken in pieces by feeding the last result back in. Bits count from zero, so
// bit(3) is 8, and has wants every bit of the mask: 8 does not have 9, which is 8 and 1.
TEST_F(DemoScripts, Crc32AndBitops) {
  check(R"(
    assert(crc32.hex('123456789') == 'cbf43926')
    assert(crc32.of('') == 0)
    assert(crc32.update(crc32.update(0, '1234'), '56789') == crc32.of('123456789'))
    assert(crc32.hex('The quick brown fox jumps over the lazy dog') == '414fa339')
    assert(bitops.count(0xFF) == 8 and bitops.count(0) == 0 and bitops.count(0xFFFFFFFF) == 32)
    assert(bitops.to_binary(5, 4) == '0101')
    local f = bitops.set(0, bitops.bit(3))
    assert(bitops.has(f, 8) and not bitops.has(f, 9))
    assert(bitops.clear(f, 8) == 0 and bitops.toggle(f, 1) == 9)
  )");
}

// An empty field counts even at the end, so 'a,,b,' gives four parts. Halves round away from zero.
// Scaling 80 hex by 4 gives about 2.01, which is clamped to ff, and an opaque colour is written
// without its alpha digits.
TEST_F(DemoScripts, StdColorAndMatrix) {
  check(R"(
    local parts = std.split('a,,b,', ',')
    assert(#parts == 4 and parts[2] == '' and parts[4] == '')
    assert(table.concat(std.keys({b = 1, [2] = 1, a = 1, [1] = 1}), ' ') == '1 2 a b')
    assert(std.trim('  x y \t') == 'x y' and std.round(-2.5) == -3 and std.round(2.4) == 2)
    local shared = {1}
    local copy = std.deep_copy({shared, shared})
    assert(copy[1] == copy[2] and copy[1] ~= shared)

    local c = color.from_hex('#ff8000')
    assert(c.r == 1 and math.abs(c.g - 128 / 255) < 1e-12 and c.b == 0 and c.a == 1)
    assert(color.to_hex(color.from_hex('1a2433')) == '1a2433')
    assert(color.to_hex(color.from_hex('1a243380')) == '1a243380')
    assert(color.from_hex('12345') == nil and color.from_hex('12345g') == nil)
    assert(color.to_hex(color.scale(color.from_hex('808080'), 4)) == 'ffffff')

    local v = matrix.apply(matrix.rotation_z(math.pi / 2), {1, 0, 0})
    assert(math.abs(v[1]) < 1e-12 and math.abs(v[2] - 1) < 1e-12 and v[3] == 0)
    local m = matrix.mul(matrix.scale(2, 3, 4), matrix.identity(3))
    assert(m[2][2] == 3 and matrix.transpose({{1, 2}, {3, 4}})[1][2] == 3)
  )");
}

// The count reaches 3 because (1, nil) runs once and is then remembered, (1) differs from it by
// its number of arguments, and NaN, which cannot be a table key, must still be accepted. Lua looks
// up __tostring raw in the metatable, so a derived class needs its own copy.
TEST_F(DemoScripts, ClassMemoizeAndDebug) {
  check(R"(
    local Lamp = class()
    function Lamp:init(oil) self.oil = oil end
    function Lamp:burn() self.oil = self.oil - 1 return self.oil end
    Lamp.__tostring = function(self) return 'lamp ' .. self.oil end
    local Lantern = class(Lamp)
    local l = Lantern(3)
    assert(l:burn() == 2 and l:is_a(Lamp) and l:is_a(Lantern) and not Lamp(1):is_a(Lantern))
    assert(tostring(l) == 'lamp 2')

    local calls = 0
    local slow, forget = memoize(function(a, b) calls = calls + 1 return a, b end)
    slow(1, nil) slow(1, nil) slow(1) slow(0 / 0)
    local x, y = slow(1, nil)
    assert(calls == 3 and x == 1 and y == nil)
    forget() slow(1, nil)
    assert(calls == 4)

    local t = {b = 'x', a = {1, 2}}
    t.self = t
    assert(debug.show(t) == '{a = {[1] = 1, [2] = 2}, b = "x", self = <cycle>}', debug.show(t))
    assert(debug.show({{{{1}}}}, 2) == '{[1] = {[1] = {...}}}')
  )");
}

// The first number of stream 77 is the witness: were the seed 9 stream left on top after the
// error, the next draw would not come from the start of 77.
TEST_F(DemoScripts, SeededChoicesRepeatAndRestoreTheStream) {
  check(R"(
    RN_push_stream(77)
    local before = RN()
    RN_pop_stream()
    local function draw() local t = {} for i = 1, 20 do t[i] = rn.int(1, 3) end return table.concat(t) end
    local a = rn.with_seed(9, draw)
    local b = rn.with_seed(9, draw)
    assert(a == b and a:find('^[123]+$'))
    RN_push_stream(77)
    assert(not pcall(rn.with_seed, 9, error, 'inside'))
    assert(RN() == before, 'the outer stream is back after a failing body')
    RN_pop_stream()
    local list = rn.shuffle({1, 2, 3, 4, 5})
    table.sort(list)
    assert(table.concat(list) == '12345' and rn.pick({}) == nil)
  )");
}

TEST_F(DemoScripts, UiInitAndGameRunAndGreet) {
  // A font's atlas is a GL texture and there is no GL context here; the
  // title-screen test registers the fonts for real.
  check("ui.register_font = function(name, definition) assert(definition.texture) end");
  log_capture captured;
  game::include(L, "ui_init");
  game::include(L, "game");
  std::string log = captured.text();
  EXPECT_NE(log.find("- game: welcome to Marrowvale; "), std::string::npos) << log;
  EXPECT_EQ(log.find("\n!"), std::string::npos) << log;
  check("assert(type(title_ui) == 'table' and type(explore) == 'table' and type(story) == 'table')");
}

}  // namespace
