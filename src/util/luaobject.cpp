#include "util/luaobject.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "util/log.h"

namespace luahelp {
namespace {

constexpr int32_t tag_nil = 0, tag_boolean = 1, tag_number = 3, tag_string = 4, tag_table = 5;
// The tags are Lua 5.2's type numbers; stored files depend on them.
static_assert(LUA_VERSION_NUM == 502, "the stored tags are Lua 5.2 type numbers");
static_assert(LUA_TNIL == tag_nil && LUA_TBOOLEAN == tag_boolean && LUA_TNUMBER == tag_number &&
                  LUA_TSTRING == tag_string && LUA_TTABLE == tag_table,
              "the stored tags are Lua 5.2 type numbers");

// Slots a table level needs: the key, the value and one for conversions.
constexpr int stack_per_level = 4;

// ---- writing ------------------------------------------------------------

// The bytes are gathered in memory, so each table is walked once and its
// pair count patched in afterwards.
class value_writer {
 public:
  explicit value_writer(lua_State* L) : L_(L) {}

  void put(int index) {
    int type = lua_type(L_, index);
    switch (type) {
      case LUA_TNIL:
        int32(tag_nil);
        break;
      case LUA_TBOOLEAN:
        int32(tag_boolean);
        int32(lua_toboolean(L_, index) ? 1 : 0);
        break;
      case LUA_TNUMBER:
        int32(tag_number);
        number(lua_tonumberx(L_, index, nullptr));
        break;
      case LUA_TSTRING: {
        size_t n = 0;
        const char* text = lua_tolstring(L_, index, &n);
        int32(tag_string);
        int32(static_cast<int32_t>(n));
        bytes_.append(text, n);
        break;
      }
      case LUA_TTABLE:
        table(index);
        break;
      default:
        int32(type);
        log_line('!', "fput lua object warning: unsupported object type ", type);
        break;
    }
  }

  const std::string& bytes() const { return bytes_; }

 private:
  void table(int index) {
    const void* identity = lua_topointer(L_, index);
    if (std::find(path_.begin(), path_.end(), identity) != path_.end()) {
      log_line('!', "fput lua object warning: table contains itself, writing nil");
      int32(tag_nil);
      return;
    }
    if (static_cast<int>(path_.size()) >= lua_object_max_depth) {
      log_line('!', "fput lua object warning: tables nested deeper than ", lua_object_max_depth, ", writing nil");
      int32(tag_nil);
      return;
    }
    if (!lua_checkstack(L_, stack_per_level)) {
      log_line('!', "fput lua object warning: no room on the Lua stack, writing nil");
      int32(tag_nil);
      return;
    }
    int32(tag_table);
    size_t count_at = bytes_.size();
    int32(0);
    path_.push_back(identity);
    int32_t count = 0;
    lua_pushnil(L_);
    while (lua_next(L_, index)) {
      int top = lua_gettop(L_);
      put(top - 1);
      put(top);
      lua_pop(L_, 1);
      ++count;
    }
    path_.pop_back();
    patch_int32(count_at, count);
  }

  void int32(int32_t value) {
    char le[4];
    encode(le, static_cast<uint32_t>(value), 4);
    bytes_.append(le, 4);
  }
  void number(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    char le[8];
    encode(le, bits, 8);
    bytes_.append(le, 8);
  }
  void patch_int32(size_t at, int32_t value) { encode(&bytes_[at], static_cast<uint32_t>(value), 4); }
  static void encode(char* out, uint64_t bits, int size) {
    for (int i = 0; i < size; ++i) out[i] = static_cast<char>((bits >> (8 * i)) & 0xff);
  }

  lua_State* L_;
  std::string bytes_;
  // The tables being written, outermost first.
  std::vector<const void*> path_;
};

// ---- reading ------------------------------------------------------------

// The stream's bytes for the reader. A stream that can seek is read in
// chunks, and the bytes fetched beyond the value are given back at the end;
// any other stream is read exactly as needed.
class byte_source {
 public:
  explicit byte_source(std::istream& in) : in_(in), buffer_(in.rdbuf()) {
    if (!in_.good() || !buffer_) {
      buffer_ = nullptr;
      ended_ = true;
      return;
    }
    start_ = seek_off(0, std::ios::cur);
    if (start_ == std::streampos(-1)) return;
    std::streampos end = seek_off(0, std::ios::end);
    if (seek_pos(start_) != start_ || end == std::streampos(-1) || end < start_) {
      start_ = std::streampos(-1);
      return;
    }
    total_ = static_cast<int64_t>(end - start_);
    capacity_ = static_cast<size_t>(std::min<int64_t>(total_, chunk_size));
    chunk_.reset(new char[capacity_ > 0 ? capacity_ : 1]);
  }

