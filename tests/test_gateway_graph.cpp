/*
 * Builds small gateway graphs in memory and checks how they are linked, merged by area, searched,
 * and written to and read from a binary stream. Adding a node may also create an edge to a facing
 * gateway that is already in the map, so the order of additions decides which edges exist and
 * which end comes first. Saving turns the node pointers in edges into list positions, and loading
 * turns them back into pointers to the newly read nodes. The loading tests also feed in damaged
 * bytes and expect a logged reason and an empty graph, never a partial one.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "gateway_graph.h"
#include "log_capture.h"
#include "util/rawio.h"

namespace {

using gateway::edge;
using gateway::map;
using gateway::node;

// Every node gets the same area offset, {10, 20, -1}, which reappears in the expected bytes of the
// save test. Without a link area and side, a node has an empty link name and side 0.
ref<node> make_node(int kind, const std::string& name, vecco<double, 3> p, const std::string& area,
                    const std::string& link_area = "", int side = 0) {
  ref<node> n(new node);
  n->init(kind, name, p, area, {{10, 20, -1}}, link_area, side);
  return n;
}

edge make_edge(const ref<node>& a, const ref<node>& b, std::vector<vecco<double, 3>> path = {},
               std::set<std::string> barriers = {}) {
  edge e;
  e.init(a, b, path, barriers);
  return e;
}

// The names of each edge's ends, "a-b", in list order.
std::vector<std::string> edge_names(const map& m) {
  std::vector<std::string> names;
  for (const edge& e : m.edges) names.push_back(e.a->name + "-" + e.b->name);
  return names;
}

TEST(GatewayMap, AddNodeLinksTheNearestFacingGateway) {
  map m;
  // Gateways of area b on its north edge, facing area a's south edge.
  m.add_node(make_node(0, "far", {{9, 0, 0}}, "b", "a", 0));
  m.add_node(make_node(0, "near_first", {{4, 0, 0}}, "b", "a", 0));
  // Nearer across the edge, which does not count.
  m.add_node(make_node(0, "near_second", {{6, 2, 0}}, "b", "a", 0));
  // Nearest along the edge, but far above.
  m.add_node(make_node(0, "high", {{5.5, 0, -10}}, "b", "a", 0));
  // Closer along the edge, but not a facing edge gateway.
  m.add_node(make_node(1, "place", {{5, 0, 0}}, "b", "a", 0));
  m.add_node(make_node(0, "east_side", {{5, 0, 0}}, "b", "a", 1));
  m.add_node(make_node(0, "other_area", {{5, 0, 0}}, "c", "a", 0));
  ASSERT_TRUE(m.edges.empty());

  // At x 5 with y 48 (across the edge, ignored): 4 and 6 tie, the earlier one wins.
  m.add_node(make_node(0, "south", {{5, 48, 0}}, "a", "b", 2));
  // The new node is end a of the edge and the gateway found is end b. From x 5, "near_first" and
  // "near_second" are both 1 away and "far" is 4 away. "high" is only 0.5 away in x but 10 away in
  // z, so height counts in the distance.
  EXPECT_EQ(edge_names(m), std::vector<std::string>{"south-near_first"});
  EXPECT_TRUE(m.edges[0].path.empty());
  EXPECT_TRUE(m.edges[0].barriers.empty());
  EXPECT_EQ(m.nodes.back()->name, "south");

  // At z -9 the choice flips: "high" has the same x and is 1 away in z, while the gateways at z 0
  // are 9 away.
  m.add_node(make_node(0, "south_up", {{5.5, 48, -9}}, "a", "b", 2));
  EXPECT_EQ(edge_names(m).back(), "south_up-high");
  // At x 5.9, "near_second" is 0.1 away and "near_first" 1.9. The y of 2 on "near_second" plays no
  // part.
  m.add_node(make_node(0, "south_level", {{5.9, 48, 0}}, "a", "b", 2));
  EXPECT_EQ(edge_names(m).back(), "south_level-near_second");
}

TEST(GatewayMap, EastAndWestIgnoreX) {
  map m;
  m.add_node(make_node(0, "w1", {{0, 6, 0}}, "b", "a", 3));
  m.add_node(make_node(0, "w2", {{5, 9, 0}}, "b", "a", 3));
  // Along y, "w1" is 1 away and "w2" is 2 away. If x counted, "w2" would win, being 43 away there
  // against 48.
  m.add_node(make_node(0, "e", {{48, 7, 0}}, "a", "b", 1));
  EXPECT_EQ(edge_names(m), std::vector<std::string>{"e-w1"});
}

TEST(GatewayMap, NodesWithoutAFacingGatewayOnlyJoinTheList) {
  map m;
  m.add_node(make_node(0, "lonely", {{1, 0, 0}}, "a", "nowhere", 0));
  m.add_node(make_node(1, "dest", {{1, 1, 0}}, "a", "nowhere", 2));
  EXPECT_EQ(m.nodes.size(), 2u);
  EXPECT_TRUE(m.edges.empty());
}

TEST(GatewayMap, MergeReplacesTheAreaAndItsLinks) {
  map m;
  ref<node> b_gate = make_node(0, "b_gate", {{5, 0, 0}}, "b", "a", 0);
  ref<node> b_place = make_node(1, "b_place", {{5, 5, 0}}, "b");
  m.merge_area("b", {b_gate, b_place}, {make_edge(b_gate, b_place, {{{5, 0, 0}}, {{5, 5, 0}}}, {"door"})});

  // Each run makes new node objects, so the second merge can recognise the old ones only by their
  // area and not by identity.
  auto merge_a = [&] {
    ref<node> gate = make_node(0, "a_gate", {{5, 48, 0}}, "a", "b", 2);
    ref<node> place = make_node(1, "a_place", {{2, 2, 0}}, "a");
    m.merge_area("a", {gate, place}, {make_edge(gate, place)});
  };
  merge_a();
  // The link to b_gate precedes the area's own edge, because the nodes are added, and linked,
  // before the given edges are appended.
  EXPECT_EQ(edge_names(m), (std::vector<std::string>{"b_gate-b_place", "a_gate-b_gate", "a_gate-a_place"}));
  merge_a();
  EXPECT_EQ(edge_names(m), (std::vector<std::string>{"b_gate-b_place", "a_gate-b_gate", "a_gate-a_place"}));
  // A repeated merge replaces the area instead of piling up: two nodes of b plus two of a, not six
  // in all. The nodes of b keep their places at the front, so a_gate is at index 2.
  ASSERT_EQ(m.nodes.size(), 4u);
  EXPECT_EQ(m.nodes[2]->name, "a_gate");

  // Merging b again drops the link a made to b's old gateway; the new gateway links to a's.
  ref<node> new_gate = make_node(0, "b_gate2", {{5, 0, 0}}, "b", "a", 0);
  m.merge_area("b", {new_gate}, {});
  // Both edges that touched the old b_gate are gone, including the one a made. The replacement
  // link starts at the newly added gateway, so its ends are the other way round from before.
  EXPECT_EQ(edge_names(m), (std::vector<std::string>{"a_gate-a_place", "b_gate2-a_gate"}));
  EXPECT_EQ(m.nodes.size(), 3u);
}

TEST(GatewayMap, FindNodeAndEdge) {
  map m;
  ref<node> x = make_node(1, "same", {{0, 0, 0}}, "a");
  ref<node> y = make_node(1, "same", {{1, 0, 0}}, "a");
  ref<node> z = make_node(1, "z", {{2, 0, 0}}, "a");
  // Two nodes share a name, so the name lookup has to settle on the earlier one, while the edge
  // lookup still has to tell them apart.
  m.nodes = {x, y, z};
  m.edges = {make_edge(x, y, {{{1, 1, 1}}}), make_edge(y, x), make_edge(y, z)};
  EXPECT_EQ(m.find_node("same"), x);
  EXPECT_FALSE(m.find_node("missing"));

  ASSERT_NE(m.find_edge(y, x), nullptr);
  // The first two edges join the same pair in opposite directions. Direction is ignored, so either
  // argument order returns the earlier edge and never the second one.
  EXPECT_EQ(m.find_edge(y, x), &m.edges[0]);
  EXPECT_EQ(m.find_edge(x, y), &m.edges[0]);
  EXPECT_EQ(m.find_edge(z, y), &m.edges[2]);
  EXPECT_EQ(m.find_edge(x, z), nullptr);
  // By identity: a namesake of x joins nothing.
  EXPECT_EQ(m.find_edge(make_node(1, "same", {{0, 0, 0}}, "a"), y), nullptr);
}

// The map is taken by non-const reference because saving records each node's list position in its
// save_index.
std::string saved(map& m) {
  std::ostringstream out(std::ios::binary);
  m.save(out);
  return out.str();
}

TEST(GatewayMap, SaveWritesTheRecordLayout) {
  map m;
  ref<node> a = make_node(0, "g", {{1, 2, 3}}, "ar", "lk", 2);
  ref<node> b = make_node(1, "", {{0, 0, 0}}, "ar");
  m.nodes = {a, b};
  // The edge runs from the second node to the first, so its stored indexes are 1 and then 0, and
  // swapped ends would show. The barriers are given out of order to show that they are written
  // sorted.
  m.edges = {make_edge(b, a, {{{7, 8, 9}}}, {"zz", "aa"})};

  std::ostringstream expected(std::ios::binary);
  write_int32(expected, 2);
  write_int32(expected, 0);
  write_string(expected, "g");
  write_vec3(expected, {{1, 2, 3}});
  write_string(expected, "ar");
  write_vec3(expected, {{10, 20, -1}});
  write_string(expected, "lk");  // the link area comes before the edge side
  write_int32(expected, 2);
  write_int32(expected, 1);
  write_string(expected, "");
  write_vec3(expected, {{0, 0, 0}});
  write_string(expected, "ar");
  write_vec3(expected, {{10, 20, -1}});
  write_string(expected, "");
  write_int32(expected, 0);
  write_int32(expected, 1);
  write_int32(expected, 1);  // a is the second node
  write_int32(expected, 0);
  write_int32(expected, 1);
  write_vec3(expected, {{7, 8, 9}});
  write_int32(expected, 2);
  write_string(expected, "aa");  // barriers in byte order
  write_string(expected, "zz");

  log_capture log;
  EXPECT_EQ(saved(m), expected.str());
  EXPECT_EQ(log.text(), "- gateway map saving 2 nodes, 1 edges\n");
  // A node record is 68 bytes and its strings.
  EXPECT_EQ(expected.str().size(), 4u + (68 + 5) + (68 + 2) + 4 + (16 + 24 + 12));
  EXPECT_EQ(a->save_index, 0);
  EXPECT_EQ(b->save_index, 1);
}

TEST(GatewayMap, LoadReplacesTheGraphWithTheSavedOne) {
  map original;
  ref<node> g1 = make_node(0, "g1", {{0.5, 48, -1.5}}, "north", "south", 2);
  ref<node> g2 = make_node(0, "g2", {{3, 0, 0}}, "south", "north", 0);
  ref<node> p = make_node(1, "well", {{3, 9, 0}}, "south");
  original.add_node(g1);
  // Adding g2 creates an edge to g1, since their areas and sides face each other. This edge, with
  // no path or barriers, is the first one saved.
  original.add_node(g2);
  original.add_node(p);
  original.edges.push_back(make_edge(p, g2, {{{3, 9, 0}}, {{3, 8, 0}}, {{3, 7, 0}}}, {"gate", "bridge"}));
  const std::string bytes = saved(original);

  map loaded;
  // What it held before is dropped, edges and all.
  ref<node> stale = make_node(1, "stale", {{0, 0, 0}}, "old");
  loaded.nodes = {stale};
  loaded.edges = {make_edge(stale, stale, {{{1, 1, 1}}}, {"x"})};
  std::istringstream in(bytes, std::ios::binary);
  log_capture log;
  loaded.load(in);
  EXPECT_EQ(log.text(), "- gateway map load: loaded 3 nodes, 2 edges\n");

  ASSERT_EQ(loaded.nodes.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const node& a = *original.nodes[i];
    const node& b = *loaded.nodes[i];
    EXPECT_EQ(b.kind, a.kind);
    EXPECT_EQ(b.name, a.name);
    EXPECT_EQ(b.parent_area, a.parent_area);
    EXPECT_EQ(b.link_area, a.link_area);
    EXPECT_EQ(b.edge, a.edge);
    for (int k = 0; k < 3; ++k) {
      // The coordinates are stored as whole doubles, so they must come back exactly equal, with no
      // tolerance.
      EXPECT_EQ(b.p[k], a.p[k]);
      EXPECT_EQ(b.area_offset[k], a.area_offset[k]);
    }
  }
  ASSERT_EQ(loaded.edges.size(), 2u);
  // Compares node identity: edge ends must be the very objects in the loaded node list, not copies
  // with equal fields. The g2-g1 edge was saved as indexes 1 and 0.
  EXPECT_EQ(loaded.edges[0].a, loaded.nodes[1]);
  EXPECT_EQ(loaded.edges[0].b, loaded.nodes[0]);
  EXPECT_EQ(loaded.edges[1].a, loaded.nodes[2]);
  EXPECT_EQ(loaded.edges[1].b, loaded.nodes[1]);
  ASSERT_EQ(loaded.edges[1].path.size(), 3u);
  EXPECT_EQ(loaded.edges[1].path[2][1], 7);
  EXPECT_EQ(loaded.edges[1].barriers, (std::set<std::string>{"bridge", "gate"}));
  EXPECT_TRUE(loaded.edges[0].path.empty());
  EXPECT_TRUE(loaded.edges[0].barriers.empty());
}

TEST(GatewayMap, EmptyStreamIsAnEmptyGraph) {
  map m;
  m.nodes = {make_node(1, "old", {{0, 0, 0}}, "a")};
  // A stream with no bytes at all is a valid empty graph and gets the ordinary log line, unlike a
  // stream that breaks off partway.
  std::istringstream in("", std::ios::binary);
  log_capture log;
  m.load(in);
  EXPECT_EQ(log.text(), "- gateway map load: loaded 0 nodes, 0 edges\n");
  EXPECT_TRUE(m.nodes.empty());
  EXPECT_TRUE(m.edges.empty());
}

// One node "n" in area "a" and an edge from it to itself, written field by
// field; a case changes one field or cuts the bytes.
struct file_fields {
  int32_t node_count = 1;
  int32_t name_length = 1;
  int32_t edge_count = 1;
  int32_t a = 0, b = 0;
  int32_t path_count = 1;
  int32_t barrier_count = 1;
  int32_t barrier_length = 4;
  // At npos, substr keeps every byte; a smaller value is the number of bytes that remain.
  size_t cut = std::string::npos;

  std::string bytes() const {
    std::ostringstream out(std::ios::binary);
    write_int32(out, node_count);
    write_int32(out, 0);
    // The length is written apart from the text so that it can disagree with it, which
    // write_string would not allow. The counts work the same way: whatever they claim, one record
    // follows.
    write_int32(out, name_length);
    out << "n";
    write_vec3(out, {{1, 2, 3}});
    write_string(out, "a");
    write_vec3(out, {{0, 0, 0}});
    write_string(out, "");
    write_int32(out, 0);
    write_int32(out, edge_count);
    write_int32(out, a);
    write_int32(out, b);
    write_int32(out, path_count);
    write_vec3(out, {{1, 2, 3}});
    write_int32(out, barrier_count);
    write_int32(out, barrier_length);
    out << "door";
    return out.str().substr(0, cut);
  }
};

TEST(GatewayMap, BrokenFilesLoadAnEmptyGraph) {
  // The two cuts near the end are measured back from the full size. The last 12 bytes are the
  // barrier count, the name length and "door", so cutting 20 removes 8 bytes of the path point,
  // and cutting 1 leaves "doo" for a name of length 4.
  const size_t whole = file_fields().bytes().size();
  // Each case damages one thing and names the text the log must contain. A cut at 30 leaves 26
  // bytes after the node count, fewer than the 68 one node needs, so the count itself is refused.
  // A cut at 4 + 68 + 2 ends right after the node with its two one-letter strings, so the edge
  // count is missing. With a single node, 0 is the only valid edge index.
  const struct {
    const char* what;
    std::function<void(file_fields&)> change;
    const char* problem;
  } cases[] = {
      {"negative node count", [](file_fields& f) { f.node_count = -1; }, "node count -1 is negative"},
      {"node count beyond the bytes", [](file_fields& f) { f.node_count = 2000000000; }, "node count 2000000000"},
      {"name longer than the file", [](file_fields& f) { f.name_length = 100000; }, "node 0 name has a length"},
      {"negative name length", [](file_fields& f) { f.name_length = -5; }, "node 0 name has a length"},
      {"edge index past the nodes", [](file_fields& f) { f.b = 1; }, "edge 0 joins nodes 0 and 1 of 1"},
      {"first edge index past the nodes", [](file_fields& f) { f.a = 1; }, "edge 0 joins nodes 1 and 0 of 1"},
      {"negative edge index", [](file_fields& f) { f.a = -1; }, "edge 0 joins nodes -1 and 0 of 1"},
      {"negative edge count", [](file_fields& f) { f.edge_count = -3; }, "edge count -3 is negative"},
      {"huge edge count", [](file_fields& f) { f.edge_count = 0x7fffffff; }, "edge count 2147483647"},
      {"negative path count", [](file_fields& f) { f.path_count = -1; }, "edge 0 path count -1"},
      {"huge path count", [](file_fields& f) { f.path_count = 100000000; }, "edge 0 path count 100000000"},
      {"huge barrier count", [](file_fields& f) { f.barrier_count = 1 << 30; }, "edge 0 barrier count"},
      {"barrier past the end", [](file_fields& f) { f.barrier_length = 5; }, "edge 0 barrier name"},
      {"cut inside a node", [](file_fields& f) { f.cut = 30; }, "node count 1 needs more"},
      {"cut before the edge count", [](file_fields& f) { f.cut = 4 + 68 + 2; }, "edge count is cut short"},
      {"cut inside a path point", [whole](file_fields& f) { f.cut = whole - 20; }, "edge 0 path count 1 needs"},
      {"cut in the last name", [whole](file_fields& f) { f.cut = whole - 1; }, "edge 0 barrier name"},
  };
  for (const auto& c : cases) {
    file_fields f;
    c.change(f);
    map m;
    // The old node must vanish even though loading fails, so a failed load does not keep the
    // previous graph.
    m.nodes = {make_node(1, "old", {{0, 0, 0}}, "a")};
    std::istringstream in(f.bytes(), std::ios::binary);
    log_capture log;
    m.load(in);
    const std::string line = log.text();
    EXPECT_EQ(line.rfind("* gateway map load fatal: ", 0), 0u) << c.what << ": " << line;
    // Only a fragment of the reason is matched; the fixed opening and ending of the line are
    // checked separately.
    EXPECT_NE(line.find(c.problem), std::string::npos) << c.what << ": " << line;
    EXPECT_NE(line.find("; loading an empty graph\n"), std::string::npos) << c.what << ": " << line;
    EXPECT_TRUE(m.nodes.empty()) << c.what;
    EXPECT_TRUE(m.edges.empty()) << c.what;
  }
  // The unchanged fields load.
  map m;
  // This control case shows that the failures above come from the changed field or the cut and not
  // from the hand-written layout.
  std::istringstream in(file_fields().bytes(), std::ios::binary);
  log_capture log;
  m.load(in);
  EXPECT_EQ(log.text(), "- gateway map load: loaded 1 nodes, 1 edges\n");
  ASSERT_EQ(m.edges.size(), 1u);
  EXPECT_EQ(m.edges[0].barriers, std::set<std::string>{"door"});
}

}  // namespace
