/*
 * Keeps the graph of gateways and destinations, answers route queries on it and turns it into
 * bytes and back. An edge refers to the same node objects that stand in the node list, and saving
 * swaps these references for list positions. merge_area drops an area's old part and feeds the new
 * nodes through add_node, which makes the link edges to neighbours; find_path then walks the edges
 * through the search_gateways adapter. load builds both lists aside and moves them in only once
 * the whole stream has been read.
 */
#include "gateway_graph.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <ostream>
#include <sstream>
#include <utility>

#include "astar.h"
#include "direction.h"
#include "util/log.h"
#include "util/rawio.h"

namespace gateway {

void node::init(int32_t kind_, const std::string& name_, const vecco<double, 3>& p_, const std::string& parent_area_,
                const vecco<double, 3>& area_offset_, const std::string& link_area_, int32_t edge_) {
  kind = kind_;
  name = name_;
  p = p_;
  parent_area = parent_area_;
  area_offset = area_offset_;
  link_area = link_area_;
  edge = edge_;
}

void edge::init(const ref<node>& a_, const ref<node>& b_, const std::vector<vecco<double, 3>>& path_,
                const std::set<std::string>& barriers_) {
  a = a_;
  b = b_;
  path = path_;
  barriers = barriers_;
}

// One barrier missing from `allowed` closes the edge; an empty barrier set passes for every
// traveller, which keeps the link edges made by add_node open to all.
bool edge::passable(const std::set<std::string>& allowed) const {
  for (const std::string& barrier : barriers)
    if (!allowed.count(barrier)) return false;
  return true;
}

ref<node> map::find_node(const std::string& name) const {
  for (const ref<node>& n : nodes)
    if (n->name == name) return n;
  return ref<node>();
}

const edge* map::find_edge(const ref<node>& x, const ref<node>& y) const {
  for (const edge& e : edges)
    if ((e.a == x && e.b == y) || (e.a == y && e.b == x)) return &e;
  return nullptr;
}

const edge* map::find_edge(const ref<node>& x, const ref<node>& y, const std::set<std::string>& allowed) const {
  for (const edge& e : edges)
    if (e.joins(x.get(), y.get()) && e.passable(allowed)) return &e;
  return nullptr;
}

// The linking looks only at nodes already in the map, so of two facing gateways the one added
// second makes the link. With no match yet the node goes in unlinked.
void map::add_node(const ref<node>& n) {
  if (n->kind == 0) {
    const int opposite = opposite_direction(n->edge);
    const int axis = direction_cross_axis(n->edge);
    // The positions are each area's own: the component across the shared
    // edge differs by about the area size and is left out.
    double best_distance = 3.4028234663852886e38;
    ref<node> best;
    for (const ref<node>& other : nodes) {
      if (other->parent_area != n->link_area || other->edge != opposite || other->kind != 0) continue;
      double d[3];
      for (int i = 0; i < 3; ++i) d[i] = other->p[i] - n->p[i];
      // Only the other two components count. With axis 0, (0, 12, 0) against (63, 14, 0) leaves
      // (0, 2, 0), a distance of 2 instead of about 63.
      if (axis >= 0 && axis < 3) d[axis] = 0;
      const double distance = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      // The comparison is strict, so on a tie the node earlier in the list wins.
      if (distance < best_distance) {
        best_distance = distance;
        best = other;
      }
    }
    if (best) {
      edge link;
      link.a = n;
      link.b = best;
      edges.push_back(link);
    }
  }
  nodes.push_back(n);
}

void map::merge_area(const std::string& area_name, const std::vector<ref<node>>& new_nodes,
                     const std::vector<edge>& new_edges) {
  nodes.erase(
      std::remove_if(nodes.begin(), nodes.end(), [&](const ref<node>& n) { return n->parent_area == area_name; }),
      nodes.end());
  // Edges with just one end in the area go too, since that end has left `nodes`; links to
  // neighbouring areas are among them, and the add_node calls below build those anew.
  edges.erase(
      std::remove_if(edges.begin(), edges.end(),
                     [&](const edge& e) { return e.a->parent_area == area_name || e.b->parent_area == area_name; }),
      edges.end());
  for (const ref<node>& n : new_nodes) add_node(n);
  // The ends of these edges have to be objects held in `nodes`, because save writes an edge by the
  // positions of its ends in that list.
  edges.insert(edges.end(), new_edges.begin(), new_edges.end());
}

}  // namespace gateway