  // Leaves the stream just after the bytes taken, in the fail state when a
  // read fell short or the reader stopped.
  void finish() {
    if (seekable() && !failed_) seek_pos(start_ + std::streamoff(taken_));
    if (short_) in_.setstate(std::ios::eofbit | std::ios::failbit);
    if (stopped_) in_.setstate(std::ios::failbit);
    // As the stream's own reads report an error they caught.
    if (failed_) in_.setstate(std::ios::badbit);
  }

  bool ended() const { return ended_; }
  void stop() { ended_ = stopped_ = true; }
  // Bytes left to read, or -1 when the stream cannot tell.
  int64_t left() const { return seekable() ? total_ - taken_ : -1; }

  // All n bytes, or false (and the end) when the stream has fewer.
  bool take(char* out, size_t n) {
    if (ended_) return false;
    if (!seekable()) {
      size_t got = fetch(out, n);
      if (got == n) return true;
      end_short();
      return false;
    }
    if (static_cast<int64_t>(n) > left()) {
      taken_ = total_;
      head_ = tail_;
      end_short();
      return false;
    }
    while (n > 0) {
      if (head_ == tail_) refill();
      if (head_ == tail_) {  // the stream held less than it said
        end_short();
        return false;
      }
      size_t part = std::min(n, tail_ - head_);
      std::memcpy(out, chunk_.get() + head_, part);
      head_ += part;
      taken_ += static_cast<int64_t>(part);
      out += part;
      n -= part;
    }
    return true;
  }

  // n contiguous bytes inside the chunk (n <= chunk_size), valid until the
  // next call; nullptr when they cannot be had that way.
  const char* span(size_t n) {
    if (ended_ || !seekable() || n > capacity_ || static_cast<int64_t>(n) > left()) return nullptr;
    if (tail_ - head_ < n) {
      std::memmove(chunk_.get(), chunk_.get() + head_, tail_ - head_);
      tail_ -= head_;
      head_ = 0;
      refill();
      if (tail_ - head_ < n) return nullptr;
    }
    const char* at = chunk_.get() + head_;
    head_ += n;
    taken_ += static_cast<int64_t>(n);
    return at;
  }

  void skip(size_t n) {
    while (n > 0 && !ended_) {
      size_t part = std::min(n, sizeof scratch_);
      take(scratch_, part);
      n -= part;
    }
  }

 private:
  static constexpr int64_t chunk_size = 65536;

  bool seekable() const { return start_ != std::streampos(-1); }

  // The stream buffer is used directly, so its errors are caught here as the
  // stream's own reads would: a file buffer throws on an input error (a
  // folder opened as a file, a failing disk). The read then ends there.
  size_t fetch(char* out, size_t n) {
    if (failed_) return 0;
    try {
      return static_cast<size_t>(buffer_->sgetn(out, static_cast<std::streamsize>(n)));
    } catch (...) {
      failed_ = true;
      return 0;
    }
  }
  std::streampos seek_off(std::streamoff off, std::ios::seekdir dir) {
    try {
      return buffer_->pubseekoff(off, dir, std::ios::in);
    } catch (...) {
      failed_ = true;
      return std::streampos(-1);
    }
  }
  std::streampos seek_pos(std::streampos pos) {
    try {
      return buffer_->pubseekpos(pos, std::ios::in);
    } catch (...) {
      failed_ = true;
      return std::streampos(-1);
    }
  }

  // Fetches behind what the chunk holds, never past the end the stream reported.
  void refill() {
    if (head_ == tail_) head_ = tail_ = 0;
    size_t want = static_cast<size_t>(std::min<int64_t>(capacity_ - tail_, total_ - fetched_));
    if (want == 0) return;
    size_t got = fetch(chunk_.get() + tail_, want);
    tail_ += got;
    fetched_ += static_cast<int64_t>(got);
    if (got < want) total_ = fetched_;
  }

  void end_short() { ended_ = short_ = true; }

