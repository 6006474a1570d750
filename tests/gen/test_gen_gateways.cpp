// The gateway generator (tools/gen/gen_gateways.cpp) as the build runs it:
// the built program, given the vale's generated files, a data folder and the
// demo's scripts. tests/gen/ mirrors tools/gen/; the test runs a built
// program, so it goes with the black-box tests.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "blackbox/program_run.h"
#include "gateway_graph.h"
#include "place.h"
#include "places_file.h"
#include "temp_folder.h"
#include "util/filesys.h"

namespace {

// What it writes, its OUTPUTS in cmake/generated_data.cmake.
const char* const outputs[] = {"world/gateways.dat", "world/vale/places.dat", "world/field/places.dat"};

// An area's places.dat holding one place of one tile.
std::string places_of(const std::string& name, double x, double y) {
  ref<place> p(new place);
  p->init(name);
  p->set_tile({{x, y, 0}}, true);
  std::ostringstream out(std::ios::binary);
  write_places(out, {p});
  return out.str();
}

// A gateway graph of two places in another game's area and no edge.
std::string graph_without_edges() {
  gateway::map graph;
  ref<gateway::node> a(new gateway::node), b(new gateway::node);
  a->init(1, "quay", {{1, 1, 0}}, "bay", {{0, 0, 0}}, "", 0);
  b->init(1, "lighthouse", {{6, 2, 0}}, "bay", {{0, 0, 0}}, "", 0);
  graph.nodes = {a, b};
  std::ostringstream out(std::ios::binary);
  graph.save(out);
  return out.str();
}

class GenGateways : public testing::Test {
 protected:
  // Runs the generator into a fresh output folder `name` with the staging
  // folder `staging`; its exit status.
  int generate(const std::string& name, const std::string& staging) {
    const std::string output = folder_ / name;
    for (const char* file : {"world/vale/ground.altimap", "world/vale/house.stackmap"}) {
      const std::string bytes = read_file_into_string(std::string(GEN_DATA_DIR) + "/" + file);
      EXPECT_FALSE(bytes.empty()) << file;
      write(output + "/" + file, bytes);
    }
    std::vector<std::string> argv{"/usr/bin/env", "HOME=" + folder_.path(), GEN_GATEWAYS_EXE, output, staging,
                                  DATA_DIR};
    std::istringstream scripts(GATEWAY_SCRIPTS);
    for (std::string script; scripts >> script;) argv.push_back(script);
    return run_command(argv);
  }
  static void write(const std::string& path, const std::string& bytes) {
    mkdir_for_file(path);
    std::ofstream(path, std::ios::binary) << bytes;
  }

  temp_folder folder_;
};

// A staging folder left holding another game's world files changes nothing:
// the generator empties it first, so its output is that of a run from an
// empty staging folder, byte for byte.
TEST_F(GenGateways, StaleWorldFilesInTheStagingFolderChangeNothing) {
  ASSERT_EQ(generate("clean", folder_ / "clean.stage"), 0);
  std::vector<std::string> clean;
  for (const char* file : outputs) {
    clean.push_back(read_file_into_string(folder_ / "clean/" + file));
    EXPECT_FALSE(clean.back().empty()) << file;
  }

  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
  } cases[] = {
      {"the vale's places of another game", {{"world/vale/places.dat", places_of("harbour", 3, 3)}}},
      {"another game's barn in the field", {{"world/field/places.dat", places_of("barn", 2, 2)}}},
      {"another game's graph with no edge", {{"world/gateways.dat", graph_without_edges()}}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = "stale" + std::to_string(++n), staging = folder_ / name + ".stage";
    for (const auto& [file, bytes] : c.files) write(staging + "/" + file, bytes);
    const int status = generate(name, staging);
    EXPECT_EQ(status, 0);
    if (status != 0) continue;
    for (size_t i = 0; i < clean.size(); ++i) {
      const std::string bytes = read_file_into_string(folder_ / name + "/" + outputs[i]);
      EXPECT_TRUE(bytes == clean[i]) << outputs[i] << ": " << bytes.size() << " bytes, " << clean[i].size()
                                     << " from an empty staging folder";
    }
  }
}

}  // namespace
