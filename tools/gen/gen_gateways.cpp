// Builds the world's gateway graph, the road map of the routes between the
// demo's areas, so that the packed game finds its routes without saving an
// area at run time.
//   gen_gateways <output folder> <staging folder> <data folder> <script...>
// lays the vale and the field out with the demo's own scripts from
// <data folder>/game/ (those that shape the areas' ground and places, in the
// game's order), over the vale's generated files in the output folder,
// as a transparent run does in a working folder of its own (the staging
// folder, emptied first): opening the vale saves both areas, which merges
// their gateways. The graph is written as world/gateways.dat, and the areas'
// places that the same saving staged are copied next to it (the packed game
// reads them when it opens the areas). The run's log is kept in the staging
// folder; no window or GL context is needed.
#include <fcntl.h>
#include <lua.hpp>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "folders.h"
#include "game.h"
#include "game_rn.h"
#include "gen_file.h"
#include "script_api.h"
#include "util/commandline.h"
#include "util/filesys.h"
#include "util/loader.h"
#include "util/shadowmap.h"
#include "world.h"

namespace {

const char program[] = "gen_gateways";

// The vale's files that the other generators make.
const char* const vale_files[] = {"world/vale/ground.altimap", "world/vale/house.stackmap"};

// The areas' files that opening the vale saves in the staging folder and
// the packed game reads; the OUTPUTS of cmake/generated_data.cmake name them.
const char* const staged_area_files[] = {"world/vale/places.dat", "world/field/places.dat"};

// Every file staged has bytes: none read is a file that could not be read.
bool copy_in(const std::string& from, const std::string& to) {
  const std::string bytes = read_file_into_string(from);
  if (bytes.empty()) {
    std::fprintf(stderr, "%s: could not read %s\n", program, from.c_str());
    return false;
  }
  return write_generated_file(program, to, bytes);
}

// The staging folder emptied and filled with what the scripts read.
bool stage(const std::string& staging, const std::string& output, const std::string& data,
           const std::vector<std::string>& scripts) {
  std::error_code error;
  std::filesystem::remove_all(staging, error);
  if (error) {
    std::fprintf(stderr, "%s: could not empty %s: %s\n", program, staging.c_str(), error.message().c_str());
    return false;
  }
  bool ok = true;
  for (const char* name : game::library_scripts) {
    const std::string path = game::script_path(std::string("lib/") + name);
    ok = ok && copy_in(data + "/" + path, staging + "/" + path);
  }
  for (const std::string& name : scripts) {
    const std::string path = game::script_path(name);
    ok = ok && copy_in(data + "/" + path, staging + "/" + path);
  }
  for (const char* name : vale_files) ok = ok && copy_in(output + "/" + name, staging + "/" + name);
  return ok;
}

// Standard output, where every log line goes, into the file until destroyed.
class log_into_file {
 public:
  explicit log_into_file(const std::string& path) {
    std::fflush(stdout);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    saved_ = fd < 0 ? -1 : ::dup(STDOUT_FILENO);
    if (saved_ >= 0) ::dup2(fd, STDOUT_FILENO);
    if (fd >= 0) ::close(fd);
  }
  ~log_into_file() {
    std::fflush(stdout);
    if (saved_ < 0) return;
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
  }
  log_into_file(const log_into_file&) = delete;
  log_into_file& operator=(const log_into_file&) = delete;

 private:
  int saved_ = -1;
};

// Runs the chunk; false with the error text.
bool run(lua_State* L, const std::string& chunk, std::string& error) {
  if (luaL_loadstring(L, chunk.c_str()) == LUA_OK && lua_pcall(L, 0, 1, 0) == LUA_OK) return true;
  error = game::pop_error_text(L);
  return false;
}

// Opens the areas as the game does and returns the graph's bytes; "" with
// the reason when the carter's route is not in it.
std::string build_graph(const std::vector<std::string>& scripts, std::string& why) {
  if (!game::RN) game::init_RN();
  shadows_enabled_flag = false;  // the shadow map needs GL
  world_prefix = "world/";
  // As a transparent run opens them: the archives' names stand for the loose
  // files under the working folder.
  loader files;
  if (files.set_transparent(true) != 0 || files.add_glob("data.glob") != 0 || files.add_glob("world.glob") != 0) {
    why = "the loader could not be opened over the staging folder";
    return "";
  }
  loader_instance = &files;
  const char* const args[] = {program, "-transparent"};
  commandline line;
  line.parse(2, args);
  the_commandline = &line;

  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  game::register_script_api(L);
  std::string bytes, error;
  std::string chunk = "explore = {}";
  for (const std::string& name : scripts) chunk += " include('" + name + "')";
  // The route as the carter takes it: a stretch in each area.
  chunk += R"(
    demo_area.open()
    local route = world_build_path("well", "barn") or {}
    local areas = {}
    for _, stretch in ipairs(route) do areas[#areas + 1] = stretch.area end
    return table.concat(areas, " ")
  )";
  if (!run(L, chunk, error)) {
    why = "the scripts failed: " + error;
  } else {
    const std::string route = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    if (route != "vale field") {
      why = "no route from the well in the vale to the barn in the field (\"" + route + "\")";
    } else if (!cur_world) {
      why = "no world";
    } else {
      std::ostringstream out;
      cur_world->gateway_map.save(out);
      bytes = out.str();
      if (!out || bytes.empty()) why = "the graph could not be written";
    }
  }
  if (cur_world && !run(L, "close_world()", error)) why += "; closing the world failed: " + error;
  lua_close(L);
  the_commandline = nullptr;
  loader_instance = nullptr;
  return why.empty() ? bytes : "";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s <output folder> <staging folder> <data folder> <script...>\n", program);
    return 1;
  }
  const std::string output = std::filesystem::absolute(argv[1]).string();
  const std::string staging = std::filesystem::absolute(argv[2]).string();
  const std::string data = std::filesystem::absolute(argv[3]).string();
  std::vector<std::string> scripts;
  for (int i = 4; i < argc; ++i) {
    if (!is_name_within_folder(argv[i])) {
      std::fprintf(stderr, "%s: %s is not a script name\n", program, argv[i]);
      return 1;
    }
    scripts.push_back(argv[i]);
  }
  if (!stage(staging, output, data, scripts)) return 1;

  const std::string log = staging + "/" + program + ".log";
  std::string why, bytes;
  {
    std::error_code error;
    const std::filesystem::path back = std::filesystem::current_path(error);
    std::filesystem::current_path(staging, error);
    if (error) {
      std::fprintf(stderr, "%s: could not work in %s: %s\n", program, staging.c_str(), error.message().c_str());
      return 1;
    }
    log_into_file quiet(log);
    bytes = build_graph(scripts, why);
    std::filesystem::current_path(back, error);
  }
  if (bytes.empty()) {
    std::fprintf(stderr, "%s: %s; the run's log is %s\n", program, why.c_str(), log.c_str());
    return 1;
  }
  if (!write_generated_file(program, output + "/world/gateways.dat", bytes)) return 1;
  for (const char* name : staged_area_files)
    if (!copy_in(staging + "/" + name, output + "/" + name)) return 1;
  return 0;
}
