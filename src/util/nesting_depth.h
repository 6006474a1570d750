#pragma once
// How deep a build that recurses through script tables has gone: a list that
// holds itself would recurse until the stack overflows. A level lives on the
// stack, so a script error raised by a table's metamethods unwinds it too.
class nesting_depth {
 public:
  static constexpr int limit = 64;

  bool full() const { return depth_ >= limit; }

  class level {
   public:
    explicit level(nesting_depth& depth) : depth_(depth) { ++depth_.depth_; }
    ~level() { --depth_.depth_; }
    level(const level&) = delete;
    level& operator=(const level&) = delete;

   private:
    nesting_depth& depth_;
  };

 private:
  int depth_ = 0;
};
