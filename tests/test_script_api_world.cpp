/*
 * Drives the world and area functions through scripts: opening, closing, saving and reloading
 * areas, the current area, neighbours, requirements, offsets and the tags read from folder names.
 * The tests check the log, the returned values and cur_world, and some also the files under the
 * relative folder world/. An area goes through open_area, close_area and clean_areas in that
 * order, and its name is free again only after the last. Most failures are logged and return
 * nothing, but a few calls give false, an empty string or -1.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "area.h"
#include "area_fixture.h"
#include "screen.h"
#include "sprite.h"
#include "util/filesys.h"
#include "util/rawio.h"

namespace {

// Adds nothing to the base. A world is already open when a test starts.
class ScriptWorld : public world_script_env {};

TEST_F(ScriptWorld, TwentyFourGlobalsAreRegistered) {
  for (const char* name : {"open_area",
                           "close_area",
                           "clean_areas",
                           "is_area_open",
                           "set_area_neighbour",
                           "set_cur_area",
                           "get_cur_area",
                           "set_clear_color",
                           "area_reload",
                           "area_save",
                           "area_save_table_version",
                           "area_restore_table_version",
                           "open_world",
                           "close_world",
                           "scan_all_area_tags",
                           "add_req",
                           "del_req",
                           "refresh_shadows",
                           "copy_map_edge",
                           "set_world_offset",
                           "get_area_dir",
                           "clear_caches",
                           "world_save",
                           "get_player_inside"})
    EXPECT_EQ(eval("type(" + std::string(name) + ")"), "function") << name;
}

TEST_F(ScriptWorld, OpenWorldCreatesOneOnlyWhenThereIsNone) {
  world* first = cur_world;
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->open_flag);
  EXPECT_EQ(first->lua, L);
  EXPECT_EQ(logged("open_world()").find("script open world"), std::string::npos);
  EXPECT_EQ(cur_world, first);

  std::ostringstream line;
  // The line holds the world's address, so it is built before the world goes, with the pointer
  // printed by a stream. A second close logs a null pointer, printed as 0.
  line << "- script close world: clearing world (" << static_cast<const void*>(first) << ")\n";
  EXPECT_EQ(logged("close_world()").rfind(line.str(), 0), 0u);
  EXPECT_EQ(cur_world, nullptr);
  EXPECT_EQ(logged("close_world()"), "- script close world: clearing world (0)\n");

  // From a coroutine the world still keeps the main state.
  const std::string text = logged("coroutine.wrap(function() open_world() end)()");
  EXPECT_EQ(text.rfind("- script open world: no world set, so creating it\n", 0), 0u) << text;
  ASSERT_TRUE(cur_world);
  // A coroutine has a lua_State of its own, which Lua may collect once nothing refers to it; a
  // world that kept that one would be left with a dangling pointer.
  EXPECT_EQ(cur_world->lua, L);
}

TEST_F(ScriptWorld, OpenAreaTruncatesItsSizeAndLogsItAsGiven) {
  const std::string text = logged("open_area('a', 16.9, 8.2)");
  EXPECT_EQ(text.rfind("- script open area: opening a, size 16.9, 8.2\n", 0), 0u) << text;
  ref<area> a = cur_world->find_area("a");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->size[0], 16);
  EXPECT_EQ(a->size[1], 8);
  EXPECT_EQ(a->ctx, L);
  // Opening doesn't make an area current; that takes set_cur_area.
  EXPECT_FALSE(cur_world->cur_area);
  EXPECT_EQ(eval("is_area_open('a')"), "true");
  EXPECT_EQ(eval("is_area_open('b')"), "false");
}

TEST_F(ScriptWorld, AClosedAreaStaysOpenUntilItIsDropped) {
  quietly("open_area('a', 4, 4)");
  // The opening line is logged before the check, so it appears for a refused call as well.
  EXPECT_EQ(logged("open_area('a', 4, 4)"),
            "- script open area: opening a, size 4, 4\n* script open area fatal: area ``a'' is already open\n");
  EXPECT_EQ(logged("close_area('a')"), "- world close area: closing area ``a''\n- area close: area ``a''\n");
  EXPECT_EQ(eval("is_area_open('a')"), "true");
  EXPECT_NE(logged("open_area('a', 4, 4)").find("is already open"), std::string::npos);
  // This step drops the closed area from the world and so frees its name.
  quietly("clean_areas()");
  EXPECT_EQ(eval("is_area_open('a')"), "false");
  EXPECT_EQ(logged("open_area('a', 4, 4)").find("script open area fatal"), std::string::npos);
  EXPECT_EQ(eval("is_area_open('a')"), "true");
}

TEST_F(ScriptWorld, AreaNamesAndSizesThatCannotBeAnAreaAreRefused) {
  // A null line marks a row whose full text isn't compared; the start of the message is checked
  // for every row. Area folders lie beside the world's own files, world/bay next to
  // world/gateways.dat, so a name may neither lead out of that folder nor take the place of such a
  // file. 1e300 has to be refused while it is a double, since converting it to an int is undefined
  // in C++.
  struct refused {
    const char* call;
    const char* line;
  } cases[] = {
      {"open_area('../up', 4, 4)", "* script open area fatal: area name ``../up'' can't be a folder name\n"},
      {"open_area('a/b', 4, 4)", "* script open area fatal: area name ``a/b'' can't be a folder name\n"},
      {"open_area('a\\\\b', 4, 4)", "* script open area fatal: area name ``a\\b'' can't be a folder name\n"},
      {"open_area('.', 4, 4)", "* script open area fatal: area name ``.'' can't be a folder name\n"},
      {"open_area('..', 4, 4)", "* script open area fatal: area name ``..'' can't be a folder name\n"},
      {"open_area('a\\0b', 4, 4)", nullptr},
      {"open_area('big', 1025, 4)",
       "* script open area fatal: area ``big'' size 1025, 4 is outside 0 to 1024 a side\n"},
      {"open_area('big', 4, 4096)",
       "* script open area fatal: area ``big'' size 4, 4096 is outside 0 to 1024 a side\n"},
      {"open_area('neg', -1, 4)", "* script open area fatal: area ``neg'' size -1, 4 is outside 0 to 1024 a side\n"},
      {"open_area('huge', 1e300, 1e300)", nullptr},
      {"open_area('gateways.dat', 4, 4)",
       "* script open area fatal: area name ``gateways.dat'' is a file the world keeps in its folder\n"},
      {"open_area('gateways.dat.part', 4, 4)",
       "* script open area fatal: area name ``gateways.dat.part'' is a file the world keeps in its folder\n"},
  };
  for (const refused& c : cases) {
    const std::string text = logged(c.call);
    if (c.line) {
      EXPECT_NE(text.find(c.line), std::string::npos) << c.call << "\n" << text;
    }
    EXPECT_NE(text.find("* script open area fatal: "), std::string::npos) << c.call << "\n" << text;
  }
  EXPECT_TRUE(cur_world->areas.empty());
  // '../up' taken from world/ would have made this folder.
  EXPECT_FALSE(path_exists("up"));
  EXPECT_FALSE(path_exists("world/gateways.dat"));
  // The world can still write its file, so no folder of that name stands in the way.
  EXPECT_EQ(logged("world_save()").find("fatal"), std::string::npos);
  // Ordinary names and the edge sizes are areas.
  quietly("open_area('ow_1_2', 1024, 0) open_area('-0.5', -0.5, 1024) open_area('', 1, 1)");
  EXPECT_EQ(cur_world->areas.size(), 3u);
  // -0.5 is cut to 0 and accepted, whereas -1 was refused above.
  EXPECT_EQ(cur_world->find_area("-0.5")->size[0], 0);
}

TEST_F(ScriptWorld, CurrentAreaByName) {
  EXPECT_EQ(logged("x = get_cur_area()"), "! script get cur area warning: no cur world or no cur area\n");
  // An empty string and not nil, which eval would show as the word nil.
  EXPECT_EQ(eval("x"), "");
  quietly("open_area('a', 4, 4) set_cur_area('a')");
  EXPECT_EQ(eval("get_cur_area()"), "a");
  EXPECT_NE(logged("set_cur_area('b')").find("* world set cur area: couldn't find area ``b''"), std::string::npos);
  // The failed call left the old current area in place.
  EXPECT_EQ(eval("get_cur_area()"), "a");
  EXPECT_EQ(eval("get_player_inside()"), "false");
}

TEST_F(ScriptWorld, EveryAreaHandlerNamesTheMissingArea) {
  // With area a open, a row can get past its first lookup: copy_map_edge finds a but not y, and in
  // the last row only side 4 is wrong. The row with {} as the side shows that set_area_neighbour
  // looks for the area before it minds the side.
  struct missing {
    const char* call;
    const char* line;
  } cases[] = {
      {"close_area('x')", "* script close area fatal: can't find area ``x''\n"},
      {"get_area_dir('x')", "* script get area dir fatal: couldn't find area ``x''\n"},
      {"area_restore_table_version('x')", "* script area restore table version fatal: can't find area ``x''\n"},
      {"area_save_table_version('x')", "* script area save table version fatal: can't find area ``x''\n"},
      {"area_save('x')", "* script area save fatal: can't find area ``x''\n"},
      {"area_reload('x')", "* script area reload fatal: can't find area ``x''\n"},
      {"set_world_offset('x', 1, 2, 3)", "* script set terrain world offset fatal: couldn't find area ``x''\n"},
      {"copy_map_edge('x', 1, 'y', 3)", "* script copy map edge fatal: couldn't find source area ``x''\n"},
      {"copy_map_edge('a', 1, 'y', 3)", "* script copy map edge fatal: couldn't find dest area ``y''\n"},
      {"refresh_shadows('x')", "* script refresh shadows fatal: couldn't find area ``x''\n"},
      {"set_area_neighbour('x', {}, 'y')", "* script set area neighbour fatal: can't find area ``x''\n"},
      {"add_req('x', 'k')", "* script add req fatal: can't find area ``x''\n"},
      {"del_req('x', 'k')", "* script del req fatal: can't find area ``x''\n"},
      {"copy_map_edge('a', 4, 'a', 0)", "* script copy map edge fatal: side 4 isn't one of 0 to 3\n"},
  };
  quietly("open_area('a', 4, 4)");
  for (const missing& c : cases) {
    // select('#') counts results, nil included, so 0 means that the call returned nothing at all.
    EXPECT_EQ(logged(std::string("r = select('#', ") + c.call + ")"), c.line) << c.call;
    EXPECT_EQ(eval("r"), "0") << c.call;
  }
}

TEST_F(ScriptWorld, WithoutAWorldNothingIsReached) {
  quietly("close_world()");
  struct no_world {
    const char* call;
    const char* line;
  } cases[] = {
      {"world_save()", "* script world save fatal: no current world\n"},
      {"clean_areas()", "* script clean areas fatal: no current world\n"},
      {"set_cur_area('a')", "* script set cur area fatal: no current world\n"},
      {"get_player_inside()", "* script get player inside fatal: no current world\n"},
      {"close_area('a')", "* script close area fatal: no current world\n"},
      {"area_save('a')", "* script area save fatal: no current world\n"},
      {"get_area_dir('a')", "* script get area dir fatal: no current world\n"},
      {"set_area_neighbour('a', 'n', 'b')", "* script set area neighbour fatal: no current world\n"},
      {"add_req('a', 'k')", "* script add req fatal: no current world\n"},
      {"copy_map_edge('a', 0, 'b', 2)", "* script copy map edge fatal: no current world\n"},
  };
  for (const no_world& c : cases) {
    EXPECT_EQ(logged(std::string("r = select('#', ") + c.call + ")"), c.line) << c.call;
    EXPECT_EQ(eval("r"), "0") << c.call;
  }
  // Searched for and not compared whole, because open_area logs its opening line first.
  EXPECT_NE(logged("open_area('a', 4, 4)").find("* script open area fatal: no current world\n"), std::string::npos);
  // These two do give a value without a world: false and an empty string.
  EXPECT_EQ(eval("is_area_open('a')"), "false");
  EXPECT_EQ(eval("get_cur_area()"), "");
  EXPECT_FALSE(cur_world);
}

TEST_F(ScriptWorld, GetPlayerInsideNeedsACurrentArea) {
  EXPECT_EQ(logged("r = get_player_inside()"), "* script get player inside fatal: no current area\n");
  EXPECT_EQ(eval("r"), "nil");
}

TEST_F(ScriptWorld, NeighboursTakeTheOneLetterSides) {
  quietly("open_area('a', 4, 4)");
  EXPECT_EQ(logged("set_area_neighbour('a', 'north', 'b')"),
            "* script set area neighbour fatal: uknown side type ``north''\n");
  run("set_area_neighbour('a', 'e', 'b') set_area_neighbour('a', 'd', 'cellar')");
  ref<area> a = cur_world->find_area("a");
  // Slots go by side: e is 1 and d is 5. The neighbour is stored by name, and no area b has to be
  // open for it.
  EXPECT_EQ(a->neighbours[1], "b");
  EXPECT_EQ(a->neighbours[5], "cellar");
  EXPECT_EQ(a->neighbours[0], "");
}

TEST_F(ScriptWorld, RequirementsAreASet) {
  quietly("open_area('a', 4, 4)");
  // The second add changes nothing, so a single delete clears the key and another one finds
  // nothing to remove.
  run("add_req('a', 'key') add_req('a', 'key')");
  EXPECT_EQ(cur_world->find_area("a")->reqs.size(), 1u);
  run("del_req('a', 'key')");
  EXPECT_TRUE(cur_world->find_area("a")->reqs.empty());
  EXPECT_EQ(logged("del_req('a', 'key')"), "* script del req fatal: can't find req ``key'' on area ``a''\n");
}

TEST_F(ScriptWorld, WorldOffsetsAreWholeNumbers) {
  quietly("open_area('a', 4, 4)");
  // Each part is cut towards zero and a zero loses its minus sign: -0.5 gives 0, 1.9 gives 1 and
  // -7.9 gives -7. In Lua 0/0 is not a number, and it must come out as 0. 1e300 stays as it is,
  // since the offset is a double and that value is already whole.
  struct offset_case {
    const char* args;
    double x, y, z;
  } cases[] = {{"-0.5, 1.9, 2", 0, 1, 2}, {"0/0, -1e-300, -7.9", 0, 0, -7}, {"-0.0, -1, 1e300", 0, -1, 1e300}};
  for (const offset_case& c : cases) {
    run(std::string("set_world_offset('a', ") + c.args + ")");
    const vecco<double, 3>& offset = cur_world->find_area("a")->world_offset;
    const double want[3] = {c.x, c.y, c.z};
    for (int i = 0; i < 3; ++i) {
      // -0 equals 0 in C++, so this can't see a wrong sign; the check after it does.
      EXPECT_EQ(offset[i], want[i]) << c.args << " part " << i;
      // -0 would print as "-0" and be saved so.
      EXPECT_EQ(std::signbit(offset[i]), std::signbit(want[i])) << c.args << " part " << i;
    }
  }
  EXPECT_EQ(logged("refresh_shadows('a')"), "");
}

TEST_F(ScriptWorld, FoldersAndRestore) {
  quietly("open_area('bay', 4, 4)");
  EXPECT_EQ(eval("get_area_dir('bay')"), "world/bay");
  EXPECT_TRUE(path_exists("world/bay"));
  EXPECT_EQ(logged("r = area_restore_table_version('bay')"), "- area restore table: not implemented!\n");
  EXPECT_EQ(eval("r"), "-1");
}

TEST_F(ScriptWorld, TableVersionsThroughTheScripts) {
  quietly("open_area('bay', 4, 4)");
  // The handler reads the Lua global world with the area's name as key; this table is separate
  // from the C++ world.
  run("world = {bay = {data = {'a', 'b'}}}");
  EXPECT_EQ(eval("area_save_table_version('bay')"), "0");
  EXPECT_EQ(eval("area_save_table_version('bay')"), "1");
  // Without world.bay: no error in the script, nothing written, -1.
  run("world.bay = nil");
  run("r = area_save_table_version('bay')");
  EXPECT_EQ(eval("r"), "-1");
  // Versions 0 and 1 were saved, so a third save would have gone into 2.dat.
  EXPECT_FALSE(path_exists("world/bay/table_versions/2.dat"));
}

TEST_F(ScriptWorld, SavedAreaReopensWithItsPlaces) {
  quietly(
      "open_area('bay', 49, 49) add_place('bay', 'hall') set_place_tile('bay', 'hall', 1, 2, 0, true)"
      " add_place('bay', 'yard') area_save('bay') world_save()");
  EXPECT_TRUE(path_exists("world/gateways.dat"));
  // The layout of places.dat: the number of places, then for each its name, its number of tiles
  // and the tiles. Hall has one tile and yard none. Building it with the rawio writers fixes the
  // order of the fields and leaves the bytes of each to those functions.
  std::ostringstream expected(std::ios::binary);
  write_int32(expected, 2);
  write_string(expected, "hall");
  write_int32(expected, 1);
  write_vec3(expected, {{1, 2, 0}});
  write_string(expected, "yard");
  write_int32(expected, 0);
  EXPECT_EQ(read("world/bay/places.dat"), expected.str());

  // All three steps are needed, because a closed area still blocks its name until clean_areas. The
  // script adds no places after reopening, so those found below were read from the file.
  quietly("close_area('bay') clean_areas() open_area('bay', 49, 49)");
  EXPECT_EQ(eval("#get_places('bay').hall"), "1");
  EXPECT_EQ(eval("get_places('bay').hall[1].y"), "2");
  // A place without tiles survives the round trip as an empty list.
  EXPECT_EQ(eval("#get_places('bay').yard"), "0");
  // A reload reads the file again, dropping what was not saved.
  quietly("add_place('bay', 'attic') area_reload('bay')");
  EXPECT_EQ(eval("get_places('bay').attic"), "nil");
}

TEST_F(ScriptWorld, AreaTagsComeFromTheWorldFolder) {
  // The prefix gives z: ow is 0, b2 is -2 and h1 is 1, so b2_3_4 becomes (3, 4, -2). The prefix of
  // x1_5_5 isn't recognized and draws a warning; ow_3, with one number, and the plain file are
  // passed over without a line.
  for (const char* name : {"ow_1_2", "b2_3_4", "h1_0_0", "x1_5_5", "ow_3"})
    mkdir_recurse(std::string("world/") + name + "/");
  write("world/readme.txt", "");
  const std::string text = logged("tags = scan_all_area_tags()");
  EXPECT_EQ(text, "! script scan all area tags warning: unrecognized path x1_5_5, not scanning\n");
  EXPECT_EQ(eval("#tags"), "3");
  // In the order the folder lists them: gather and compare as a set.
  run("seen = {} for _, t in ipairs(tags) do seen[t.x .. ',' .. t.y .. ',' .. t.z] = true end");
  EXPECT_EQ(eval("seen['1,2,0'] and seen['3,4,-2'] and seen['0,0,1']"), "true");
  // No world folder: an empty table.
  std::filesystem::remove_all("world");
  EXPECT_EQ(eval("#scan_all_area_tags()"), "0");
}

TEST_F(ScriptWorld, ClearColourIsStored) {
  // The clear colour belongs to the screen and not to the fixture, so it is saved here and put
  // back at the end for later tests. The script gives three parts, and the fourth comes out as 1.
  const std::array<float, 4> before = screen_get_clear_color();
  run("set_clear_color(0.25, 0.5, 1)");
  EXPECT_EQ(screen_get_clear_color(), (std::array<float, 4>{0.25f, 0.5f, 1, 1}));
  screen_set_clear_color(before[0], before[1], before[2], before[3]);
}

}  // namespace
