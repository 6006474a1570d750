// The stackmap reader over arbitrary bytes, through a stream that can seek
// and through one that cannot: both read the same stacks, every block has a
// type of the grid, a refused file changes nothing, and what was read saves
// and reads back to the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <lua.hpp>
#include <sstream>
#include <streambuf>
#include <string>

#include "blockgrid.h"

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
  }
}

// A stream that cannot seek, so the reader cannot know how many bytes remain.
struct forward_only : std::streambuf {
  explicit forward_only(const std::string& bytes) : data(bytes) {
    if (!data.empty()) setg(&data[0], &data[0], &data[0] + data.size());
  }
  std::string data;
};

// A state of its own per input: whatever a run leaves is freed with it, so
// the leak checker sees every input balanced.
struct fresh_state {
  fresh_state() : L(luaL_newstate()) { luaL_openlibs(L); }
  ~fresh_state() { lua_close(L); }
  lua_State* L;
};

// The grid's types, one of them with a texgen function that gives a bad v.
ref<blockgrid> make_grid(lua_State* L, const char* name) {
  luaL_dostring(L,
                "return {air = {walkthrough_flag = true}, wall = {}, floor = {floor_flag = true},"
                " glass = {transparent_flag = true, texgen = function(c, r, l, u, v) return l, 'x' end}}");
  ref<blockgrid> grid = blockgrid::create(name, 10, 10, L);
  lua_pop(L, 1);
  return grid;
}

std::string saved(blockgrid& g) {
  std::ostringstream out(std::ios::binary);
  g.save_stackmap(out);
  return out.str();
}

bool same_stacks(const blockgrid& a, const blockgrid& b) {
  for (size_t i = 0; i < a.stacks.size(); ++i) {
    if (a.stacks[i].size() != b.stacks[i].size()) return false;
    for (size_t k = 0; k < a.stacks[i].size(); ++k)
      if (a.types[a.stacks[i][k].type].name != b.types[b.stacks[i][k].type].name) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  fresh_state state;
  ref<blockgrid> seeking = make_grid(state.L, "fuzz_a");
  ref<blockgrid> forward = make_grid(state.L, "fuzz_b");
  const std::string before = saved(*seeking);
  seeking->dirty = forward->dirty = false;

  std::istringstream in(bytes, std::ios::binary);
  seeking->load_stackmap(in);
  forward_only buffer(bytes);
  std::istream forward_in(&buffer);
  forward->load_stackmap(forward_in);

  check(seeking->stacks.size() == 100, "the grid lost its cells");
  check(seeking->dirty == forward->dirty, "the two streams disagree on the file");
  check(same_stacks(*seeking, *forward), "the two streams read other stacks");
  for (const blockgrid::stack& s : seeking->stacks)
    for (const blockgrid::block& b : s)
      check(b.type >= 0 && b.type < static_cast<int>(seeking->types.size()), "a block without a type of the grid");
  if (!seeking->dirty) check(saved(*seeking) == before, "a refused file changed the grid");

  const std::string first = saved(*seeking);
  ref<blockgrid> again = make_grid(state.L, "fuzz_c");
  std::istringstream in_again(first, std::ios::binary);
  again->load_stackmap(in_again);
  check(saved(*again) == first, "a reload saves other bytes");
  return 0;
}
