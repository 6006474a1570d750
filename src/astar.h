#pragma once
// One best-first A* search for every kind of path finding in the world:
// routes of gateway nodes across the world's graph and paths of tile
// positions inside an area. What it returns among equally good paths is
// fixed by its order rules, which callers and stored data rely on:
// - the open node of smallest f is expanded first, and among equal f the one
//   inserted first;
// - a value reached again with a g not greater than that of its open twin
//   replaces the twin (moving behind the other nodes of its f), otherwise it
//   is dropped;
// - the goal is tested when a node is expanded, not when it is generated;
// - a closed value is never opened again.
// There is no bound on the rounds: an unreachable goal expands every value
// reachable from the start once.
//
//   astar::end_point_fn<T> goal(to);
//   std::vector<T> route;
//   astar::search(from, goal, context, to, route);  // empty: no path
//
// The context gives a value's neighbours in their fixed order, the step cost
// between two values and the heuristic; value_traits<T> compares and hashes values.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "util/tracer.h"
#include "util/vecco.h"

namespace astar {

// How values are compared (for the goal and the twin rule) and hashed (for
// the per-value states). Equal values must hash alike.
template <typename T>
struct value_traits;

// Mixes the bits of a key so that nearby keys land far apart in a table.
inline uint64_t mix_bits(uint64_t h) {
  h ^= h >> 30;
  h *= UINT64_C(0xbf58476d1ce4e5b9);
  h ^= h >> 27;
  h *= UINT64_C(0x94d049bb133111eb);
  return h ^ (h >> 31);
}

// Positions are the same value only when x, y and z are all exactly equal.
template <>
struct value_traits<vecco<double, 3>> {
  static bool equal(const vecco<double, 3>& a, const vecco<double, 3>& b) {
    return a.v[0] == b.v[0] && a.v[1] == b.v[1] && a.v[2] == b.v[2];
  }
  static uint64_t hash(const vecco<double, 3>& a) {
    return mix_bits(bits(a.v[0]) * 31 ^ bits(a.v[1]) ^ bits(a.v[2]) * 17);
  }

 private:
  // 0 and -0 are equal, so they share their bits here.
  static uint64_t bits(double d) {
    uint64_t b = 0;
    if (d != 0) std::memcpy(&b, &d, sizeof b);
    return b;
  }
};

template <typename T>
class search_node {
 public:
  TRACED_CLASS(astar_search_node);
  search_node* parent = nullptr;  // none for the start; the search keeps every node until it returns
  T value;
  double f = 0;          // g + h, the open-set key
  double g = 0;          // cost from the start along the parent chain
  double h = 0;          // estimate from value to the target
  bool dropped = false;  // replaced by a twin while it waited in the open set
  bool closed = false;   // expanded

  explicit search_node(const T& v) : value(v) {}
  virtual ~search_node() = default;
};

// The goal test that accepts the goal value itself.
template <typename T>
class end_point_fn {
 public:
  TRACED_CLASS(astar_end_point_fn);
  T goal;

  explicit end_point_fn(const T& g) : goal(g) {}
  bool operator()(const T& value) const { return value_traits<T>::equal(value, goal); }
};

// The open set: the nodes waiting for expansion, smallest f first and, among
// equal f, in the order inserted, with at most one node per value.
//
// A heap keyed on (f, insertion number) gives exactly that order; a node
// replaced by its twin stays in the heap marked dropped and is skipped when
// it comes up, and the per-value index finds a twin without walking the set.
template <typename T>
class search_node_compare_fn {
 public:
  TRACED_CLASS(astar_search_node_compare_fn);

  bool empty() const { return live_ == 0; }

  void insert(search_node<T>* n) {
    heap_.push_back({key(n->f), next_++, n});
    std::push_heap(heap_.begin(), heap_.end(), later);
    ++live_;
  }
  // The node leaves the set; its heap entry is skipped when it comes up.
  void remove(search_node<T>* n) {
    n->dropped = true;
    --live_;
  }
  // The first node; the set must not be empty.
  search_node<T>* take_first() {
    for (;;) {
      std::pop_heap(heap_.begin(), heap_.end(), later);
      search_node<T>* n = heap_.back().node;
      heap_.pop_back();
      if (!n->dropped) {
        --live_;
        return n;
      }
    }
  }

 private:
  struct entry {
    double f;
    uint64_t order;
    search_node<T>* node;
  };
  // A key that is not a number sorts after every other: such a node is
  // expanded last instead of breaking the heap's order.
  static double key(double f) { return std::isnan(f) ? std::numeric_limits<double>::infinity() : f; }
  // A type, not a function pointer, so that the heap's steps inline it.
  struct later_fn {
    bool operator()(const entry& a, const entry& b) const { return a.f != b.f ? a.f > b.f : a.order > b.order; }
  };
  static constexpr later_fn later{};

  std::vector<entry> heap_;
  uint64_t next_ = 0;
  size_t live_ = 0;
};

// Per value met by a search: its latest node, open or, once expanded,
// closed. Absent values are neither. A flat table with linear probing, so that a
// search takes no allocation per value, and emptied by a new stamp, so that
// one table can serve search after search; a reference stays valid until
// the next value is added.
template <typename T, typename Node>
class value_states {
 public:
  // Forgets every value.
  void clear() {
    count_ = 0;
    if (++stamp_ != 0) return;
    for (slot& s : slots_) s.stamp = 0;
    stamp_ = 1;
  }

