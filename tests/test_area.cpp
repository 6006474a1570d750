/*
 * Drives area objects through their saving, loading, sprite, trigger, place and simulation calls,
 * and checks the results in memory, in the files under world/ and in the log. The fixture's
 * helpers build an area and fill it. A test that compares log text opens its log_capture after the
 * set-up whose lines it doesn't want, because most comparisons are of the exact text. Tests of
 * stepping order share a probe_calls list, to which movers and simulations append one line a step.
 * Deletion runs in two stages throughout: a deleted sprite leaves the name index at once, but
 * stays in the list until a later purge.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "area.h"
#include "area_fixture.h"
#include "sprite_probes.h"
#include "util/filesys.h"
#include "util/luaobject.h"
#include "util/rawio.h"

namespace {

using vec3 = vecco<double, 3>;

class Area : public area_test_env {
 protected:
  // Two calls with one name give two separate objects over the same folder, which is how a test
  // reads back with a fresh area what an earlier one saved. Nothing is read from disk until
  // on_open, load_places or reload is called.
  ref<area> make(const std::string& name = "bay") {
    ref<area> a(new area);
    a->init(L, name, {{49, 49}});
    // The folder exists from here on, so the loader's line about making it is not in the way.
    a->get_dir();
    return a;
  }
  static ref<place> make_place(const std::string& name, std::vector<vec3> tiles) {
    ref<place> p(new place);
    p->init(name);
    p->tiles = std::move(tiles);
    return p;
  }
  // The sprite is created with this area as its parent because add_sprite refuses one that belongs
  // to another area.
  static ref<sprite> add(area& a, const std::string& name, vec3 at = {{0, 0, 0}}) {
    ref<sprite> s = sprite::create(&a, name, at);
    a.add_sprite(s);
    return s;
  }
  // Reads the list rather than the name index, so a sprite that is deleted but not yet purged
  // still shows up here.
  static std::vector<std::string> names(const area& a) {
    std::vector<std::string> list;
    for (const ref<sprite>& s : a.sprites) list.push_back(s->name);
    return list;
  }
};

TEST_F(Area, FolderIsTheWorldPrefixAndTheName) {
  ref<area> a = make("bay");
  EXPECT_EQ(a->get_dir(), "world/bay");
  // The transparent loader makes it.
  EXPECT_TRUE(path_exists("world/bay"));
  EXPECT_EQ(a->ctx, L);
  EXPECT_EQ(a->size[0], 49);
  EXPECT_FALSE(a->player_inside);
}

// Checks the places file byte for byte and then reads it back, so a change of layout fails here
// even if saving and loading still agree with each other.
TEST_F(Area, PlacesSaveInTheirLayoutAndLoadBack) {
  ref<area> a = make();
  // The two places cover both ends of the format: a name with two tiles holding negative and half
  // values, and an empty name with no tiles.
  a->add_place(make_place("hall", {{{1, 2, 0}}, {{3.5, -4, -0.5}}}));
  a->add_place(make_place("", {}));
  log_capture log;
  EXPECT_EQ(a->save(), 0);
  // The exact text also pins the order of the steps in save. The gateway warning is expected
  // without a world and doesn't make the save fail, since the result above is 0.
  EXPECT_EQ(log.take(),
            "- area save: area ``bay''\n- area save: refreshing physics\n- area save: merging gateways\n"
            "- area merge gateways: merging...\n"
            "! area merge gateways warning: no world, so no gateway graph to merge into\n"
            "- area save: saving terrain altimaps\n- area save: saving blockgrid stackmaps\n"
            "- area save: saving places\n");

  // The file is a count of places, then for each one the length of its name, the name's bytes, the
  // number of tiles and three doubles a tile.
  std::ostringstream expected(std::ios::binary);
  write_int32(expected, 2);
  write_int32(expected, 4);
  expected << "hall";
  write_int32(expected, 2);
  for (double d : {1.0, 2.0, 0.0, 3.5, -4.0, -0.5}) write_double(expected, d);
  write_int32(expected, 0);
  write_int32(expected, 0);
  const std::string bytes = read("world/bay/places.dat");
  EXPECT_EQ(bytes, expected.str());
  // 8 + L + 24 k bytes a record.
  EXPECT_EQ(bytes.size(), 4u + (8 + 4 + 48) + 8);

  ref<area> again = make();
  again->on_open();
  ASSERT_EQ(again->places.size(), 2u);
  EXPECT_EQ(again->places[0]->name, "hall");
  ASSERT_EQ(again->places[0]->tiles.size(), 2u);
  EXPECT_EQ(again->places[0]->tiles[1][0], 3.5);
  EXPECT_EQ(again->places[0]->tiles[1][2], -0.5);
  EXPECT_EQ(again->places[1]->name, "");
  EXPECT_TRUE(again->places[1]->tiles.empty());
}

// The place added by hand must go as well: loading starts from an empty list even when there is no
// file to read.
TEST_F(Area, MissingPlacesFileLeavesNoPlaces) {
  ref<area> a = make();
  a->add_place(make_place("old", {}));
  log_capture log;
  a->on_open();
  EXPECT_TRUE(a->places.empty());
  EXPECT_NE(log.text().find("couldn't find ``world/bay/places.dat''"), std::string::npos) << log.text();
}

TEST_F(Area, ACorruptPlaceRecordKeepsThePlacesBeforeIt) {
  // The number of tiles a record claims and the number it really holds are separate arguments, so
  // that the two can disagree.
  auto record = [](std::ostream& out, const std::string& name, int32_t tiles, int written) {
    write_string(out, name);
    write_int32(out, tiles);
    for (int i = 0; i < written; ++i) write_vec3(out, {{double(i), 0, 0}});
  };
  // Each case puts one good record first and varies what follows it; `kept` is how many places
  // must survive. For "tiles cut short" the second record claims 3 tiles and holds 2, so it is
  // dropped whole and only "first" stays.
  struct bad_file {
    const char* what;
    int32_t count;
    int32_t second_tiles;
    int second_written;
    bool bad_name;
    size_t kept;
  } cases[] = {
      {"sound", 2, 1, 1, false, 2},
      {"tiles cut short", 2, 3, 2, false, 1},
      {"negative tile count", 2, -1, 0, false, 1},
      {"tile count past the end", 2, 0x7fffffff, 1, false, 1},
      {"count larger than the records", 1000000, 1, 1, false, 2},
      {"name longer than the bytes", 2, 0, 0, true, 1},
  };
  for (const bad_file& c : cases) {
    std::ostringstream out(std::ios::binary);
    write_int32(out, c.count);
    record(out, "first", 1, 1);
    if (c.bad_name) {
      // The length word promises 1000 bytes and two follow, so the second record already fails at
      // its name.
      write_int32(out, 1000);
      out << "xy";
    } else {
      record(out, "second", c.second_tiles, c.second_written);
    }
    write("world/bay/places.dat", out.str());
    ref<area> a = make();
    log_capture log;
    a->load_places();
    ASSERT_EQ(a->places.size(), c.kept) << c.what;
    EXPECT_EQ(a->places[0]->name, "first") << c.what;
    // Every case but the sound one must log a fatal line, including the count of 1000000, where
    // both records load. Wrapping `what` in a std::string compares the text instead of the
    // pointers.
    const bool complaint = log.text().find("* area load places fatal: ") != std::string::npos;
    EXPECT_EQ(complaint, std::string(c.what) != "sound") << c.what << "\n" << log.text();
  }
  // A count that is not positive holds nothing.
  for (int32_t count : {0, -5}) {
    std::ostringstream out(std::ios::binary);
    write_int32(out, count);
    // A well-formed record follows the count, so an empty result comes from the count itself and
    // not from a lack of bytes.
    record(out, "first", 0, 0);
    write("world/bay/places.dat", out.str());
    ref<area> a = make();
    a->load_places();
    EXPECT_TRUE(a->places.empty()) << count;
  }
}

TEST_F(Area, MorePlacesThanTilesSaveAndLoadBack) {
  // Places may share tiles or have none: 17 in a 4 x 4 area.
  ref<area> a(new area);
  a->init(L, "bay", {{4, 4}});
  // Place i covers the tile at column i % 4 and row i / 4, so p6 lies at (2, 1). These 16 use up
  // every tile, and the two places added next bring the list to 18.
  for (int i = 0; i < 16; ++i) a->add_place(make_place("p" + std::to_string(i), {{{double(i % 4), double(i / 4), 0}}}));
  a->add_place(make_place("again", {{{0, 0, 0}}}));
  a->add_place(make_place("nowhere", {}));
  {
    // Takes in the lines that save logs; the inner block ends this capture before the next one
    // starts.
    log_capture quiet;
    ASSERT_EQ(a->save(), 0);
  }
  const std::string first = read("world/bay/places.dat");
  ref<area> again(new area);
  again->init(L, "bay", {{4, 4}});
  log_capture log;
  again->on_open();
  ASSERT_EQ(again->places.size(), 18u);
  EXPECT_EQ(again->places[16]->name, "again");
  EXPECT_EQ(again->places[17]->name, "nowhere");
  EXPECT_EQ(log.text().find("fatal"), std::string::npos) << log.text();
  // Saving what was just loaded must give the same bytes, so neither the order nor any value is
  // lost on the way.
  ASSERT_EQ(again->save_places(), 0);
  EXPECT_EQ(read("world/bay/places.dat"), first);
}

// The check divides nothing by guesswork: a record takes at least 8 bytes, so 40 bytes can back 5
// places. A count of 5 passes in silence and 6 is reported, but the five records present are kept
// in each case.
TEST_F(Area, APlaceCountIsBoundByTheBytesAfterIt) {
  // Five nameless places without tiles: 8 bytes each, the least a record takes.
  std::ostringstream records(std::ios::binary);
  for (int i = 0; i < 5; ++i) {
    write_string(records, "");
    write_int32(records, 0);
  }
  const struct {
    int32_t count;
    const char* complaint;
  } cases[] = {
      {5, ""},
      {6,
       "* area load places fatal: ``world/bay/places.dat'' counts 6 places, more than the 40 bytes after the "
       "count can hold; keeping the places they hold\n"},
      {0x7fffffff,
       "* area load places fatal: ``world/bay/places.dat'' counts 2147483647 places, more than the 40 bytes after "
       "the count can hold; keeping the places they hold\n"},
  };
  for (const auto& c : cases) {
    std::ostringstream out(std::ios::binary);
    write_int32(out, c.count);
    write("world/bay/places.dat", out.str() + records.str());
    ref<area> a = make();
    log_capture log;
    a->load_places();
    EXPECT_EQ(a->places.size(), 5u) << c.count;
    EXPECT_EQ(log.text(), c.complaint);
  }
  // Past the count the bytes can back, a record that does not fit ends the read without a second line.
  std::ostringstream out(std::ios::binary);
  // Each record here takes 12 bytes, a length, four letters and a tile count, which makes 24. They
  // can back 3 places at most, so the count of 4 is reported. The record for "yard" then claims 5
  // tiles with no bytes left and is dropped without a line of its own.
  write_int32(out, 4);
  write_string(out, "hall");
  write_int32(out, 0);
  write_string(out, "yard");
  write_int32(out, 5);
  write("world/bay/places.dat", out.str());
  ref<area> a = make();
  log_capture log;
  a->load_places();
  ASSERT_EQ(a->places.size(), 1u);
  EXPECT_EQ(a->places[0]->name, "hall");
  EXPECT_EQ(log.text(),
            "* area load places fatal: ``world/bay/places.dat'' counts 4 places, more than the 24 bytes after the "
            "count can hold; keeping the places they hold\n");
}

// The new contents go to a part file first, so a failure to open that leaves places.dat as it was.
// The failure also has to reach the caller as the result of save.
TEST_F(Area, AFailedPlacesWriteKeepsTheOldFile) {
  ref<area> a = make();
  a->add_place(make_place("hall", {}));
  ASSERT_EQ(a->save_places(), 0);
  const std::string before = read("world/bay/places.dat");
  a->add_place(make_place("yard", {}));
  // The writer's part file cannot be made.
  ASSERT_EQ(mkdir_recurse("world/bay/places.dat.part/"), 0);
  log_capture log;
  EXPECT_EQ(a->save(), -1);
  EXPECT_NE(log.text().find("* area save places fatal: couldn't open ``world/bay/places.dat''"), std::string::npos)
      << log.text();
  EXPECT_EQ(read("world/bay/places.dat"), before);
}

// A version takes the lowest number that has no file yet, and the call returns that number.
TEST_F(Area, TableVersionsNumberFromTheFirstGap) {
  run("world = {bay = {data = {gold = 3}}}");
  ref<area> a = make();
  EXPECT_EQ(a->save_table_version(), 0);
  EXPECT_EQ(a->save_table_version(), 1);
  EXPECT_TRUE(path_exists("world/bay/table_versions/1.dat"));
  // The value written is world.bay.data.
  std::ifstream in("world/bay/table_versions/0.dat", std::ios::binary);
  // The value read is left on the Lua stack and lua_getfield puts a second one above it, hence the
  // pop of 2 below.
  luahelp::fget_lua_object(L, in);
  lua_getfield(L, -1, "gold");
  EXPECT_EQ(lua_tonumber(L, -1), 3);
  lua_pop(L, 2);

  // With 0, 1 and 3 present the next is 2; then 3 is taken, so 4.
  write("world/bay/table_versions/3.dat", "");
  // An empty file is enough to hold the number 3.
  EXPECT_EQ(a->save_table_version(), 2);
  EXPECT_EQ(a->save_table_version(), 4);
  // Saving must leave the Lua stack as deep as it found it, or repeated saves would make it grow.
  EXPECT_EQ(lua_gettop(L), 0);
}

// The script tables are checked from the outside in, first world and then world[name], and each
// failure has its own line.
TEST_F(Area, TableVersionWithoutItsScriptTableWritesNothing) {
  ref<area> a = make();
  struct missing {
    const char* script;
    const char* line;
  } cases[] = {
      {"world = nil", "* area save table version fatal: the script global world isn't a table\n"},
      {"world = {}", "* area save table version fatal: world[``bay''] isn't a table\n"},
      {"world = {bay = 4}", "* area save table version fatal: world[``bay''] isn't a table\n"},
  };
  mkdir_recurse("world/bay/table_versions/");
  for (const missing& c : cases) {
    run(c.script);
    log_capture log;
    EXPECT_EQ(a->save_table_version(), -1) << c.script;
    EXPECT_EQ(log.take(), c.line);
    // Neither the finished file nor its part file may appear, so the tables have to be checked
    // before a file is opened.
    EXPECT_FALSE(path_exists("world/bay/table_versions/0.dat"));
    EXPECT_FALSE(path_exists("world/bay/table_versions/0.dat.part"));
    EXPECT_EQ(lua_gettop(L), 0);
  }
  // A data value of nil is written all the same.
  run("world = {bay = {}}");
  // The refused saves used up no number, so this one still gets 0.
  EXPECT_EQ(a->save_table_version(), 0);
}

// Only the part file's name is taken, by a folder, so 0 still counts as free and the save fails on
// opening it. The Lua stack must be level after this failure too.
TEST_F(Area, TableVersionThatCannotBeWrittenReturnsMinusOne) {
  run("world = {bay = {data = 1}}");
  ref<area> a = make();
  ASSERT_EQ(mkdir_recurse("world/bay/table_versions/0.dat.part/"), 0);
  log_capture log;
  EXPECT_EQ(a->save_table_version(), -1);
  EXPECT_NE(log.text().find("* area save table version fatal: couldn't open ``world/bay/table_versions/0.dat''"),
            std::string::npos)
      << log.text();
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(Area, RestoreIsNotThere) {
  ref<area> a = make();
  log_capture log;
  EXPECT_EQ(a->restore_table(), -1);
  EXPECT_EQ(a->restore_table(), -1);
  EXPECT_EQ(log.take(), "- area restore table: not implemented!\n- area restore table: not implemented!\n");
}

// Separates what belongs to an open area, its sprites and triggers, from the settings and contents
// that outlive a close.
TEST_F(Area, CloseDropsSpritesAndTriggersAndKeepsTheRest) {
  probe_calls calls;
  ref<area> a = make();
  ref<sprite> s = add(*a, "crab");
  ref<sprite> gone = add(*a, "gull");
  // Without an update in between, the gull is still in the list when close walks over it, which
  // explains the second line expected in the log.
  a->del_sprite(gone);
  ref<trigger> t(new trigger);
  // Set by hand so that the null parent checked further down can only come from close.
  t->parent = a.get();
  a->add_trigger(t);
  a->add_place(make_place("hall", {}));
  a->add_simulation(ref<simulation>(new probe_simulation(calls, "tide")));
  a->set_neighbour(1, "cliff");
  a->set_world_offset({{1, 2, 3}});
  a->set_spotlight_sprites({"crab"});
  log_capture log;
  a->close();
  // The sprite deleted before is closed a second time, and says so.
  EXPECT_EQ(log.take(), "- area close: area ``bay''\n* sprite close fatal: sprite ``gull'' isn't open\n");
  EXPECT_EQ(s->parent, nullptr);
  EXPECT_EQ(t->parent, nullptr);
  EXPECT_TRUE(a->sprites.empty());
  EXPECT_EQ(a->sprite_index.size(), 0u);
  EXPECT_TRUE(a->triggers.empty());
  EXPECT_EQ(a->places.size(), 1u);
  EXPECT_EQ(a->simulations.size(), 1u);
  EXPECT_EQ(a->neighbours[1], "cliff");
  EXPECT_EQ(a->world_offset[2], 3);
  EXPECT_EQ(a->spotlight.size(), 1u);

  // A reload reads the places again: there is no file, so there are none.
  a->reload();
  EXPECT_TRUE(a->places.empty());
  EXPECT_EQ(a->simulations.size(), 1u);
}

// Follows a deletion through both stages: the flag, the parent and the name index change at once,
// while the list changes at the next update.
TEST_F(Area, DeletedSpriteIsGoneByNameAtOnceAndFromTheListAtTheUpdate) {
  ref<area> a = make();
  add(*a, "crab");
  ref<sprite> gull = add(*a, "gull");
  a->del_sprite(gull);
  EXPECT_TRUE(gull->deleted);
  EXPECT_EQ(gull->parent, nullptr);
  EXPECT_FALSE(a->find_sprite("gull"));
  EXPECT_FALSE(a->has_sprite("gull"));
  EXPECT_FALSE(a->get_sprite_particle("gull"));
  // The gull was added second, so its pick name is 400 + 1. Pick names follow positions in the
  // list, where it still stands until the update.
  EXPECT_EQ(a->find_sprite_by_pick(401), gull);
  a->update(nullptr, 0.1);
  EXPECT_EQ(names(*a), (std::vector<std::string>{"crab"}));
  EXPECT_FALSE(a->find_sprite_by_pick(401));
  EXPECT_EQ(a->sprite_index.size(), 1u);
}

// A repeated name draws a complaint but no refusal: both sprites stay in the list, while the
// index, which holds one sprite a name, moves on to the newer one.
TEST_F(Area, ASecondSpriteOfANameIsAddedAndFoundInstead) {
  ref<area> a = make();
  ref<sprite> first = add(*a, "crab");
  log_capture log;
  ref<sprite> second = add(*a, "crab");
  EXPECT_EQ(log.take(), "! area add sprite fatal: already has a sprite crab\n");
  EXPECT_EQ(a->sprites.size(), 2u);
  EXPECT_EQ(a->find_sprite("crab"), second);
  EXPECT_EQ(a->get_sprite_particle("crab"), second->particle);
  // Both are stepped.
  a->update(nullptr, 0.25);
  EXPECT_EQ(first->sway_timer, second->sway_timer);
  // The index holds the last one only: once it is deleted, a third is no duplicate.
  a->del_sprite(second);
  add(*a, "crab");
  // The earlier take emptied the capture, so this covers everything logged since, the third crab's
  // arrival included.
  EXPECT_EQ(log.take(), "");
}

// Both calls check the parent before they change anything, so the stray keeps its parent and isn't
// marked as deleted.
TEST_F(Area, SpritesOfAnotherAreaAreRefused) {
  ref<area> a = make(), b = make("cliff");
  ref<sprite> stray = sprite::create(b.get(), "stray", {{0, 0, 0}});
  log_capture log;
  a->add_sprite(stray);
  a->del_sprite(stray);
  EXPECT_EQ(log.take(),
            "* area add sprite fatal: adding stray: parent area mismatch\n"
            "* area del sprite fatal: deleting stray: parent area mismatch\n");
  EXPECT_TRUE(a->sprites.empty());
  EXPECT_EQ(stray->parent, b.get());
  EXPECT_FALSE(stray->deleted);
  stray->parent = nullptr;
}

// The index keeps the name a sprite was added under, and a lookup compares that with the sprite's
// present name. A mismatch brings a warning, but the sprite is still returned.
TEST_F(Area, MisnamedSpriteIsFoundWithAWarning) {
  const std::string warning = "! area find sprite fatal: mis-named sprite\n";
  // "crab" opened again in its area under each of the names in turn.
  struct reopening {
    std::vector<std::string> names;
    bool misnamed;
  };
  for (const reopening& c : std::vector<reopening>{
           {{"crab"}, false}, {{"lobster"}, true}, {{"lobster", "crab"}, false}, {{"crab", "lobster"}, true}}) {
    ref<area> a = make();
    ref<sprite> s = add(*a, "crab");
    // Opening the sprite again changes its name and leaves the index alone. Only the last name
    // counts: after "lobster" and then "crab" it matches its entry again and no warning is due.
    for (const std::string& n : c.names) s->open(a.get(), n, {{0, 0, 0}});
    log_capture log;
    // Every lookup says so, not only the first after the rename.
    EXPECT_EQ(a->find_sprite("crab"), s);
    EXPECT_EQ(a->find_sprite("crab"), s);
    EXPECT_EQ(log.take(), c.misnamed ? warning + warning : "") << c.names.back();
  }
  // Entered again under its new name, it is found there plainly, and under
  // the old one still with the warning.
  ref<area> a = make();
  ref<sprite> s = add(*a, "crab");
  s->open(a.get(), "lobster", {{0, 0, 0}});
  // This enters the sprite under "lobster" and leaves the "crab" entry in place, so two keys now
  // lead to one sprite.
  a->add_sprite(s);
  log_capture log;
  EXPECT_EQ(a->find_sprite("lobster"), s);
  EXPECT_EQ(log.take(), "");
  EXPECT_EQ(a->find_sprite("crab"), s);
  EXPECT_EQ(log.take(), warning);
}

TEST_F(Area, PickNamesAreFourHundredAndTheIndex) {
  ref<area> a = make();
  ref<sprite> s0 = add(*a, "a"), s1 = add(*a, "b");
  EXPECT_EQ(a->find_sprite_by_pick(400), s0);
  EXPECT_EQ(a->find_sprite_by_pick(401), s1);
  // 399 and 402 lie just outside the two sprites. The lowest int is written as a subtraction
  // because 2147483648 doesn't fit an int; taking 400 from it would overflow, so the extremes test
  // the lookup's range check.
  for (int miss : {399, 402, -2147483647 - 1, 2147483647}) EXPECT_FALSE(a->find_sprite_by_pick(miss)) << miss;
}

TEST_F(Area, TransferMovesTheSpriteWithItsParts) {
  probe_calls calls;
  ref<area> a = make(), b = make("cliff");
  add(*b, "crab");
  ref<sprite> gull = add(*a, "gull", {{1, 1, 0}});
  add(*a, "tern");
  ref<sprite> removed = add(*a, "skua");
  // Deleted but still listed, so that the transfer can be seen to purge it along with the gull.
  a->del_sprite(removed);
  gull->particle->v = {{2, 0, 0}};
  gull->set_mover(ref<mover>(new probe_mover(calls)));
  // Holds on to the body, so the check below can tell that the sprite kept the same particle and
  // wasn't given a copy. The transfer sets its position and leaves its velocity alone.
  const ref<particle> body = gull->particle;
  a->transfer_sprite(gull, b.get(), {{5, 6, -1}});
  EXPECT_EQ(gull->parent, b.get());
  EXPECT_FALSE(gull->deleted);
  EXPECT_EQ(gull->particle, body);
  EXPECT_EQ(body->p[0], 5);
  EXPECT_EQ(body->p[2], -1);
  EXPECT_EQ(body->v[0], 2);
  EXPECT_TRUE(gull->mover);
  // Out of the old area's list and index, with every other removed sprite.
  EXPECT_EQ(names(*a), (std::vector<std::string>{"tern"}));
  EXPECT_FALSE(a->find_sprite("gull"));
  EXPECT_EQ(a->sprite_index.size(), 1u);
  EXPECT_EQ(names(*b), (std::vector<std::string>{"crab", "gull"}));
  EXPECT_EQ(b->find_sprite("gull"), gull);
  // Nowhere to go: it stays.
  b->transfer_sprite(gull, nullptr, {{0, 0, 0}});
  EXPECT_EQ(gull->parent, b.get());
  EXPECT_EQ(b->find_sprite("gull"), gull);
  EXPECT_EQ(body->p[0], 5);
}

TEST_F(Area, TriggersAreFoundLiveAndScannedOnce) {
  ref<area> a = make();
  auto make_trigger = [&](const std::string& name, const std::string& event, bool fires) {
    ref<trigger> t(new trigger);
    t->name = name;
    t->event_type = event;
    t->type = 1;
    // With this corner at (10, 10, 0) the trigger covers the sprite placed at (5, 5, 0) below;
    // with (-1, -1, 0) it doesn't.
    t->brc = fires ? vec3{{10, 10, 0}} : vec3{{-1, -1, 0}};
    a->add_trigger(t);
    return t;
  };
  ref<trigger> first = make_trigger("gate", "ring", true);
  ref<trigger> later = make_trigger("gate", "bell", true);
  make_trigger("moat", "ring", true);
  make_trigger("far", "splash", false);
  ref<trigger> removed = make_trigger("old", "creak", true);
  a->del_trigger(removed);
  EXPECT_EQ(a->find_trigger("gate"), first);
  a->del_trigger(first);
  EXPECT_EQ(a->find_trigger("gate"), later);
  EXPECT_FALSE(a->find_trigger("old"));
  // All five are still listed although two were deleted, so lookups and scans have to skip the
  // deleted ones themselves.
  EXPECT_EQ(a->triggers.size(), 5u);

  ref<sprite> s = add(*a, "crab", {{5, 5, 0}});
  std::set<std::string> events{"given"};
  a->scan_event_triggers(s, events);
  // "bell" comes from the second gate and "ring" from the moat, since the first gate is deleted.
  // "creak" is missing because its trigger is deleted, "splash" because the sprite is outside. The
  // scan adds to the set, so "given" stays.
  EXPECT_EQ(events, (std::set<std::string>{"bell", "given", "ring"}));
}

TEST_F(Area, PlacesAreFoundByNameAndRemovedByIdentity) {
  ref<area> a = make();
  ref<place> first = make_place("hall", {{{0, 0, 0}}});
  ref<place> second = make_place("hall", {{{5, 5, 0}}});
  a->add_place(first);
  a->add_place(second);
  EXPECT_EQ(a->find_place("hall"), first);
  // The point (5.5, 5.5) falls on the tile that starts at (5, 5), so the second place is found
  // although the first has the same name.
  EXPECT_EQ(a->detect_place({{5.5, 5.5, 0}}), second);
  EXPECT_FALSE(a->detect_place({{20, 20, 0}}));
  a->del_place(second);
  ASSERT_EQ(a->places.size(), 1u);
  EXPECT_EQ(a->places[0], first);

  log_capture log;
  a->del_place(second);
  std::ostringstream line;
  // The message holds the place's address, so the expected line is built at run time; the cast
  // makes the stream print the pointer itself.
  line << "* area del place warning: couldnt' find place " << static_cast<const void*>(second.get()) << ", hall\n";
  EXPECT_EQ(log.take(), line.str());
  EXPECT_EQ(a->places.size(), 1u);
}

TEST_F(Area, SimulationsStepUntilFinished) {
  probe_calls calls;
  ref<area> a = make();
  ref<simulation> tide(new probe_simulation(calls, "tide"));
  ref<simulation> wind(new probe_simulation(calls, "wind"));
  ref<simulation> once(new probe_simulation(calls, "once", true));
  a->add_simulation(tide);
  a->add_simulation(wind);
  a->add_simulation(once);
  tide->finished = true;
  // Finished: not found, though still listed.
  EXPECT_FALSE(a->find_simulation("tide"));
  EXPECT_EQ(a->find_simulation("wind"), wind);
  a->update(nullptr, 0.1);
  // The tide was finished before the update and is dropped without a step.
  EXPECT_EQ(calls.calls, (std::vector<std::string>{"simulation wind", "simulation once"}));
  // The one that finished in its own step goes at the next update.
  EXPECT_EQ(a->simulations.size(), 2u);
  a->update(nullptr, 0.1);
  ASSERT_EQ(a->simulations.size(), 1u);
  EXPECT_EQ(a->simulations[0], wind);
}

// A mover may delete another sprite while update walks the list, so del_sprite only marks it and
// the walk has to check the mark before each step.
TEST_F(Area, UpdateSkipsWhatAMoverDeletesDuringIt) {
  probe_calls calls;
  ref<area> a = make();
  ref<sprite> hunter = add(*a, "hunter");
  ref<sprite> prey = add(*a, "prey");
  ref<sprite> early = add(*a, "early");
  a->del_sprite(early);
  auto* m = new probe_mover(calls);
  // The sprite's ref owns the mover; the plain pointer is kept just to set the hook and holds good
  // while the hunter has that mover.
  hunter->set_mover(ref<mover>(m));
  m->hook = [&](particle*, double) { a->del_sprite(prey); };
  prey->set_mover(ref<mover>(new probe_mover(calls)));
  calls.calls.clear();
  a->update(nullptr, 0.5);
  // The hunter only stepped; the prey and the early one are gone.
  EXPECT_EQ(calls.calls, (std::vector<std::string>{"mover 0.500000"}));
  EXPECT_EQ(names(*a), (std::vector<std::string>{"hunter"}));
}

TEST_F(Area, PlayerIsNeverInsideWithoutBlockGrids) {
  ref<area> a = make();
  // Set to true beforehand so that the false below shows the flag was worked out anew. The later
  // get_player_inside call does the same without an update.
  a->player_inside = true;
  a->update(nullptr, 0.1);
  EXPECT_FALSE(a->player_inside);
  EXPECT_EQ(a->inside_altitude, -50.0);
  add(*a, "player");
  a->player_inside = true;
  EXPECT_FALSE(a->get_player_inside());
  EXPECT_EQ(a->inside_altitude, -50.0);
}

}  // namespace