  std::istream& in_;
  std::streambuf* buffer_;
  std::streampos start_ = std::streampos(-1);
  int64_t total_ = 0, fetched_ = 0, taken_ = 0;
  std::unique_ptr<char[]> chunk_;
  size_t capacity_ = 0, head_ = 0, tail_ = 0;
  bool ended_ = false, short_ = false, stopped_ = false, failed_ = false;
  char scratch_[512];
};

class value_reader {
 public:
  value_reader(lua_State* L, byte_source& in) : L_(L), in_(in), presize_budget_(std::max<int64_t>(in.left(), 0) / 8) {}

  // Pushes exactly one value. depth counts the tables being filled.
  void get(int depth) {
    int32_t tag = int32();
    switch (tag) {
      case tag_nil:
        lua_pushnil(L_);
        break;
      case tag_boolean:
        lua_pushboolean(L_, int32() != 0);
        break;
      case tag_number:
        lua_pushnumber(L_, number());
        break;
      case tag_string:
        string();
        break;
      case tag_table:
        table(depth);
        break;
      default:
        log_line('!', "fget lua object warning: unsupported object type ", tag);
        lua_pushnil(L_);
        break;
    }
  }

 private:
  void string() {
    int32_t n = int32();
    if (in_.ended()) {
      lua_pushnil(L_);
      return;
    }
    if (!length_fits(n)) {
      log_line('!', "fget lua object warning: string length ", n, " is beyond the data, stopping");
      in_.stop();
      lua_pushnil(L_);
      return;
    }
    size_t length = static_cast<size_t>(n);
    if (const char* at = in_.span(length)) {
      push_cut(at, length);
      return;
    }
    // Longer strings, or a stream of unknown size, come in chunks straight
    // into the text, so a length that lies costs no more than the bytes
    // really there, and nothing large sits on the stack of this recursion.
    std::string text;
    for (size_t remaining = length; remaining > 0;) {
      size_t part = std::min<size_t>(remaining, 65536), old = text.size();
      text.resize(old + part);
      if (!in_.take(&text[old], part)) {
        text.clear();  // cut by the end of the stream
        break;
      }
      remaining -= part;
    }
    push_cut(text.data(), text.size());
  }

  // The text ends at its first zero byte.
  void push_cut(const char* text, size_t n) {
    const void* zero = std::memchr(text, 0, n);
    lua_pushlstring(L_, text, zero ? static_cast<size_t>(static_cast<const char*>(zero) - text) : n);
  }

  void table(int depth) {
    int32_t count = int32();
    if (depth >= lua_object_max_depth) {
      log_line('!', "fget lua object warning: tables nested deeper than ", lua_object_max_depth, ", reading nil");
      skip_pairs(count);
      lua_pushnil(L_);
      return;
    }
    if (!lua_checkstack(L_, stack_per_level)) {
      log_line('!', "fget lua object warning: no room on the Lua stack, reading nil");
      skip_pairs(count);
      lua_pushnil(L_);
      return;
    }
    // The table is made after its first pair is read, so that it can be
    // sized for a list or for keys.
    bool made = false;
    // Every pair takes at least 8 bytes, so a count that lies ends with the stream.
    for (int32_t i = 0; i < count && !in_.ended(); ++i) {
      get(depth + 1);
      get(depth + 1);
      if (!made) {
        make_table(count);
        lua_insert(L_, -3);
        made = true;
      }
      if (lua_isnil(L_, -2) || (lua_type(L_, -2) == LUA_TNUMBER && std::isnan(lua_tonumberx(L_, -2, nullptr)))) {
        // Lua refuses nil and NaN keys; the pair is left out.
        lua_pop(L_, 2);
        continue;
      }
      // The table is fresh and has no metatable: a raw store is the same and cannot raise.
      lua_rawset(L_, -3);
    }
    if (!made) lua_newtable(L_);
  }

  // With the first key on the stack below its value. The slots given ahead
  // come from a budget of one per 8 bytes of the stream (the least a pair
  // takes), so the counts of a lying stream cannot allocate beyond its size.
  void make_table(int32_t count) {
    int64_t slots = std::min<int64_t>(count, presize_budget_);
    presize_budget_ -= slots;
    bool list = lua_type(L_, -2) == LUA_TNUMBER && lua_tonumberx(L_, -2, nullptr) == 1.0;
    lua_createtable(L_, list ? static_cast<int>(slots) : 0, list ? 0 : static_cast<int>(slots));
  }

