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
// between two values and the heuristic; value_traits<T> orders and compares values.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <vector>

#include "util/tracer.h"
#include "util/vecco.h"

namespace astar {

// How values are ordered (for the closed set) and compared (for the goal).
template <typename T>
struct value_traits;

// Positions are the same value only when x, y and z are all exactly equal;
// ordered by x, then y, then z.
template <>
struct value_traits<vecco<double, 3>> {
  struct less {
    bool operator()(const vecco<double, 3>& a, const vecco<double, 3>& b) const {
      if (a.v[0] != b.v[0]) return a.v[0] < b.v[0];
      if (a.v[1] != b.v[1]) return a.v[1] < b.v[1];
      return a.v[2] < b.v[2];
    }
  };
  static bool equal(const vecco<double, 3>& a, const vecco<double, 3>& b) {
    return a.v[0] == b.v[0] && a.v[1] == b.v[1] && a.v[2] == b.v[2];
  }
};

template <typename T>
class search_node {
 public:
  TRACED_CLASS(astar_search_node);
  search_node* parent = nullptr;  // none for the start; the search keeps every node until it returns
  T value;
  double f = 0;  // g + h, the open-set key
  double g = 0;  // cost from the start along the parent chain
  double h = 0;  // estimate from value to the target
  bool dropped = false;  // replaced by a twin while it waited in the open set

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
  static bool later(const entry& a, const entry& b) { return a.f != b.f ? a.f > b.f : a.order > b.order; }

  std::vector<entry> heap_;
  uint64_t next_ = 0;
  size_t live_ = 0;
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

  // Every node made lives here until the search returns, so parent pointers stay valid.
  std::deque<node> nodes;
  search_node_compare_fn<T> open;
  // Per value: its open node, or null once it is closed. Absent values are
  // neither open nor closed.
  struct state {
    node* open = nullptr;
    bool closed = false;
  };
  std::map<T, state, typename value_traits<T>::less> states;

  node* first = &nodes.emplace_back(start);
  first->h = context.heuristic(start, target);
  first->f = first->h;
  open.insert(first);
  states[start].open = first;

  node* found = nullptr;
  std::vector<T> next;
  while (!open.empty()) {
    node* current = open.take_first();
    state& current_state = states[current->value];
    current_state.open = nullptr;
    current_state.closed = true;
    if (end_point(current->value)) {
      found = current;
      break;
    }
    next.clear();
    context.neighbours(current->value, next);
    for (const T& value : next) {
      state& s = states[value];
      if (s.closed) continue;
      const double g = current->g + context.cost(current->value, value);
      if (s.open) {
        if (g > s.open->g) continue;
        open.remove(s.open);
      }
      node* made = &nodes.emplace_back(value);
      made->parent = current;
      made->g = g;
      made->h = context.heuristic(value, target);
      made->f = g + made->h;
      open.insert(made);
      s.open = made;
    }
  }
  if (!found) return;
  for (const node* n = found; n; n = n->parent) result.push_back(n->value);
  std::reverse(result.begin(), result.end());
}

}  // namespace astar
