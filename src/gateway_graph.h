#pragma once
// The world-wide road map for routes between areas: gateways on area edges
// and destination places inside areas, joined by walked tile paths within an
// area and by link edges between facing gateways of neighbouring areas.
// Stored whole as "gateways.dat".
#include <iosfwd>
#include <set>
#include <string>
#include <vector>

#include "astar.h"
#include "util/ref.h"
#include "util/tracer.h"
#include "util/vecco.h"

namespace gateway {

class node {
 public:
  TRACED_CLASS(gateway_node);
  int32_t kind = 0;  // 0 edge gateway, 1 destination
  std::string name;
  vecco<double, 3> p{{0, 0, 0}};  // in the area's own tile coordinates
  std::string parent_area;
  vecco<double, 3> area_offset{{0, 0, 0}};
  int32_t edge = 0;        // side of the area an edge gateway lies on
  std::string link_area;   // the area across that side
  int32_t save_index = 0;  // valid only while a save runs

  void init(int32_t kind, const std::string& name, const vecco<double, 3>& p, const std::string& parent_area,
            const vecco<double, 3>& area_offset, const std::string& link_area, int32_t edge);
};

// Joins a and b both ways; walked from b to a, the path reads backwards.
class edge {
 public:
  TRACED_CLASS(gateway_edge);
  ref<node> a;
  ref<node> b;
  std::vector<vecco<double, 3>> path;  // empty for a link edge
  std::set<std::string> barriers;      // that must be passable to walk the path

  void init(const ref<node>& a, const ref<node>& b, const std::vector<vecco<double, 3>>& path,
            const std::set<std::string>& barriers);
  bool joins(const node* x, const node* y) const {
    return (a.get() == x && b.get() == y) || (a.get() == y && b.get() == x);
  }
  // Every barrier of the path is one the traveller may pass.
  bool passable(const std::set<std::string>& allowed) const;
};

class map {
 public:
  TRACED_CLASS(gateway_map);
  std::vector<ref<node>> nodes;
  std::vector<edge> edges;  // every end is a node of `nodes`

  // The first node of that name; empty when none.
  ref<node> find_node(const std::string& name) const;
  // The first edge joining the two node objects in either order; null when none.
  const edge* find_edge(const ref<node>& x, const ref<node>& y) const;
  // The same among the edges a traveller who may pass `allowed` can walk.
  const edge* find_edge(const ref<node>& x, const ref<node>& y, const std::set<std::string>& allowed) const;
  // Appends the node; an edge gateway first gets a link edge to the nearest
  // facing gateway of its link area, if there is one.
  void add_node(const ref<node>& n);
  // Replaces every node and edge of the area by the new ones.
  void merge_area(const std::string& area_name, const std::vector<ref<node>>& new_nodes,
                  const std::vector<edge>& new_edges);

  // The route from `from` to `to`, both included, over the edges whose
  // barriers are all in `allowed`; empty when there is none. Crossing a link
  // edge between areas costs nothing, an edge inside an area its point count.
  void find_path(const ref<node>& from, const ref<node>& to, const std::set<std::string>& allowed,
                 std::vector<ref<node>>& result) const;

  void save(std::ostream& out);
  // Replaces the graph with the stream's. A record that is cut short or holds
  // a count, length or index the bytes cannot back is refused as a whole:
  // a fatal line and an empty graph. An empty stream is an empty graph.
  // False when the stream was refused.
  bool load(std::istream& in);
};

}  // namespace gateway

namespace astar {

// Gateway nodes are the same value only as the same object.
template <>
struct value_traits<ref<gateway::node>> {
  static bool equal(const ref<gateway::node>& a, const ref<gateway::node>& b) { return a.get() == b.get(); }
  static uint64_t hash(const ref<gateway::node>& n) { return mix_bits(reinterpret_cast<uintptr_t>(n.get())); }
};

}  // namespace astar