  // Consumes the pairs of a table without building them, iteratively, so
  // that no nesting can exhaust the C stack.
  void skip_pairs(int32_t count) {
    int64_t pending = count > 0 ? 2 * int64_t(count) : 0;
    const int64_t cap = int64_t(1) << 60;
    while (pending > 0 && !in_.ended()) {
      --pending;
      int32_t tag = int32();
      if (tag == tag_boolean) {
        int32();
      } else if (tag == tag_number) {
        number();
      } else if (tag == tag_string) {
        int32_t n = int32();
        if (in_.ended()) break;
        if (!length_fits(n)) {
          in_.stop();
          break;
        }
        in_.skip(static_cast<size_t>(n));
      } else if (tag == tag_table) {
        int32_t n = int32();
        if (n > 0) pending = std::min(cap, pending + 2 * int64_t(n));
      }
    }
  }

  bool length_fits(int32_t n) const { return n >= 0 && (in_.left() < 0 || n <= in_.left()); }

  // A value cut by the end of the stream reads as 0, so a cut tag is nil.
  int32_t int32() {
    unsigned char le[4];
    if (!in_.take(reinterpret_cast<char*>(le), 4)) return 0;
    return static_cast<int32_t>(uint32_t(le[0]) | uint32_t(le[1]) << 8 | uint32_t(le[2]) << 16 | uint32_t(le[3]) << 24);
  }
  double number() {
    unsigned char le[8];
    if (!in_.take(reinterpret_cast<char*>(le), 8)) return 0.0;
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= uint64_t(le[i]) << (8 * i);
    double value;
    std::memcpy(&value, &bits, 8);
    return value;
  }

  lua_State* L_;
  byte_source& in_;
  int64_t presize_budget_;
};

// ---- text dump ----------------------------------------------------------

class value_dumper {
 public:
  value_dumper(lua_State* L, std::ostream& out) : L_(L), out_(out) {}

  void dump(int index, int depth) {
    switch (lua_type(L_, index)) {
      case LUA_TNIL:
        out_ << "nil";
        break;
      case LUA_TBOOLEAN:
        out_ << (lua_toboolean(L_, index) ? "true" : "false");
        break;
      case LUA_TNUMBER:
        out_ << lua_tonumberx(L_, index, nullptr);
        break;
      case LUA_TSTRING: {
        size_t n = 0;
        const char* text = lua_tolstring(L_, index, &n);
        out_ << '"';
        out_.write(text, static_cast<std::streamsize>(n));
        out_ << '"';
        break;
      }
      case LUA_TTABLE:
        table(index, depth);
        break;
      default:
        log_line('!', "fput lua object warning: unsupported object type ", lua_type(L_, index));
        break;
    }
  }

 private:
  void table(int index, int depth) {
    // The same guards as the writer: a dump must end too.
    const void* identity = lua_topointer(L_, index);
    if (std::find(path_.begin(), path_.end(), identity) != path_.end()) {
      log_line('!', "fput lua object warning: table contains itself, writing nil");
      out_ << "nil";
      return;
    }
    if (static_cast<int>(path_.size()) >= lua_object_max_depth || !lua_checkstack(L_, stack_per_level)) {
      log_line('!', "fput lua object warning: tables nested deeper than ", lua_object_max_depth, ", writing nil");
      out_ << "nil";
      return;
    }
    path_.push_back(identity);
    std::string indent(static_cast<size_t>(std::max(depth, 0)) * 3, ' ');
    out_ << "{\n";
    lua_pushnil(L_);
    while (lua_next(L_, index)) {
      int top = lua_gettop(L_);
      out_ << indent << "[";
      dump(top - 1, 0);
      out_ << "] = ";
      dump(top, depth + 1);
      out_ << ",\n";
      lua_pop(L_, 1);
    }
    out_ << indent << "}";
    path_.pop_back();
  }

  lua_State* L_;
  std::ostream& out_;
  std::vector<const void*> path_;
};

}  // namespace

void fput_lua_object(lua_State* L, int index, std::ostream& out) {
  value_writer writer(L);
  writer.put(lua_absindex(L, index));
  out.write(writer.bytes().data(), static_cast<std::streamsize>(writer.bytes().size()));
}

void fget_lua_object(lua_State* L, std::istream& in) {
  if (!lua_checkstack(L, stack_per_level)) {
    // Nothing can be pushed at all; this cannot be met below the stack limit.
    log_line('!', "fget lua object warning: no room on the Lua stack, reading nil");
    return;
  }
  byte_source source(in);
  value_reader reader(L, source);
  reader.get(0);
  source.finish();
}

void dump_lua_object(lua_State* L, int index, std::ostream& out, int depth) {
  value_dumper dumper(L, out);
  dumper.dump(lua_absindex(L, index), depth);
}

}  // namespace luahelp