namespace astar {

namespace {

// The route search over the map. Edges whose barriers the traveller may not
// pass join nothing.
class search_gateways {
 public:
  // Both references are kept, not copied, so the map and the set must outlive the search.
  search_gateways(const gateway::map& m, const std::set<std::string>& allowed) : map_(m), allowed_(allowed) {}

  void neighbours(const ref<gateway::node>& n, std::vector<ref<gateway::node>>& out) const {
    for (const gateway::edge& e : map_.edges) {
      if (!e.passable(allowed_)) continue;
      if (e.a == n)
        out.push_back(e.b);
      else if (e.b == n)
        out.push_back(e.a);
    }
  }
  // Applies the same barrier filter as neighbours, so a step offered there finds its edge here.
  // Where several passable edges join the pair, the first in the list sets the cost. A path of 12
  // points costs 12, a link edge 0.
  double cost(const ref<gateway::node>& from, const ref<gateway::node>& to) const {
    const gateway::edge* e = map_.find_edge(from, to, allowed_);
    if (!e) {
      log_line('*', "gateway g cost fn error: internal error, couldn't find edge nodes");
      return 0;
    }
    return static_cast<double>(e->path.size());
  }
  // The nodes' own-area positions: across areas no lower bound, only a hint.
  double heuristic(const ref<gateway::node>& n, const ref<gateway::node>& target) const {
    double sum = 0;
    for (int i = 0; i < 3; ++i) {
      const double d = n->p[i] - target->p[i];
      sum += d * d;
    }
    return std::sqrt(sum);
  }

 private:
  const gateway::map& map_;
  const std::set<std::string>& allowed_;
};

}  // namespace
}  // namespace astar

namespace gateway {

void map::find_path(const ref<node>& from, const ref<node>& to, const std::set<std::string>& allowed,
                    std::vector<ref<node>>& result) const {
  // Cleared before the null check, so a call without both ends cannot hand back an earlier route.
  result.clear();
  if (!from || !to) return;
  astar::end_point_fn<ref<node>> goal(to);
  astar::search(from, goal, astar::search_gateways(*this, allowed), to, result);
}

// The order of the writes is the file format, and load reads the fields in the same order; a
// change has to be made in both and in the least record sizes.
void map::save(std::ostream& out) {
  log_line('-', "gateway map saving ", nodes.size(), " nodes, ", edges.size(), " edges");
  write_int32(out, static_cast<int32_t>(nodes.size()));
  int32_t index = 0;
  for (const ref<node>& n : nodes) {
    write_int32(out, n->kind);
    write_string(out, n->name);
    write_vec3(out, n->p);
    write_string(out, n->parent_area);
    write_vec3(out, n->area_offset);
    write_string(out, n->link_area);
    write_int32(out, n->edge);
    // The index is the node's place in the written list and the edge records refer to it, so all
    // nodes must be numbered before the first edge is written.
    n->save_index = index++;
  }
  write_int32(out, static_cast<int32_t>(edges.size()));
  for (const edge& e : edges) {
    write_int32(out, e.a->save_index);
    write_int32(out, e.b->save_index);
    write_int32(out, static_cast<int32_t>(e.path.size()));
    for (const vecco<double, 3>& point : e.path) write_vec3(out, point);
    write_int32(out, static_cast<int32_t>(e.barriers.size()));
    for (const std::string& barrier : e.barriers) write_string(out, barrier);
  }
}

namespace {

// Reads the records of the file and remembers the first problem found; after
// one, every read gives a zero value, so a caller checks `failed` once per record.
class graph_reader {
 public:
  explicit graph_reader(std::istream& in) : in_(in) {}

  bool failed() const { return !problem_.empty(); }
  const std::string& problem() const { return problem_; }

  template <typename... Parts>
  void fail(const Parts&... parts) {
    if (failed()) return;
    std::ostringstream text;
    text.imbue(std::locale::classic());
    (text << ... << parts);
    problem_ = text.str();
  }

