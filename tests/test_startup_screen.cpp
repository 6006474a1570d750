#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "blackbox/program_run.h"
#include "util/filesys.h"

namespace {

const std::vector<std::string> window_args = {"-skip", "-windowed", "-res", "1024x768"};

// The window opens on the test display (Xvfb in CI), or on SDL's offscreen
// driver where there is none.
class StartupScreen : public testing::Test {
 protected:
  program_sandbox box_;
};

bool starts_with(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

TEST_F(StartupScreen, OpensTheWindowAndRunsTheDemoScripts) {
  box_.add_demo_archives();
  run_command({"/bin/cp", BUILD_DIR "/icon.png", box_.work()});
  program_result r = box_.run(window_args);
  EXPECT_EQ(r.status, 0);
  // The steps in order; lines between them (the loader's, a swap-interval warning) may vary.
  const char* in_order[] = {
      "- main: initializing SDL",
      "- main: setting keyboard",
      "- main: opening screen",
      "- --- screen res (1024,768) fullscreen? 0",
      "- screen open: display 0 1024x768, is fullscreen? 0",
      "- screen open: setting GL color sizes attributes",
      "- screen open: setting video mode",
      "- screen open: setting to windowed 1024x768",
      "- screen open: true aspect 1.33333",
      "- screen open: querying GL info... ",
      "- screen open: setting swap interval for vsync normal",
      "- screen open: initializing glew",
      "- main: opening script",
      "- script open: creating state",
      "- script open: opening lua libs",
      "- script open: registering ui callbacks",
      "- script open: registering game callbacks",
      "- script open: including ui init",
      "- script open: including game",
      "- main: setting window manager chrome",
  };
  int last = -1;
  for (const char* line : in_order) {
    int at = r.find_line(line);
    EXPECT_GT(at, last) << line;
    last = at;
  }
  int info = r.find_line("- screen open: querying GL info... ");
  ASSERT_GE(info, 0);
  ASSERT_LT(static_cast<size_t>(info + 4), r.lines.size());
  const char* gl_lines[] = {"- screen open: vendor: ", "- screen open: renderer: ", "- screen open: version: ",
                            "- screen open: GL extensions: "};
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(starts_with(r.lines[info + 1 + i], gl_lines[i])) << r.lines[info + 1 + i];
    EXPECT_GT(r.lines[info + 1 + i].size(), std::string(gl_lines[i]).size()) << "the driver's text follows";
  }
  // The demo scripts and their library load without a warning, and greet.
  int script = r.find_line("- main: opening script");
  bool greeted = false;
  for (size_t i = static_cast<size_t>(script); i < r.lines.size(); ++i) {
    // The explore mode is closed at shutdown whether or not it was ever opened.
    if (r.lines[i] == "* play explore close fatal: not open" && i > 0 && r.lines[i - 1] == "- main: closing explore")
      continue;
    EXPECT_NE(r.lines[i][0], '!') << r.lines[i];
    EXPECT_NE(r.lines[i][0], '*') << r.lines[i];
    greeted |= starts_with(r.lines[i], "- game: welcome to Marrowvale; ");
  }
  EXPECT_TRUE(greeted);
}

TEST_F(StartupScreen, MissingIconIsAWarning) {
  // A FIFO in its place reads as no icon rather than waiting for a writer.
  for (bool fifo : {false, true}) {
    SCOPED_TRACE(fifo ? "a FIFO" : "missing");
    program_sandbox box;
    box.add_demo_archives();
    if (fifo) run_command({"/usr/bin/mkfifo", box.work() + "icon.png"});
    program_result r = box.finish(box.start(window_args));
    EXPECT_EQ(r.status, 0);
    int chrome = r.find_line("- main: setting window manager chrome");
    EXPECT_GE(chrome, 0);
    EXPECT_EQ(r.find_line("* load png from file sdl surface fatal: couldn't load ``icon.png''"), chrome + 1);
    EXPECT_EQ(r.find_line("! main: couldn't load icon.png"), chrome + 2);
  }
}

TEST_F(StartupScreen, AGameScriptSeesTheApiAndEndsTheProgram) {
  box_.write_work_file("game/lib/std.lua", "std_ran = true");
  box_.write_work_file("game/ui_init.lua", "ui_init_ran = true");
  box_.write_work_file("game/game.lua", R"(
    local seen = {
      "ui_init=" .. tostring(ui_init_ran),
      "std=" .. tostring(std_ran) .. "," .. tostring(LIB["game/lib/std.lua"]) .. "," .. tostring(LIB["game/lib/rn.lua"]),
      "res=" .. table.concat(get_commandline_args("-res"), ","),
      "rn=" .. type(RN()),
      "exists=" .. tostring(file_exists("game/ui_init.lua")),
      "ui=" .. type(ui) .. "," .. tostring(ui.a_br) .. "," .. type(ui.add_element),
    }
    local out = io.open("observed.txt", "w")
    out:write(table.concat(seen, "\n"), "\n")
    out:close()
    exit()
    TRACE("harness: after exit")
  )");
  std::vector<std::string> args = window_args;
  args.push_back("-transparent");
  program_result r = box_.run(args);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(box_.read_file(box_.work() + "observed.txt"),
            "ui_init=true\nstd=true,true,nil\nres=1024x768\nrn=number\nexists=true\nui=table,8,function\n");
  EXPECT_TRUE(r.has_line("- harness: after exit")) << "exit only asks the program to end";
  EXPECT_TRUE(r.has_line("! script include fatal: couldn't include ``game/lib/rn.lua''"));
}

// The switches against options that say 800x600 fullscreen; SDL's dummy video
// driver then refuses the window, after the size has been logged.
TEST_F(StartupScreen, SwitchesChooseTheWindowAndNoWindowIsFatal) {
  struct row {
    std::vector<std::string> args;
    std::vector<std::string> lines;
  };
  const row rows[] = {
      {window_args, {"- --- screen res (1024,768) fullscreen? 0"}},
      {{"-skip", "-windowed", "-fullscreen", "-dumpscreenshots"},
       {"- --- screen res (800,600) fullscreen? 1",
        "- main: specified -dump_screenshots; will randomly dump screenshots for you!"}},
      // "-res" without a word is an empty size, not the option's.
      {{"-skip", "-res", "-cloudsonly"},
       {"- --- screen res (0,0) fullscreen? 1", "- main: -cloudsonly specified; only showing clouds"}},
  };
  box_.add_demo_archives();
  run_command({"/bin/mkdir", "-p", box_.user_folder_base()});
  std::ofstream(box_.user_folder_base() + "options.txt") << "screen_res=800x600\nfullscreen_flag=1\n";
  for (const row& c : rows) {
    SCOPED_TRACE(c.lines[0]);
    program_result r = box_.run_with_env(c.args, {{"SDL_VIDEODRIVER", "dummy"}});
    EXPECT_EQ(r.status, 255);
    for (const std::string& line : c.lines) EXPECT_TRUE(r.has_line(line)) << line;
    ASSERT_FALSE(r.lines.empty());
    EXPECT_EQ(r.lines.back(), "* screen open fatal: couldn't set GL mode");
    EXPECT_FALSE(r.has_line("- main: opening script"));
  }
}

// Without a display SDL falls back to a video driver that shows nothing, and
// the game would run unseen until killed: it stops, says why, and leaves the
// save slots as they were (a damaged one would be reported when checked).
// A driver that SDL_VIDEODRIVER names is the user's choice and is used.
TEST_F(StartupScreen, WithoutADisplayTheGameStopsUnlessADriverIsNamed) {
  box_.add_demo_archives();
  const std::string slot = box_.user_folder_base() + "2002/savegame1.dat";
  const std::string damaged = "not a save slot";
  ASSERT_EQ(mkdir_for_file(slot), 0);
  std::ofstream(slot, std::ios::binary) << damaged;
  box_.take_display_away();
  const struct {
    std::vector<std::pair<std::string, std::string>> env;
    const char* line;
  } rows[] = {
      {{}, "* main fatal: no display could be opened: DISPLAY is not set"},
      // An empty variable names no driver.
      {{{"SDL_VIDEODRIVER", ""}}, "* main fatal: no display could be opened: DISPLAY is not set"},
      {{{"DISPLAY", ":977"}},
       "* main fatal: no display could be opened: the server at DISPLAY ``:977'' does not answer"},
  };
  for (const auto& c : rows) {
    SCOPED_TRACE(c.env.empty() ? std::string("nothing set") : c.env[0].first + "=" + c.env[0].second);
    program_result r = box_.run_with_env({"-skip", "-windowed"}, c.env);
    EXPECT_EQ(r.status, 255);
    ASSERT_FALSE(r.lines.empty());
    EXPECT_EQ(r.lines.back(), c.line);
    for (const std::string& line : r.lines) EXPECT_EQ(line.find("validate file"), std::string::npos) << line;
    EXPECT_EQ(box_.read_file(slot), damaged);
    std::vector<std::string> files;
    list_dir_files(box_.user_folder_base() + "2002/", files, false);
    EXPECT_EQ(files, std::vector<std::string>{"savegame1.dat"});
  }
  ASSERT_EQ(::unlink(slot.c_str()), 0);
  program_result named = box_.run_with_env({"-skip", "-windowed"}, {{"SDL_VIDEODRIVER", "offscreen"}});
  EXPECT_EQ(named.status, 0);
  EXPECT_TRUE(named.has_line("- title: continue is dimmed: no saved game"));
}

}  // namespace
