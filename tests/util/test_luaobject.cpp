/*
 * Checks how Lua values are written to a byte stream by fput_lua_object, read back by
 * fget_lua_object and printed as text by dump_lua_object. Values travel from a Lua expression to
 * bytes and back onto the stack, or start as bytes put together by the small builders below.
 * Whatever the stream holds, a read must push exactly one value, and a write must leave the stack
 * alone. Broken, cyclic or very deep data is replaced by nil or cut short, and stream buffers
 * defined here imitate inputs that can't seek or that fail.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <ios>
#include <sstream>
#include <string>

#include "log_capture.h"
#include "lua_test_state.h"
#include "temp_folder.h"
#include "util/luaobject.h"

namespace {

// Gives two upper-case digits per byte with spaces between, so "ab" becomes "61 62". The loop
// variable is unsigned, since a negative char would index outside digits.
std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// Builders for hand-made streams.
std::string i32(int32_t v) {
  std::string s(4, '\0');
  // The low byte comes first on any machine: 1 gives 01 00 00 00 and -1 gives FF FF FF FF. The
  // shift works on the unsigned value.
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xff);
  return s;
}
// Gives the eight bytes of the double without a tag, low byte first: 1.0 ends in F0 3F. A complete
// number in a stream is i32(3) + num(d).
std::string num(double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  std::string s(8, '\0');
  for (int i = 0; i < 8; ++i) s[i] = static_cast<char>((bits >> (8 * i)) & 0xff);
  return s;
}
// A complete string: tag 4, the length in bytes, then the bytes with no terminator.
std::string str(const std::string& text) { return i32(4) + i32(static_cast<int32_t>(text.size())) + text; }
// Only the head of a table. The caller appends the pairs, each a key and a value with their own
// tags, and may give a count that doesn't match them.
std::string table(int32_t count) { return i32(5) + i32(count); }

// Ties both directions to one Lua state and checks the stack height around each call, so the tests
// below can look at the values alone.
class LuaObjectTest : public testing::Test {
 protected:
  // Returns the bytes of the value on top, which stays there; the caller pops it.
  std::string write_top() {
    std::ostringstream out;
    int before = lua_gettop(lua.L);
    luahelp::fput_lua_object(lua.L, -1, out);
    EXPECT_EQ(lua_gettop(lua.L), before);
    return out.str();
  }
  // Reads the bytes and checks that exactly one value was pushed.
  void read(const std::string& bytes) {
    std::istringstream in(bytes);
    int before = lua_gettop(lua.L);
    luahelp::fget_lua_object(lua.L, in);
    ASSERT_EQ(lua_gettop(lua.L), before + 1);
  }
  // Reads the bytes and compares the value with a Lua expression.
  void expect_reads_as(const std::string& bytes, const std::string& expected, const std::string& what) {
    read(bytes);
    // The expected value goes on top of the one just read, so that the two can be compared as a
    // pair.
    lua.push(expected);
    EXPECT_TRUE(lua.pop_equal_pair()) << what;
  }

  lua_test_state lua;
};

TEST_F(LuaObjectTest, BinaryForms) {
  struct form_case {
    const char* value;
    const char* bytes;
  };
  // The tags are Lua's own type numbers: nil 0, boolean 1, number 3, string 4, table 5. In {a = 1}
  // the count 1 is followed by the key, 04 with length 1 and 61, and then by the value, 03 with
  // eight bytes. Tables here have at most one pair, because Lua promises no order for several.
  const form_case cases[] = {
      {"nil", "00 00 00 00"},
      {"true", "01 00 00 00 01 00 00 00"},
      {"false", "01 00 00 00 00 00 00 00"},
      {"1.0", "03 00 00 00 00 00 00 00 00 00 F0 3F"},
      {"-2.5", "03 00 00 00 00 00 00 00 00 00 04 C0"},
      {"''", "04 00 00 00 00 00 00 00"},
      {"'ab'", "04 00 00 00 02 00 00 00 61 62"},
      {"{}", "05 00 00 00 00 00 00 00"},
      {"{a = 1}", "05 00 00 00 01 00 00 00 04 00 00 00 01 00 00 00 61 03 00 00 00 00 00 00 00 00 00 F0 3F"},
      {"{[true] = {}}", "05 00 00 00 01 00 00 00 01 00 00 00 01 00 00 00 05 00 00 00 00 00 00 00"},
  };
  for (const form_case& c : cases) {
    lua.push(c.value);
    std::string bytes = write_top();
    EXPECT_EQ(hex(bytes), c.bytes) << c.value;
    lua_pop(lua.L, 1);
    // The same bytes must also read back as the value they came from.
    expect_reads_as(bytes, c.value, c.value);
  }
}

TEST_F(LuaObjectTest, NestedRoundTrip) {
  const char* record =
      R"({a = {b = {c = {d = {e = "deep", n = 5, t = true, f = false}}}},
          list = {1, 2, 3, "four", {x = -0.125}}, [7] = "seven", [2.5] = {}, [true] = "yes",
          big = 1e300, tiny = -4.9e-324})";
  lua.push(record);
  std::string bytes = write_top();
  lua_pop(lua.L, 1);
  // Compared by value and not by bytes, as the order of pairs can differ between two equal tables.
  // The extreme numbers check that a double passes through unchanged.
  expect_reads_as(bytes, record, "five levels deep");

  // An absolute index, under another value, leaves the stack alone too.
  lua.push(record);
  lua_pushnil(lua.L);
  std::ostringstream out;
  luahelp::fput_lua_object(lua.L, lua_gettop(lua.L) - 1, out);
  // Only the sizes are compared, for the same reason: another table with equal content may list
  // its pairs in another order.
  EXPECT_EQ(out.str().size(), bytes.size());
  EXPECT_EQ(lua_type(lua.L, -1), LUA_TNIL);
}

TEST_F(LuaObjectTest, FunctionsAreWrittenAsBareTagsAndReadAsNil) {
  lua.push("{f = print}");
  log_capture captured;
  std::string bytes = write_top();
  EXPECT_EQ(captured.take(), "! fput lua object warning: unsupported object type 6\n");
  // The count still includes the pair, and its value is the tag 6 with nothing after it.
  EXPECT_EQ(hex(bytes), hex(table(1) + str("f") + i32(6)));
  lua_pop(lua.L, 1);

  // The tag reads as nil, and a nil value means the key isn't in the table at all, so the result
  // equals {}.
  expect_reads_as(bytes + str("next"), "{}", "f is absent");
  EXPECT_EQ(captured.text(), "! fget lua object warning: unsupported object type 6\n");
}

TEST_F(LuaObjectTest, StringWithAZeroByte) {
  // Pushed with an explicit length, as a plain C string would end at the zero byte.
  lua_pushlstring(lua.L, "a\0b", 3);
  std::string bytes = write_top();
  EXPECT_EQ(hex(bytes), "04 00 00 00 03 00 00 00 61 00 62");  // written whole
  lua_pop(lua.L, 1);
  read(bytes);
  size_t n = 0;
  lua_tolstring(lua.L, -1, &n);
  EXPECT_EQ(n, 1u);  // read back cut at the zero byte
}

TEST_F(LuaObjectTest, TableThatContainsItselfIsCutWithNil) {
  // The table refers to itself in three places: as a value, as a value one level down and as a
  // key. Each gives one warning and a nil.
  lua.run(R"(shared = {1}
             loop = {x = 1, shared = shared, again = shared, inner = {}}
             loop.self = loop
             loop.inner.up = loop
             loop[loop] = true)");
  // After reading, the pair whose key became nil is dropped, and self and up are absent because
  // their values are nil. That leaves inner as an empty table.
  lua_getglobal(lua.L, "loop");
  log_capture captured;
  std::string bytes = write_top();
  std::string log = captured.text();
  lua_pop(lua.L, 1);
  const std::string warning = "! fput lua object warning: table contains itself, writing nil\n";
  EXPECT_EQ(log, warning + warning + warning);
  // The table shared twice is not a loop: both copies are kept.
  expect_reads_as(bytes, "{x = 1, shared = {1}, again = {1}, inner = {}}", "loops cut");
}

// Damaged streams must neither raise a Lua error nor lose what was read before the damage. Pairs
// that are complete stay in the table, and the rest becomes nil or is left out.
TEST_F(LuaObjectTest, HostileStreamsGiveOneValue) {
  struct hostile_case {
    const char* what;
    std::string bytes;
    const char* expected;
  };
  // A complete number object, tag included, so it can stand as a key or as a value.
  const std::string nan_key = i32(3) + num(std::nan(""));
  // Counts and lengths are not believed: the huge count ends with the data after one pair, and a
  // negative one gives an empty table. Lua raises an error for a nil or NaN key, so such a pair is
  // dropped, but its value "lost" is still read, or the next key would be taken from the wrong
  // place. NaN as a value is allowed. A string longer than the data ends its table, so "x" and "y"
  // never become a pair.
  const hostile_case cases[] = {
      {"empty stream", "", "nil"},
      {"cut tag", "\x05\x00", "nil"},
      {"table cut in a pair", table(3) + str("a") + i32(3) + num(1) + str("b"), "{a = 1}"},
      {"negative count", table(-5) + str("a") + i32(3), "{}"},
      {"huge count", table(0x7fffffff) + str("a") + i32(1) + i32(1), "{a = true}"},
      {"negative string length", i32(4) + i32(-1) + "abc", "nil"},
      {"string beyond the data", i32(4) + i32(100) + "abc", "nil"},
      {"bad string ends the table", table(2) + str("k") + i32(4) + i32(1 << 30) + str("x") + str("y"), "{}"},
      {"nil key", table(2) + i32(0) + str("lost") + str("kept") + i32(1) + i32(0), "{kept = false}"},
      {"nan key", table(2) + nan_key + str("lost") + str("n") + nan_key, "{n = 0/0}"},
      {"function key", table(2) + i32(6) + str("lost") + str("a") + i32(3) + num(2), "{a = 2}"},
      {"unknown tag", i32(9) + i32(0), "nil"},
      {"negative tag", i32(-1), "nil"},
  };
  for (const hostile_case& c : cases) {
    expect_reads_as(c.bytes, c.expected, c.what);
  }

  log_capture captured;
  // Read once more on its own to check the warning, which names the length found in the stream.
  read(i32(4) + i32(100) + "abc");
  EXPECT_EQ(captured.text(), "! fget lua object warning: string length 100 is beyond the data, stopping\n");
  lua_pop(lua.L, 1);
}

TEST_F(LuaObjectTest, NestingIsCappedOnBothSides) {
  // Well past the limit, so that many levels have to be skipped and not just one.
  const int too_deep = luahelp::lua_object_max_depth + 40;
  // Reading: {deep = {1 = {1 = ...}}, after = 1}; the stream stays in step
  // past the part that is too deep.
  std::string chain;
  // Opens a level with two pairs; the first has the key 1 and the next level as its value.
  for (int i = 0; i < too_deep; ++i) chain += table(2) + i32(3) + num(1);
  chain += i32(0);
  // Closes the levels from the inside out: each still owes its second pair, s = true.
  for (int i = 0; i < too_deep; ++i) chain += str("s") + i32(1) + i32(1);
  // The pair "after" lies behind the whole chain. It is found only if the levels beyond the limit
  // are read through and thrown away.
  std::string bytes = table(2) + str("deep") + chain + str("after") + i32(3) + num(1);
  log_capture captured;
  read(bytes);
  // One warning stands for the whole part that is too deep, not one per level.
  EXPECT_EQ(captured.take(), "! fget lua object warning: tables nested deeper than " +
                                 std::to_string(luahelp::lua_object_max_depth) + ", reading nil\n");
  lua_getfield(lua.L, -1, "after");
  EXPECT_EQ(lua_tonumber(lua.L, -1), 1);
  lua_pop(lua.L, 1);
  // Count the levels that were kept: the outer table and max - 1 below it.
  int levels = 0;
  lua_getfield(lua.L, -1, "deep");
  // Pushes the value at key 1 and removes its parent from beneath, so the height stays the same
  // until something other than a table turns up.
  while (lua_istable(lua.L, -1)) {
    ++levels;
    lua_rawgeti(lua.L, -1, 1);
    lua_remove(lua.L, -2);
  }
  // Removes the value that ended the loop and the outer table.
  lua_pop(lua.L, 2);
  EXPECT_EQ(levels, luahelp::lua_object_max_depth - 1);

  // Writing: a chain built by a script is cut at the same depth, so what is
  // written reads back whole.
  lua.run("chain = {} local t = chain for i = 1, " + std::to_string(too_deep) + " do t[1] = {} t = t[1] end");
  lua_getglobal(lua.L, "chain");
  std::string written = write_top();
  EXPECT_EQ(captured.take(), "! fput lua object warning: tables nested deeper than " +
                                 std::to_string(luahelp::lua_object_max_depth) + ", writing nil\n");
  lua_pop(lua.L, 1);
  read(written);
  // The writer has already cut the chain at the limit, so the reader has nothing to warn about.
  EXPECT_EQ(captured.text(), "");
  lua_pop(lua.L, 1);
}

// Reading recurses once per table level: at the deepest level it allows,
// with long strings on every level, it must fit a small thread stack.
TEST_F(LuaObjectTest, DeepReadNeedsLittleStack) {
  const int depth = luahelp::lua_object_max_depth;
  const std::string long_text(70000, 'q');
  std::string chain;
  // Each level has a 70000-byte key with the value true, then the key 1 with the next level as its
  // value. The long key comes before the recursion, so a reader that kept it in its stack frame
  // would still hold it further down.
  for (int i = 0; i < depth; ++i) chain += table(2) + str(long_text) + i32(1) + i32(1) + i32(3) + num(1);
  chain += i32(0);
  // Carries the input to the thread and the result back. The assertions then run on the main
  // thread.
  struct job {
    lua_State* L;
    std::string bytes;
    int pushed;
  } work{lua.L, chain, -1};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  // 256 KiB is less than four of the long strings, so their bytes can't be on the stack for all
  // levels at once.
  pthread_attr_setstacksize(&attributes, 256 * 1024);
  pthread_t thread;
  ASSERT_EQ(pthread_create(
                &thread, &attributes,
                [](void* p) -> void* {
                  job& w = *static_cast<job*>(p);
                  int top = lua_gettop(w.L);
                  std::istringstream in(w.bytes);
                  luahelp::fget_lua_object(w.L, in);
                  w.pushed = lua_gettop(w.L) - top;
                  return nullptr;
                },
                &work),
            0);
  // Waits for the thread before work and the Lua state are used again, so the two threads don't
  // touch them at the same time.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  ASSERT_EQ(work.pushed, 1);
  EXPECT_TRUE(lua_istable(lua.L, -1));
  lua_pop(lua.L, 1);
}

// A forward-only stream: it cannot seek, so it cannot tell its size.
struct forward_only : std::streambuf {
  explicit forward_only(std::string bytes) : data(std::move(bytes)) {
    // The get area points into this object's own copy of the bytes. Seeking and refilling are left
    // to std::streambuf, whose versions report failure and the end of the data.
    setg(data.data(), data.data(), data.data() + data.size());
  }
  std::string data;
};

// Several values can follow one another in a stream, with other data behind them. Reading one must
// not take bytes of the next, whether or not the stream can seek.
TEST_F(LuaObjectTest, ReadingStopsRightAfterTheValue) {
  lua.push("{a = {1, 2, 'x'}, b = 'long text', c = true}");
  std::string first = write_top();
  lua_pop(lua.L, 1);
  const std::string after = str("second") + i32(3) + num(2);

  std::istringstream seekable(first + after + "tail");
  forward_only forward_buffer(first + after + "tail");
  std::istream forward(&forward_buffer);
  for (std::istream* in : {static_cast<std::istream*>(&seekable), &forward}) {
    luahelp::fget_lua_object(lua.L, *in);
    luahelp::fget_lua_object(lua.L, *in);
    luahelp::fget_lua_object(lua.L, *in);
    // No read may have touched the end of the data: even a single byte too far ahead could set
    // eofbit.
    EXPECT_TRUE(in->good());
    // The last value read is on top, so the three are checked in reverse order.
    EXPECT_EQ(lua_tonumber(lua.L, -1), 2);
    EXPECT_STREQ(lua_tostring(lua.L, -2), "second");
    EXPECT_TRUE(lua_istable(lua.L, -3));
    lua_pop(lua.L, 3);
    // Zero-filled with one byte to spare, so the four bytes read form a C string.
    char rest[5] = {0};
    in->read(rest, 4);
    EXPECT_STREQ(rest, "tail");
    // Past the end: nil, and the stream reports the short read.
    luahelp::fget_lua_object(lua.L, *in);
    EXPECT_TRUE(lua_isnil(lua.L, -1));
    EXPECT_TRUE(in->fail());
    lua_pop(lua.L, 1);
  }
}

// Fails as a file's buffer does at an input error: it throws once its bytes
// are used up. A seekable one promises more bytes than it holds.
struct failing_buffer : std::streambuf {
  failing_buffer(std::string bytes, bool seekable) : data(std::move(bytes)), seekable(seekable) {
    setg(data.data(), data.data(), data.data() + data.size());
  }
  // std::istream catches what its buffer throws during a read and sets badbit, rethrowing only if
  // its exception mask asks for that.
  int_type underflow() override { throw std::ios_base::failure("input error"); }
  pos_type seekoff(off_type off, std::ios::seekdir dir, std::ios::openmode) override {
    if (!seekable) return pos_type(off_type(-1));
    const off_type size = static_cast<off_type>(data.size());
    // Seeking to the end reports 100 bytes more than there are, so a reader that trusts the size
    // will ask for data that doesn't exist.
    off_type to = off + (dir == std::ios::beg ? 0 : dir == std::ios::cur ? gptr() - eback() : size + 100);
    if (to < 0) return pos_type(off_type(-1));
    // The read position stops at the real end, while the returned position is the one asked for.
    setg(eback(), eback() + std::min(to, size), egptr());
    return pos_type(to);
  }
  pos_type seekpos(pos_type to, std::ios::openmode which) override {
    return seekoff(off_type(to), std::ios::beg, which);
  }
  std::string data;
  bool seekable;
};

TEST_F(LuaObjectTest, AnInputErrorEndsTheValueWithoutThrowing) {
  // The count promises three pairs, but the data ends after the second key, so a reader has to go
  // on and meets the error.
  const std::string cut = table(3) + str("a") + i32(3) + num(1) + str("b");
  failing_buffer forward_buffer(cut, false), seekable_buffer(cut, true);
  std::istream forward(&forward_buffer), seekable(&seekable_buffer);
  temp_folder tmp;
  std::ifstream folder(tmp.path(), std::ios::binary);  // opens, but every read fails
  ASSERT_TRUE(folder.is_open());
  // The first two streams hold the same bytes and give different results: without a size the pair
  // before the error is kept, while the seekable stream fails before any value is complete.
  const struct {
    const char* what;
    std::istream& in;
    const char* expected;
  } cases[] = {
      {"forward only: the pairs before the error", forward, "{a = 1}"},
      {"seekable: its first fetch fails", seekable, "nil"},
      {"a folder opened as a file", folder, "nil"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    log_capture quiet;
    int before = lua_gettop(lua.L);
    EXPECT_NO_THROW(luahelp::fget_lua_object(lua.L, c.in));
    // Even after an input error one value is on the stack, so callers can pop without looking at
    // the stream first.
    ASSERT_EQ(lua_gettop(lua.L), before + 1);
    lua.push(c.expected);
    EXPECT_TRUE(lua.pop_equal_pair());
    // badbit tells an input error apart from data that merely ended.
    EXPECT_TRUE(c.in.bad());
  }
}

TEST_F(LuaObjectTest, UnseekableStreamStillBoundsStrings) {
  // Long lengths are read in chunks and a short string reads as empty.
  forward_only buffer(str("hello") + i32(4) + i32(2000000000) + "short");
  std::istream in(&buffer);
  ASSERT_EQ(in.tellg(), std::streampos(-1));
  luahelp::fget_lua_object(lua.L, in);
  EXPECT_STREQ(lua_tostring(lua.L, -1), "hello");
  luahelp::fget_lua_object(lua.L, in);
  EXPECT_STREQ(lua_tostring(lua.L, -1), "");
  lua_pop(lua.L, 2);
}

TEST_F(LuaObjectTest, TextDump) {
  struct dump_case {
    const char* value;
    int depth;
    const char* text;
  };
  // Depth sets the indent at three spaces per level. It applies to the entries and the closing
  // brace but not to the opening one, which follows its key. At depth 1, [1] = true and its brace
  // both start with three spaces.
  const dump_case cases[] = {
      {"{x = 1}", 0, "{\n[\"x\"] = 1,\n}"},
      {"{a = {b = 'q'}}", 0, "{\n[\"a\"] = {\n   [\"b\"] = \"q\",\n   },\n}"},
      {"{[1] = true}", 1, "{\n   [1] = true,\n   }"},
      {"0.1", 0, "0.1"},
      {"nil", 0, "nil"},
  };
  for (const dump_case& c : cases) {
    lua.push(c.value);
    std::ostringstream out;
    luahelp::dump_lua_object(lua.L, -1, out, c.depth);
    EXPECT_EQ(out.str(), c.text) << c.value;
    lua_pop(lua.L, 1);
  }
  lua.push("print");
  std::ostringstream out;
  log_capture captured;
  // A function prints nothing, and its warning has the same text as the one from fput_lua_object.
  luahelp::dump_lua_object(lua.L, -1, out, 0);
  EXPECT_EQ(captured.text(), "! fput lua object warning: unsupported object type 6\n");
  EXPECT_EQ(out.str(), "");
  lua_pop(lua.L, 1);

  lua.run("loop = {} loop.me = loop");
  lua_getglobal(lua.L, "loop");
  std::ostringstream looped;
  luahelp::dump_lua_object(lua.L, -1, looped, 0);
  // As in the binary form, a table inside itself is cut with nil.
  EXPECT_EQ(looped.str(), "{\n[\"me\"] = nil,\n}");
  lua_pop(lua.L, 1);
}

}  // namespace