  Node*& operator[](const T& value) {
    if ((count_ + 1) * 2 > slots_.size()) grow();
    slot& s = find(slots_, value, stamp_);
    if (s.stamp != stamp_) {
      s.stamp = stamp_;
      s.value = value;
      s.node = nullptr;
      ++count_;
    }
    return s.node;
  }

 private:
  struct slot {
    uint32_t stamp = 0;  // in use when it is the table's
    T value{};
    Node* node = nullptr;
  };

  static slot& find(std::vector<slot>& slots, const T& value, uint32_t stamp) {
    const size_t mask = slots.size() - 1;
    size_t i = static_cast<size_t>(value_traits<T>::hash(value)) & mask;
    while (slots[i].stamp == stamp && !value_traits<T>::equal(slots[i].value, value)) i = (i + 1) & mask;
    return slots[i];
  }
  void grow() {
    std::vector<slot> bigger(slots_.empty() ? 64 : slots_.size() * 2);
    for (slot& s : slots_)
      if (s.stamp == stamp_) find(bigger, s.value, stamp_) = std::move(s);
    slots_.swap(bigger);
  }

  std::vector<slot> slots_;
  size_t count_ = 0;
  uint32_t stamp_ = 1;
};

// The state table of a search. Values that hold nothing (positions) reuse
// one table per thread while no other search of their kind runs; others
// get a table of their own, so that no value outlives its search.
template <typename T, typename Node>
class states_lease {
 public:
  states_lease() {
    if constexpr (std::is_trivially_destructible_v<T>) {
      if (!busy()) {
        busy() = true;
        shared_ = &table();
        shared_->clear();
      }
    }
  }
  ~states_lease() {
    if (shared_) busy() = false;
  }
  states_lease(const states_lease&) = delete;
  states_lease& operator=(const states_lease&) = delete;

  value_states<T, Node>& get() { return shared_ ? *shared_ : own_; }

 private:
  static value_states<T, Node>& table() {
    static thread_local value_states<T, Node> t;
    return t;
  }
  static bool& busy() {
    static thread_local bool b = false;
    return b;
  }
  value_states<T, Node>* shared_ = nullptr;
  value_states<T, Node> own_;
};

// Where a search's nodes live until it returns: in chunks that never move,
// so parent pointers stay valid, and few allocations for many nodes.
template <typename Node>
class node_arena {
 public:
  node_arena() = default;
  node_arena(const node_arena&) = delete;
  node_arena& operator=(const node_arena&) = delete;
  ~node_arena() {
    for (size_t c = 0; c < chunks_.size(); ++c) {
      const size_t made = c + 1 == chunks_.size() ? used_ : chunk_size;
      for (size_t i = 0; i < made; ++i) reinterpret_cast<Node*>(&chunks_[c][i])->~Node();
    }
  }

  template <typename T>
  Node* make(const T& value) {
    if (used_ == chunk_size) {
      chunks_.emplace_back(new storage[chunk_size]);
      used_ = 0;
    }
    return new (&chunks_.back()[used_++]) Node(value);
  }

 private:
  static constexpr size_t chunk_size = 256;
  using storage = std::aligned_storage_t<sizeof(Node), alignof(Node)>;
  std::vector<std::unique_ptr<storage[]>> chunks_;
  size_t used_ = chunk_size;
};

// Runs the search from start until end_point accepts an expanded value.
// The context answers
//   void neighbours(const T& value, std::vector<T>& out) const;  // appends, in order
//   double cost(const T& from, const T& to) const;
//   double heuristic(const T& value, const T& target) const;
// result is emptied, then holds the values from start to the accepted one,
// both included, or stays empty when no value is accepted.
template <typename T, typename EndPoint, typename Context>
void search(const T& start, const EndPoint& end_point, const Context& context, const T& target,
            std::vector<T>& result) {
  using node = search_node<T>;
  result.clear();

  node_arena<node> nodes;
  search_node_compare_fn<T> open;
  states_lease<T, node> lease;
  value_states<T, node>& states = lease.get();

  node* first = nodes.make(start);
  first->h = context.heuristic(start, target);
  first->f = first->h;
  open.insert(first);
  states[start] = first;

  node* found = nullptr;
  std::vector<T> next;
  while (!open.empty()) {
    node* current = open.take_first();
    current->closed = true;
    if (end_point(current->value)) {
      found = current;
      break;
    }
    next.clear();
    context.neighbours(current->value, next);
    for (const T& value : next) {
      node*& latest = states[value];
      if (latest && latest->closed) continue;
      const double g = current->g + context.cost(current->value, value);
      if (latest) {
        // The open twin: replaced unless the new way is dearer.
        if (g > latest->g) continue;
        open.remove(latest);
      }
      node* made = nodes.make(value);
      made->parent = current;
      made->g = g;
      made->h = context.heuristic(value, target);
      made->f = g + made->h;
      open.insert(made);
      latest = made;
    }
  }
  if (!found) return;
  for (const node* n = found; n; n = n->parent) result.push_back(n->value);
  std::reverse(result.begin(), result.end());
}

}  // namespace astar
