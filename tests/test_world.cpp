/*
 * Runs a world through its life: construction, init, updates, render passes, saving, opening and
 * closing. The World fixture does this without a window and judges by fields, files and exact log
 * text; WorldDraw adds a GL window and reads pixels, stencil and GL state. Probe objects stand in
 * for transitions, movers, simulations and renderables and report what the world asked of them.
 * Both fixtures save global flags before a test and restore them after it, and init has to run on
 * a world before it is updated, drawn or opened.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "bounded_child.h"
#include "environment_fixture.h"
#include "folders.h"
#include "lua_test_state.h"
#include "scene_window.h"
#include "shell_flags.h"
#include "sprite_probes.h"
#include "trans_rip.h"
#include "util/fileglob.h"
#include "util/filesys.h"
#include "util/glob_fixture.h"
#include "util/loader.h"
#include "util/log.h"
#include "world.h"

namespace {

// A transition that reports done in a chosen update and counts what the world asks of it.
struct probe {
  int updates = 0;
  int draws = 0;
  // Set by the transition's constructor and cleared by its destructor, so it shows the moment the
  // world lets go of its last reference.
  bool alive = false;
};

class probe_trans : public trans {
 public:
  probe_trans(probe& p, int done_in, bool pauses) : p_(p), done_in_(done_in), pauses_(pauses) { p_.alive = true; }
  ~probe_trans() override { p_.alive = false; }
  void update(double) override { ++p_.updates; }
  void draw(rstate*, bool) override { ++p_.draws; }
  // The world updates first and asks afterwards, so with done_in 3 the answer turns true within
  // the third update.
  bool is_done() override { return p_.updates >= done_in_; }
  bool pauses_world() override { return pauses_; }

 private:
  // Held by reference and written even by the destructor, so the probe has to outlive the
  // transition.
  probe& p_;
  int done_in_;
  bool pauses_;
};

// A world over a folder of the test's own daylight and sky images, without
// stars (they need GL) and with shadows off unless a test turns them on.
class World : public testing::Test {
 protected:
  // Shadows and the prefix are globals read by the code under test; their old values are taken
  // before either is changed, so that TearDown can put them back for later tests.
  void SetUp() override {
    saved_shadows_ = shadows_enabled_flag;
    saved_prefix_ = world_prefix;
    shadows_enabled_flag = false;
    world_prefix = "world/";
    env_.write_daylight({0, 0, 0, 255}, {255, 255, 255, 255}, {0, 0, 0, 255}, {51, 51, 51, 255});
    env_.write_sky_images({{0, 0, 0, 255}}, {{255, 255, 255, 255}});
  }
  void TearDown() override {
    shadows_enabled_flag = saved_shadows_;
    world_prefix = saved_prefix_;
  }
  // Swallows the lines that init logs, so that a capture opened by a test compares only what the
  // test itself causes.
  void init(world& w) {
    log_capture quiet;
    w.init(lua_.L);
  }
  environment_folder env_;
  lua_test_state lua_;
  bool saved_shadows_ = true;
  std::string saved_prefix_;
};

// The bytes of a graph of two gateways and the edge between them.
std::string two_gateway_graph() {
  // Builds the bytes with the map's own save, so they follow the file format without a copy of it
  // kept here. The capture keeps the save's log line out of the test's.
  gateway::map graph;
  ref<gateway::node> a(new gateway::node), b(new gateway::node);
  a->init(1, "hall", {{0, 0, 0}}, "vale", {{0, 0, 0}}, "", 0);
  b->init(1, "well", {{1, 0, 0}}, "vale", {{0, 0, 0}}, "", 0);
  graph.nodes = {a, b};
  gateway::edge e;
  e.init(a, b, {{{0.5, 0.5, 0}}, {{1.5, 0.5, 0}}}, {});
  graph.edges = {e};
  log_capture quiet;
  std::ostringstream out(std::ios::binary);
  graph.save(out);
  return out.str();
}

// Reads through another loader while it lives.
class loader_in_use {
 public:
  // The initialiser reads the old pointer before the body replaces it. Declare this after the
  // loader it is given: locals die in reverse order, so the global is restored before that loader
  // is gone.
  explicit loader_in_use(loader& l) : saved_(loader_instance) { loader_instance = &l; }
  ~loader_in_use() { loader_instance = saved_; }
  // A copy would restore the old loader a second time, possibly while another one is in use.
  loader_in_use(const loader_in_use&) = delete;
  loader_in_use& operator=(const loader_in_use&) = delete;

 private:
  loader* saved_;
};

TEST_F(World, ConstructedEmptyInitialisedAtNoon) {
  world w;
  EXPECT_FALSE(w.daytime);
  EXPECT_FALSE(w.sky);
  EXPECT_FALSE(w.trans);
  EXPECT_FALSE(w.shadowmap);
  EXPECT_EQ(w.daytime_rate, 0);
  EXPECT_FALSE(w.open_flag);
  init(w);
  EXPECT_EQ(w.lua, lua_.L);
  ASSERT_TRUE(w.daytime);
  // The clock counts seconds of the day: 12 * 3600 = 43200, which is also hour 12.
  EXPECT_EQ(w.daytime->clock, 43200);
  EXPECT_DOUBLE_EQ(w.daytime->hour, 12);
  EXPECT_EQ(w.daytime_rate, 1);
  ASSERT_TRUE(w.sky);
  EXPECT_FALSE(w.sky->clouds.empty());
  // Shadows off: no shadow map.
  EXPECT_FALSE(w.shadowmap);
}

// Apart from the fixture: the death test's child runs the test again from
// its start, and a fixture's folder made there would never be removed.
TEST(WorldDeathTest, ASecondWorldIsAProgrammingError) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  world first;
  // Set by hand, since constructing a world does not set it: other tests here hold two worlds at
  // once. The second constructor's check then has something to trip over.
  cur_world = &first;
  EXPECT_DEATH({ world second; }, "0 == cur_world");
  // Cleared before the test ends, or the next test to construct a world in this process would die
  // on the same check.
  cur_world = nullptr;
}

TEST_F(World, UpdateAdvancesTheDayAndFeedsTheSky) {
  world w;
  init(w);
  // The sky moves with the frame time, not the day's.
  w.update(nullptr, 2);
  EXPECT_NEAR(w.sky->layers[0].offset[0], -0.15 * 0.5 * 2, 1e-12);
  EXPECT_NEAR(w.sky->phase, 0.025 * 2, 1e-12);
  // One second of play is 36 seconds of the day at rate 1.
  w.update(nullptr, 98);
  // 2 + 98 = 100 seconds have been played, and 100 * 36 = 3600 seconds of the day, so noon has
  // become 13:00.
  EXPECT_EQ(w.daytime->clock, 43200 + 3600);
  EXPECT_DOUBLE_EQ(w.daytime->hour, 13);
  w.set_daytime_rate(2.5);
  w.update(nullptr, 40);
  // The rate multiplies the day's speed: 40 * 36 * 2.5 = 3600, another hour.
  EXPECT_EQ(w.daytime->clock, 43200 + 3600 + 3600);
  EXPECT_EQ(w.sky->day_fraction, w.daytime->day_fraction);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(w.sky->light_direction[i], w.daytime->sun_direction[i]);
}

// Steps a transition that is done in update 3 through nine updates and renders after each one.
// Updates 3 to 7 are the countdown, in which it is still drawn but no longer counts as running;
// update 8 drops it.
TEST_F(World, TransitionIsDrawnFiveUpdatesAfterItIsDone) {
  world w;
  init(w);
  rstate rs;
  probe p;
  w.set_trans(ref<trans>(new probe_trans(p, 3, true)));
  for (int update = 1; update <= 9; ++update) {
    w.update(nullptr, 0.05);
    // Done in update 3: no longer running from then on, and dropped in update 8.
    EXPECT_EQ(w.is_trans(), update < 3) << update;
    EXPECT_EQ(p.alive, update < 8) << update;
    // A transition that is done is not updated again while it waits to be dropped, so the count
    // stops at 3.
    EXPECT_EQ(p.updates, std::min(update, 3)) << update;
    // Taken before the render, so the check sees what this single pass 5 added: one draw while the
    // transition is held, none afterwards.
    const int draws = p.draws;
    w.render(&rs, 5);
    EXPECT_EQ(rs.pass, 5);
    EXPECT_EQ(p.draws, draws + (update < 8 ? 1 : 0)) << update;
  }
  EXPECT_FALSE(w.trans);
}

TEST_F(World, ATransitionThatPausesStillLetsTheDayRun) {
  world w;
  init(w);
  probe p;
  w.set_trans(ref<trans>(new probe_trans(p, 1000, true)));
  w.update(nullptr, 1);
  // One second at rate 1 is 36 seconds of the day, although the transition asks for the world to
  // pause; the pause holds the area, not the clock.
  EXPECT_EQ(w.daytime->clock, 43200 + 36);
  EXPECT_TRUE(w.is_trans());
}

TEST_F(World, ReplacingATransitionDropsTheOldOneAtOnce) {
  world w;
  init(w);
  probe first, second, third;
  w.set_trans(ref<trans>(new probe_trans(first, 1, true)));
  w.update(nullptr, 0.05);
  w.update(nullptr, 0.05);
  EXPECT_FALSE(w.is_trans());
  // Done in the first update and one update further into the countdown, which leaves 4.
  EXPECT_EQ(w.trans_countdown, 4);
  // During the countdown: the new one starts normally.
  w.set_trans(ref<trans>(new probe_trans(second, 2, true)));
  EXPECT_FALSE(first.alive);
  EXPECT_TRUE(w.is_trans());
  EXPECT_EQ(w.trans_done, 0);
  // The count still reads 4 after the replacement; it is trans_done, back at 0, that makes the new
  // transition count as running.
  EXPECT_EQ(w.trans_countdown, 4);
  w.update(nullptr, 0.05);
  EXPECT_EQ(second.updates, 1);
  w.set_trans(ref<trans>(new probe_trans(third, 1, true)));
  EXPECT_FALSE(second.alive);
  // An empty reference removes the transition without a countdown, and the update below has to
  // cope with having none.
  w.set_trans(ref<trans>());
  EXPECT_FALSE(third.alive);
  EXPECT_FALSE(w.is_trans());
  w.update(nullptr, 0.05);
}

TEST_F(World, SaveAndOpenTheGatewayGraph) {
  world w;
  init(w);
  ref<gateway::node> a(new gateway::node), b(new gateway::node);
  a->init(0, "gate", {{1, 2, 3}}, "meadow", {{0, 0, 0}}, "forest", 1);
  b->init(1, "well", {{4, 5, 6}}, "meadow", {{0, 0, 0}}, "", 0);
  w.gateway_map.nodes = {a, b};
  gateway::edge e;
  e.init(a, b, {{{1, 2, 3}}, {{4, 5, 6}}}, {"fence"});
  w.gateway_map.edges = {e};
  {
    log_capture log;
    EXPECT_EQ(w.save(), 0);
    EXPECT_EQ(log.text(), "- world save: saving gateways\n- gateway map saving 2 nodes, 1 edges\n");
  }
  std::ifstream file("world/gateways.dat", std::ios::binary);
  ASSERT_TRUE(file);
  std::ostringstream expected(std::ios::binary);
  // The file must match the map's own serialisation byte for byte, so the world may not add
  // anything around it.
  w.gateway_map.save(expected);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), expected.str());

  world reopened;
  init(reopened);
  log_capture log;
  reopened.open();
  EXPECT_EQ(log.text(), "- world open: loading gateways\n- gateway map load: loaded 2 nodes, 1 edges\n");
  EXPECT_TRUE(reopened.open_flag);
  ASSERT_EQ(reopened.gateway_map.nodes.size(), 2u);
  EXPECT_EQ(reopened.gateway_map.nodes[0]->link_area, "forest");
  // The edge's end is compared with the entry of the node list, so loading has to tie edges back
  // to the loaded nodes.
  EXPECT_EQ(reopened.gateway_map.edges[0].b, reopened.gateway_map.nodes[1]);
}

// A gateway file that the loader does not serve is missing: the loader says
// so in its own words, the graph is empty and a save writes it.
TEST_F(World, OpenWithoutAGatewayFileIsAnEmptyOpenWorld) {
  std::string empty_graph;
  {
    log_capture quiet;
    std::ostringstream out(std::ios::binary);
    gateway::map().save(out);
    empty_graph = out.str();
  }
  pack_glob("duskwend_i.glob", {{"duskwend_i/game/game.lua", ""}});
  pack_glob("data.glob", {{"game/game.lua", ""}});
  pack_glob("bare_world.glob", {{"world/vale/places.dat", ""}});
  // The base world holds a graph, which an expansion hides.
  pack_glob("world.glob", {{"world/gateways.dat", two_gateway_graph()}});
  const std::string not_found = "* loader read fatal: couldn't find ``world/gateways.dat'' in any glob\n";
  const std::string not_in_expansion =
      "* loader read fatal: dlc is set, but couldn't find ``duskwend_i/world/gateways.dat'' which is in world/\n";
  // In the plain loose case world.glob does hold a graph, yet the file is expected to be missing:
  // a transparent loader does not fall back to the archive. With an expansion the same archive is
  // there to show that the base world's graph is not used in its place.
  const struct {
    const char* name;
    bool transparent;
    bool expansion;
    const char* world_glob;
    const std::string& line;
  } cases[] = {
      {"loose", true, false, "world.glob", not_found},
      {"loose with an expansion", true, true, "world.glob", not_in_expansion},
      {"packed", false, false, "bare_world.glob", not_found},
      {"packed with an expansion", false, true, "world.glob", not_in_expansion},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink("world/gateways.dat");
    // Each case gets a new loader, and the loose file is removed first because the save at the end
    // of the previous case wrote one.
    loader l;
    {
      log_capture quiet;
      l.set_transparent(c.transparent);
      if (c.expansion) {
        ASSERT_EQ(l.set_dlc("duskwend_i/", "duskwend_i.glob"), 0);
      }
      ASSERT_EQ(l.add_glob("data.glob"), 0);
      ASSERT_EQ(l.add_glob(c.world_glob), 0);
    }
    loader_in_use use(l);
    world w;
    init(w);
    log_capture log;
    w.open();
    EXPECT_EQ(log.take(), "- world open: loading gateways\n" + c.line + "- gateway map load: loaded 0 nodes, 0 edges\n");
    EXPECT_TRUE(w.open_flag);
    EXPECT_TRUE(w.gateway_map.nodes.empty());
    // Missing is not the same as unreadable: there are no bytes to protect, so the save below
    // succeeds and writes the empty graph.
    EXPECT_FALSE(w.gateways_unreadable);
    EXPECT_EQ(w.save(), 0);
    EXPECT_EQ(read_file_into_string("world/gateways.dat"), empty_graph);
  }
}

// Bytes an archive holds but cannot give back are kept from being saved over.
TEST_F(World, AGatewayEntryTheArchiveCannotReadIsNeverSavedOver) {
  pack_glob("world.glob", {{"world/gateways.dat", two_gateway_graph()}});
  // The loader lives only for the length of this call, so the world must have taken what it needs
  // from the archive by the time open returns.
  const auto open_packed = [this](world& w) {
    loader l;
    {
      log_capture quiet;
      l.add_glob("world.glob");
    }
    loader_in_use use(l);
    init(w);
    w.open();
  };
  {
    // The untouched archive has to give its two nodes first; only then can the failure below be
    // put down to the changed byte.
    world sound;
    log_capture quiet;
    open_packed(sound);
    ASSERT_EQ(sound.gateway_map.nodes.size(), 2u);
    EXPECT_FALSE(sound.gateways_unreadable);
  }
  {
    // Past the archive's header (8), the record's length (4) and the content's size (4):
    // a byte of the entry's compressed bytes.
    std::fstream f("world.glob", std::ios::in | std::ios::out | std::ios::binary);
    // 8 + 4 + 4 = 16, so the compressed bytes begin at offset 16 and 18 is the third of them.
    f.seekg(18);
    // XOR with a value other than zero changes the byte whatever it was, so the damage does not
    // depend on how the entry was compressed.
    const char c = static_cast<char>(f.get() ^ 0x5a);
    // Reading moved the position on to 19, and a file stream needs a seek between a read and a
    // write.
    f.seekp(18);
    f.put(c);
  }
  world w;
  log_capture log;
  open_packed(w);
  EXPECT_TRUE(w.open_flag);
  EXPECT_TRUE(w.gateway_map.nodes.empty());
  EXPECT_TRUE(w.gateways_unreadable);
  EXPECT_NE(log.text().find("* world open fatal: couldn't read ``world/gateways.dat'' (its bytes couldn't be read); "
                            "the world keeps it and refuses to save over it\n"),
            std::string::npos)
      << log.text();
  EXPECT_EQ(w.save(), -1);
  // The refusal comes before anything is created: no loose file appears that could hide the
  // archive's entry later.
  EXPECT_FALSE(path_exists("world/gateways.dat"));
  // The failed read stopped the game's loop; nothing after this test should see that.
  io_failure_flag = false;
  set_serious_error_message("");
}

TEST_F(World, ABrokenGatewayFileOpensEmpty) {
  // The length is given because the bytes contain zeros; without it the string would end at the
  // first one and hold a single byte.
  env_.write_file("world/gateways.dat", std::string("\x05\x00\x00\x00\x01", 5));
  world w;
  init(w);
  log_capture log;
  w.open();
  EXPECT_NE(log.text().find("* gateway map load fatal: "), std::string::npos) << log.text();
  EXPECT_TRUE(w.open_flag);
  EXPECT_TRUE(w.gateway_map.nodes.empty());
}

TEST_F(World, AGatewayFileLargerThanALooseFileReadsBack) {
  world w;
  init(w);
  ref<gateway::node> a(new gateway::node), b(new gateway::node);
  a->init(1, "hall", {{0, 0, 0}}, "vale", {{0, 0, 0}}, "", 0);
  b->init(1, "well", {{1, 0, 0}}, "vale", {{0, 0, 0}}, "", 0);
  w.gateway_map.nodes = {a, b};
  // 24 bytes a point: past the 20 MB a loose data file may hold.
  std::vector<vecco<double, 3>> path(900000, vecco<double, 3>{{0.5, 1.5, 0}});
  gateway::edge e;
  e.init(a, b, path, {});
  w.gateway_map.edges = {e};
  {
    log_capture quiet;
    ASSERT_EQ(w.save(), 0);
  }
  struct stat st;
  ASSERT_EQ(stat("world/gateways.dat", &st), 0);
  // Guards the test's own premise: if the limit were raised or the format shrank, the read below
  // would no longer prove anything.
  ASSERT_GT(st.st_size, fileglob::max_content_size);

  world reopened;
  init(reopened);
  log_capture log;
  reopened.open();
  EXPECT_EQ(log.text(), "- world open: loading gateways\n- gateway map load: loaded 2 nodes, 1 edges\n");
  ASSERT_EQ(reopened.gateway_map.edges.size(), 1u);
  EXPECT_EQ(reopened.gateway_map.edges[0].path.size(), path.size());
  EXPECT_FALSE(reopened.gateways_unreadable);
}

// A file the world could not read is kept whole: no save replaces it.
TEST_F(World, AGatewayFileThatCouldNotBeReadIsNeverSavedOver) {
  const std::string broken("\x05\x00\x00\x00\x01", 5);
  struct unreadable_case {
    const char* name;
    bool fifo;
  } cases[] = {{"refused records", false}, {"a FIFO", true}};
  for (const unreadable_case& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink("world/gateways.dat");
    if (c.fifo) {
      ASSERT_EQ(::mkfifo("world/gateways.dat", 0600), 0);
    } else {
      env_.write_file("world/gateways.dat", broken);
    }
    world w;
    init(w);
    log_capture log;
    // Opening a FIFO for reading can wait for a writer that never comes. The child tries it first,
    // so that a hang becomes a failed assertion and not a stuck test run.
    ASSERT_TRUE(passes_in_child([&w] {
      w.open();
      return true;
    }));
    // What the child did to its copy of the world is lost with it, so the world is opened again
    // here for the checks.
    w.open();
    EXPECT_TRUE(w.open_flag);
    EXPECT_TRUE(w.gateway_map.nodes.empty());
    EXPECT_TRUE(w.gateways_unreadable);
    EXPECT_NE(log.text().find("* world open fatal: couldn't read ``world/gateways.dat''"), std::string::npos)
        << log.text();
    // Empties the log, so that the save's lines can be compared exactly.
    log.take();
    EXPECT_EQ(w.save(), -1);
    EXPECT_EQ(log.text(),
              "- world save: saving gateways\n* world save fatal: ``world/gateways.dat'' couldn't be read when the "
              "world opened; it is kept and nothing is saved over it\n");
    struct stat st;
    ASSERT_EQ(stat("world/gateways.dat", &st), 0);
    // A FIFO has no content to compare, and reading it could block; that it is still a FIFO shows
    // it was not replaced by a regular file.
    EXPECT_EQ(S_ISFIFO(st.st_mode), c.fifo);
    if (!c.fifo) {
      EXPECT_EQ(read_file_into_string("world/gateways.dat"), broken);
    }
  }
  ::unlink("world/gateways.dat");
}

TEST_F(World, CloseKeepsTheEnvironmentAndTheDestructorClosesAnOpenWorld) {
  const std::string close_lines =
      "- world close: closing all areas\n- world close: clearing areas\n- world close: clearing current area\n";
  // Declared outside the block because the transition's destructor writes to it when the world
  // goes, and it is read after that.
  probe p;
  {
    world w;
    init(w);
    {
      log_capture quiet;
      w.open();
    }
    w.set_trans(ref<trans>(new probe_trans(p, 1000, true)));
    log_capture log;
    w.close();
    EXPECT_EQ(log.text(), close_lines);
    EXPECT_FALSE(w.open_flag);
    EXPECT_TRUE(w.daytime && w.sky && w.trans);
    // Closed already: the destructor has nothing to close.
    log.take();
  }
  EXPECT_FALSE(p.alive);
  log_capture log;
  {
    world w;
    init(w);
    // Destroyed before the world, as the later of the two locals, so the lines of the world's
    // destructor reach the outer log.
    log_capture quiet;
    w.open();
  }
  EXPECT_NE(log.text().find("- world dtor: open flag is set, so closing\n" + close_lines), std::string::npos)
      << log.text();
}

ref<area> quiet_area(const std::string& name) {
  ref<area> a(new area);
  a->init(nullptr, name, {{8, 8}});
  return a;
}

// Opened without the loader's line about the missing places file.
void open_quietly(world& w, const ref<area>& a) {
  log_capture quiet;
  w.open_area(a);
}

TEST_F(World, AClosedAreaIsFoundUntilTheNextCleanUp) {
  world w;
  init(w);
  ref<area> meadow = quiet_area("meadow"), forest = quiet_area("forest");
  {
    log_capture log;
    w.open_area(meadow);
    std::ostringstream first;
    first << "- world open area: " << static_cast<const void*>(meadow.get()) << "\n";
    // rfind with position 0 matches only at the start, so this line has to be the first one
    // logged.
    EXPECT_EQ(log.text().rfind(first.str(), 0), 0u) << log.text();
    EXPECT_NE(log.text().find("- world open area: now has 1 areas open\n"), std::string::npos) << log.text();
  }
  open_quietly(w, forest);
  // The same object twice is listed twice.
  open_quietly(w, meadow);
  EXPECT_EQ(w.areas.size(), 3u);
  EXPECT_EQ(w.find_area("meadow"), meadow);
  EXPECT_FALSE(w.find_area("Meadow"));
  {
    log_capture log;
    w.close_area(meadow);
    EXPECT_EQ(log.text(), "- world close area: closing area ``meadow''\n- area close: area ``meadow''\n");
  }
  EXPECT_TRUE(meadow->closing);
  // Closing only marks the area; it stays listed, and can be found by name, until the update
  // cleans the list.
  EXPECT_TRUE(w.is_area_open("meadow"));
  w.update(nullptr, 0.01);
  EXPECT_FALSE(w.is_area_open("meadow"));
  // The mark sits on the object, so both entries of the meadow go at once: 3 - 2 = 1.
  ASSERT_EQ(w.areas.size(), 1u);
  EXPECT_EQ(w.areas[0], forest);
  // Opening clears the mark.
  open_quietly(w, meadow);
  EXPECT_FALSE(meadow->closing);
  // Opened again before the clean-up, the area must survive it; a mark left standing would remove
  // it here.
  w.clean_areas();
  EXPECT_EQ(w.areas.size(), 2u);
}

TEST_F(World, ClosingANullAreaIsRefused) {
  world w;
  init(w);
  log_capture log;
  w.close_area(ref<area>());
  EXPECT_EQ(log.text(), "* world close area fatal: couldn't close null area\n");
}

TEST_F(World, TheCurrentAreaIsChosenByNameAndOutlivesItsClosing) {
  world w;
  init(w);
  probe_calls calls;
  ref<area> meadow = quiet_area("meadow");
  meadow->add_simulation(ref<simulation>(new probe_simulation(calls, "grass")));
  open_quietly(w, meadow);
  // Lowered by hand before each choice, so that finding it raised can only come from set_cur_area.
  zero_step_flag = false;
  {
    log_capture log;
    w.set_cur_area("meadow");
    std::ostringstream line;
    line << "- world set cur area " << static_cast<const void*>(&w) << ", meadow\n";
    EXPECT_EQ(log.text(), line.str());
  }
  EXPECT_EQ(w.cur_area, meadow);
  EXPECT_TRUE(zero_step_flag);  // the next frame steps by 0
  zero_step_flag = false;
  // Choosing the current area again is a choice all the same.
  w.set_cur_area("meadow");
  EXPECT_TRUE(zero_step_flag);
  zero_step_flag = false;
  {
    log_capture log;
    w.set_cur_area("nowhere");
    EXPECT_NE(log.text().find("* world set cur area: couldn't find area ``nowhere''\n"), std::string::npos);
  }
  EXPECT_EQ(w.cur_area, meadow);
  // A failed choice changes nothing: the old area stays current and the next frame keeps its
  // normal step.
  EXPECT_FALSE(zero_step_flag);
  EXPECT_EQ(w.find_sprite("meadow", "nobody"), ref<sprite>());

  // Closed, dropped from the list, and still stepped while it is current.
  {
    log_capture quiet;
    w.close_area(meadow);
  }
  w.update(nullptr, 0.1);
  w.update(nullptr, 0.1);
  EXPECT_TRUE(w.areas.empty());
  EXPECT_EQ(w.cur_area, meadow);
  // One step for each of the two updates, so stepping follows cur_area and not the list, which is
  // empty by now.
  EXPECT_EQ(calls.calls.size(), 2u);
}

TEST_F(World, APausingTransitionHoldsTheAreaStill) {
  world w;
  init(w);
  probe_calls calls;
  ref<area> meadow = quiet_area("meadow");
  ref<sprite> crab = sprite::create(meadow.get(), "crab", {{1, 1, 0}});
  meadow->add_sprite(crab);
  crab->set_mover(ref<mover>(new probe_mover(calls, {{1, 0, 0}})));
  open_quietly(w, meadow);
  {
    log_capture quiet;
    w.set_cur_area("meadow");
  }
  probe paused, running;
  w.set_trans(ref<trans>(new probe_trans(paused, 2, true)));
  w.update(nullptr, 0.1);
  // The mover adds 1 to x for each step. x reads 2 after the held update, and the two updates that
  // step the area give 3 and 4.
  EXPECT_EQ(crab->particle->p[0], 2);
  // Done in the second update: the area steps in that one already.
  w.update(nullptr, 0.1);
  EXPECT_EQ(crab->particle->p[0], 3);
  w.set_trans(ref<trans>(new probe_trans(running, 100, false)));
  w.update(nullptr, 0.1);
  EXPECT_EQ(crab->particle->p[0], 4);
  // The transition refers to a probe declared after the world, so it is dropped before that probe
  // goes out of scope.
  w.set_trans(ref<trans>());
  log_capture quiet;
  w.close();
}

TEST_F(World, CloseClosesEveryAreaAndForgetsTheCurrentOne) {
  world w;
  init(w);
  ref<area> meadow = quiet_area("meadow"), forest = quiet_area("forest");
  ref<sprite> crab = sprite::create(meadow.get(), "crab", {{1, 1, 0}});
  meadow->add_sprite(crab);
  open_quietly(w, meadow);
  open_quietly(w, forest);
  // Assigned directly, which makes the area current without the log line and zero step of
  // set_cur_area.
  w.cur_area = forest;
  log_capture log;
  w.close();
  EXPECT_EQ(log.text(),
            "- world close: closing all areas\n"
            "- world close area: closing area ``meadow''\n- area close: area ``meadow''\n"
            "- world close area: closing area ``forest''\n- area close: area ``forest''\n"
            "- world close: clearing areas\n- world close: clearing current area\n");
  EXPECT_TRUE(w.areas.empty());
  EXPECT_FALSE(w.cur_area);
  // The crab is still held here, so closing has to clear its pointer to an area it may outlive.
  EXPECT_EQ(crab->parent, nullptr);
  EXPECT_TRUE(meadow->closing);
}

// The passes in a 64 x 64 window, with the screen's projection; a white sky
// image, and a transition where a test needs one.
class WorldDraw : public SceneWindow {
 protected:
  void SetUp() override {
    SceneWindow::SetUp();
    saved_shadows_ = shadows_enabled_flag;
    shadows_enabled_flag = false;
    env_.write_daylight({0, 0, 0, 255}, {255, 255, 255, 255}, {0, 0, 0, 255}, {51, 51, 51, 255});
    env_.write_sky_images({{255, 255, 255, 255}}, {{255, 255, 255, 255}});
  }
  // A test's world is a local and is gone before this runs, so the GL objects it owns are released
  // while the context still exists.
  void TearDown() override {
    shadows_enabled_flag = saved_shadows_;
    SceneWindow::TearDown();
  }
  void init(world& w) {
    log_capture quiet;
    w.init(lua_.L);
    // Without clouds the sky is its plain white image, and a pixel check can expect exactly 255.
    w.sky->clouds.clear();
  }
  environment_folder env_;
  lua_test_state lua_;
  bool saved_shadows_ = true;
};

TEST_F(WorldDraw, SkyPassesFourAndSixOnlyWhileATransitionIsSet) {
  world w;
  init(w);
  rstate rs;
  probe probes[2];
  for (bool with_trans : {false, true}) {
    probe& p = probes[with_trans];
    w.set_trans(with_trans ? ref<trans>(new probe_trans(p, 1000, true)) : ref<trans>());
    w.render(&rs, 0);
    w.render(&rs, 4);
    EXPECT_EQ(stencil(32, 32), with_trans ? 1 : 0) << with_trans;
    // Wipes what pass 4 marked, so that pass 6 finds 0 over the whole window and its sky shows at
    // the tested pixel.
    glClear(GL_STENCIL_BUFFER_BIT);
    w.render(&rs, 6);
    EXPECT_EQ(rgb(32, 32)[0], with_trans ? 255 : 0) << with_trans;
    w.render(&rs, 5);
    EXPECT_EQ(p.draws, with_trans ? 1 : 0);
  }
  // The last transition still refers to probes[1], which is destroyed before the world.
  w.set_trans(ref<trans>());
}

TEST_F(WorldDraw, RipLetsTheSkyIntoTheCellsStillToCome) {
  world w;
  init(w);
  rstate rs;
  lua_.push("{type = 'rip', shape = 'horizontal'}");
  ref<trans> t = generate_trans(lua_.L);
  trans_rip& rip = dynamic_cast<trans_rip&>(*t);
  // Replaces the rip's vertices with an even grid of 7 rows of 5, that is 6 rows of 4 cells, each
  // 16 pixels wide. The x values 8, 24, 40 and 56 checked below then fall in the middle of columns
  // 0 to 3.
  for (int j = 0; j <= 6; ++j)
    for (int i = 0; i <= 4; ++i) rip.vertices[static_cast<size_t>(j * 5 + i)] = {{i * 16.0, j * 11.0, -0.5}};
  w.set_trans(t);
  // 12 * 0.05 = 0.6 seconds, enough to finish two of the four columns and leave two open.
  for (int i = 0; i < 12; ++i) w.update(nullptr, 0.05);

  w.render(&rs, 0);
  w.render(&rs, 1);
  w.render(&rs, 2);
  // The scene: green over everything.
  glDisable(GL_LIGHTING);
  // Green tells the scene from the white sky. It is painted between passes 2 and 3, after the
  // backdrop and before the transition's passes 4 to 6.
  glColor4f(0, 1, 0, 1);
  fill_viewport();
  w.render(&rs, 3);
  w.render(&rs, 4);
  w.render(&rs, 5);
  w.render(&rs, 6);
  // The first two columns are back; the other two still show the sky.
  for (int y : {5, 32, 58}) {
    EXPECT_EQ(rgb(8, y), (std::array<int, 3>{0, 255, 0})) << y;
    EXPECT_EQ(rgb(24, y), (std::array<int, 3>{0, 255, 0})) << y;
    EXPECT_EQ(rgb(40, y), (std::array<int, 3>{255, 255, 255})) << y;
    EXPECT_EQ(rgb(56, y), (std::array<int, 3>{255, 255, 255})) << y;
  }
}

TEST_F(WorldDraw, LitPassesSetAndRemoveTheLightsAndGiveTheStateBack) {
  world w;
  init(w);
  rstate rs;
  GLint depth_before = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth_before);
  for (int pass : {1, 3, 8, 10, 12, 7}) {
    // Switched on by hand before each pass, so a pass that turns the light off can be told from
    // one that never touches it.
    glEnable(GL_LIGHT0);
    w.render(&rs, pass);
    EXPECT_EQ(rs.pass, pass);
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, depth_before) << pass;
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST)) << pass;
    GLboolean mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_TRUE(mask) << pass;
    // The lit passes turn the sun off again; the others leave the lights alone.
    const bool lit = pass == 1 || pass == 3 || pass == 8;
    EXPECT_EQ(glIsEnabled(GL_LIGHT0), !lit) << pass;
  }
  glDisable(GL_LIGHT0);
}

TEST_F(WorldDraw, TheCurrentAreasOffsetChoosesTheSkyLevel) {
  world w;
  init(w);
  rstate rs;
  ref<area> cave(new area);
  cave->init(nullptr, "cave", {{8, 8}});
  w.cur_area = cave;
  // Truncated toward zero: -0.5 is level 0, outdoors; -2.7 is level -2, below ground.
  for (double z : {-0.5, -2.7}) {
    cave->set_world_offset({{0, 0, z}});
    w.render(&rs, 0);
    w.render(&rs, 2);
    // Only -0.5 is above -1, so only that turn of the loop expects the white sky.
    EXPECT_EQ(rgb(32, 32)[0], z > -1 ? 255 : 0) << z;
  }
}

TEST_F(WorldDraw, TheCurrentAreaDrawsInsideTheWorldsPasses) {
  world w;
  init(w);
  rstate rs;
  for (auto& plane : rs.planes) plane[3] = 1;
  probe_calls calls;
  ref<area> meadow(new area);
  meadow->init(nullptr, "meadow", {{8, 8}});
  ref<sprite> crab = sprite::create(meadow.get(), "crab", {{1, 1, 0}});
  crab->set_renderable(ref<renderable>(new probe_renderable(calls, "crab")));
  crab->set_pick(1);
  meadow->add_sprite(crab);
  w.cur_area = meadow;
  // Pass 10 draws nothing with shadows off.
  for (int pass : {0, 1, 2, 3, 5, 8, 10, 12}) w.render(&rs, pass);
  // Eight passes give three renders; the other five must leave the crab alone.
  EXPECT_EQ(calls.calls, (std::vector<std::string>{"crab render 400", "crab render 400", "crab render 400"}));
  // The area was made current without being opened, so no close clears this pointer; the test does
  // it before the area goes.
  crab->parent = nullptr;
}

TEST_F(WorldDraw, ShadowsOnMakeAShadowMapThatFollowsTheSun) {
  // Has to be set before init, which is where the shadow map is made or left out. TearDown
  // restores the flag.
  shadows_enabled_flag = true;
  world w;
  init(w);
  ASSERT_TRUE(w.shadowmap);
  EXPECT_EQ(w.shadowmap->map_width, 256);
  EXPECT_EQ(w.shadowmap->map_height, 256);
  // 100 seconds move the day on by an hour, so the sun's direction is no longer the one init
  // started with.
  w.update(nullptr, 100);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(w.shadowmap->light_direction[i], w.daytime->shadow_direction[i]);
  rstate rs;
  w.render(&rs, 10);
  glViewport(0, 0, size, size);
  GLboolean colour[4] = {};
  glGetBooleanv(GL_COLOR_WRITEMASK, colour);
  // Pass 10 must leave colour writes on, or whatever is drawn after it would not show.
  EXPECT_TRUE(colour[0]);
}

}  // namespace
