// The gateways.dat reader over arbitrary bytes. Every edge it keeps joins
// nodes of the loaded list, and what it loaded saves and reloads to the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "fuzz_check.h"
#include "gateway_graph.h"

namespace {

bool holds(const gateway::map& m, const ref<gateway::node>& n) {
  for (const ref<gateway::node>& each : m.nodes)
    if (each == n) return true;
  return false;
}

std::string saved(gateway::map& m) {
  std::ostringstream out(std::ios::binary);
  m.save(out);
  return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gateway::map m;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size), std::ios::binary);
  m.load(in);
  for (const gateway::edge& e : m.edges) check(holds(m, e.a) && holds(m, e.b), "an edge joins a node not in the list");

  const std::string first = saved(m);
  gateway::map again;
  std::istringstream in_again(first, std::ios::binary);
  again.load(in_again);
  check(again.nodes.size() == m.nodes.size() && again.edges.size() == m.edges.size(), "a reload lost records");
  check(saved(again) == first, "a reload saves other bytes");
  return 0;
}