  int32_t integer(const std::string& what) {
    if (failed()) return 0;
    int32_t value = read_int32(in_);
    if (!in_) fail(what, " is cut short");
    return failed() ? 0 : value;
  }
  vecco<double, 3> vec3(const std::string& what) {
    if (failed()) return {{0, 0, 0}};
    vecco<double, 3> value = read_vec3(in_);
    if (!in_) fail(what, " is cut short");
    return failed() ? vecco<double, 3>{{0, 0, 0}} : value;
  }
  std::string text(const std::string& what) {
    if (failed()) return "";
    std::string value = read_string(in_);
    if (!in_) fail(what, " has a length the data cannot hold");
    return failed() ? "" : value;
  }
  // A count of records of at least `least_bytes` each, which the bytes left must be able to hold.
  int32_t count(const std::string& what, int64_t least_bytes) {
    int32_t n = integer(what);
    if (failed()) return 0;
    if (n < 0) {
      fail(what, " ", n, " is negative");
      return 0;
    }
    const std::streamoff left = stream_bytes_left(in_);
    // The product is taken in 64 bits because a large count times 68 would overflow 32. Ten nodes
    // need at least 680 bytes left; a negative `left` skips the test.
    if (left >= 0 && int64_t(n) * least_bytes > int64_t(left)) {
      fail(what, " ", n, " needs more than the ", left, " bytes left");
      return 0;
    }
    return n;
  }

 private:
  std::istream& in_;
  std::string problem_;
};

// A node with empty strings: kind, edge and three string lengths at 4 bytes each make 20, two
// vectors of three doubles make 48.
constexpr int64_t least_node_bytes = 68;
// Two end indices, a path count and a barrier count at 4 bytes each.
constexpr int64_t least_edge_bytes = 16;

}  // namespace

bool map::load(std::istream& in) {
  std::vector<ref<node>> read_nodes;
  std::vector<edge> read_edges;
  int32_t n_count = 0, e_count = 0;
  // No bytes at all is a world without gateways, not a broken file.
  if (in.peek() != std::char_traits<char>::eof()) {
    graph_reader r(in);
    n_count = r.count("node count", least_node_bytes);
    for (int32_t i = 0; i < n_count && !r.failed(); ++i) {
      const std::string where = "node " + std::to_string(i);
      ref<node> n(new node);
      n->kind = r.integer(where);
      n->name = r.text(where + " name");
      n->p = r.vec3(where);
      n->parent_area = r.text(where + " parent area");
      n->area_offset = r.vec3(where);
      n->link_area = r.text(where + " link area");
      n->edge = r.integer(where);
      read_nodes.push_back(n);
    }
    e_count = r.count("edge count", least_edge_bytes);
    for (int32_t i = 0; i < e_count && !r.failed(); ++i) {
      const std::string where = "edge " + std::to_string(i);
      edge e;
      const int32_t a = r.integer(where), b = r.integer(where);
      // Checked before read_nodes is indexed; with no failure so far that list holds exactly
      // n_count nodes, so 0 to n_count - 1 are the usable indices.
      if (!r.failed() && (a < 0 || a >= n_count || b < 0 || b >= n_count))
        r.fail(where, " joins nodes ", a, " and ", b, " of ", n_count);
      if (r.failed()) break;
      e.a = read_nodes[static_cast<size_t>(a)];
      e.b = read_nodes[static_cast<size_t>(b)];
      const int32_t points = r.count(where + " path count", 24);
      for (int32_t k = 0; k < points && !r.failed(); ++k) e.path.push_back(r.vec3(where + " path"));
      const int32_t barriers = r.count(where + " barrier count", 4);
      for (int32_t k = 0; k < barriers && !r.failed(); ++k) e.barriers.insert(r.text(where + " barrier name"));
      read_edges.push_back(std::move(e));
    }
    if (r.failed()) {
      log_line('*', "gateway map load fatal: ", r.problem(), "; loading an empty graph");
      nodes.clear();
      edges.clear();
      return false;
    }
  }
  // For an empty stream both lists are still empty here, so the graph held before is replaced by
  // nothing and the result is true.
  nodes = std::move(read_nodes);
  edges = std::move(read_edges);
  log_line('-', "gateway map load: loaded ", n_count, " nodes, ", e_count, " edges");
  return true;
}

}  // namespace gateway
