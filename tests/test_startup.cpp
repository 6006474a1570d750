/*
 * Runs the built program in a program_sandbox and judges it by its output lines, its exit status
 * and the files it leaves. The tests cover the banner and the trace log, the options file, an
 * installed layout, packing with -glob and checking with -validate. They prepare files in the
 * sandbox, run the program and compare. The StartupHere test works differently: it calls start-up
 * in a child of the test itself, where the resulting globals can be read directly.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <vector>

#include "aurex_mixer.h"
#include "aurex_music.h"
#include "blackbox/program_run.h"
#include "startup_here.h"
#include "temp_folder.h"
#include "toolkit_child.h"
#include "util/fileglob.h"
#include "util/filesys.h"
#include "util/shadowmap.h"

namespace {

std::vector<char> bytes_of(const std::string& s) { return std::vector<char>(s.begin(), s.end()); }

std::string joined(const program_result& r) {
  std::string text;
  for (const std::string& line : r.lines) text += line + "\n";
  return text;
}

// A first run: the user folder base does not exist yet, and the trace is kept all the same.
TEST(Startup, BannerAndFolderLinesReachStdoutAndTrace) {
  program_sandbox box;
  box.add_demo_archives();
  program_result r = box.run({"-skip"});
  EXPECT_EQ(r.status, 0);
  ASSERT_GE(r.lines.size(), 5u);
  EXPECT_EQ(r.lines[0], "- Marrowvale");
  EXPECT_EQ(r.lines[2], "- --- open data folder status: linux release version; data.glob not found, using base path");
  EXPECT_EQ(r.lines[3], "- --- user folder base: " + box.user_folder_base());
  EXPECT_EQ(r.lines[4], "- --- data folder: ");
  EXPECT_TRUE(r.has_line("- main: turning on memleak tracer"));
  EXPECT_TRUE(r.has_line("- tracer enable: all"));

  // The whole output is compared, so lines printed before the trace file could be opened, the
  // banner among them, have to reach it as well.
  EXPECT_EQ(box.read_file(box.user_folder_base() + "trace.txt"), joined(r));
}

TEST(Startup, WithoutAHomeTheWarningFollowsTheBannerAndReachesTheTrace) {
  program_sandbox box;
  program_result r = box.run_with_env({"-validate"}, {{"HOME", ""}});
  ASSERT_GE(r.lines.size(), 6u);
  EXPECT_EQ(r.lines[0], "- Marrowvale");
  EXPECT_EQ(r.lines[3], "- --- user folder base: ");
  EXPECT_EQ(r.lines[5], "! find data and user folders warning: no home folder; using the working folder");
  // With an empty HOME the user folder base is empty too, so trace.txt lands in the working
  // folder.
  EXPECT_EQ(box.read_file(box.work() + "trace.txt"), joined(r));
}

TEST(Startup, AUserFolderBaseThatCannotBeMadeIsReportedFirst) {
  program_sandbox box;
  // A home that is a file: nothing can be made under it.
  const std::string home = box.work() + "home-file";
  box.write_work_file("home-file", "");
  program_result r = box.run_with_env({"-validate"}, {{"HOME", home}});
  ASSERT_GE(r.lines.size(), 2u);
  // Searching backwards from position 0 is a starts-with test: the beginning of the message is
  // fixed and its end is free. This line comes ahead of the banner, unlike the warning for a
  // missing home.
  EXPECT_EQ(r.lines[0].rfind("* mkdir recurse fatal: can't make " + home + "/.marrowvale/", 0), 0u) << r.lines[0];
  EXPECT_EQ(r.lines[1], "- Marrowvale");
}

TEST(Startup, AnOptionsFileThatCannotBeReadGivesTheDefaults) {
  // A folder used to abort the program, a FIFO to block it in open.
  for (const char* kind : {"folder", "fifo"}) {
    SCOPED_TRACE(kind);
    program_sandbox box;
    const std::string options = box.user_folder_base() + "options.txt";
    run_command({"/bin/mkdir", "-p", box.user_folder_base()});
    run_command({std::string(kind) == "folder" ? "/bin/mkdir" : "/usr/bin/mkfifo", options});
    // Without archives start-up ends at the first of them, after the options.
    program_result r = box.finish(box.start({"-skip"}));
    // Exit codes keep only their low eight bits, so a program that ends with -1 is seen as 255.
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(r.has_line("- main: loading options"));
    EXPECT_TRUE(r.has_line("* main fatal: couldn't load data glob"));
    for (const std::string& line : r.lines) EXPECT_EQ(line.find("configfile"), std::string::npos) << line;
  }
}

TEST(Startup, SecondRunReplacesTheTrace) {
  program_sandbox box;
  run_command({"/bin/mkdir", "-p", box.user_folder_base()});
  box.run({"-first"});
  program_result r = box.run({});
  std::string trace = box.read_file(box.user_folder_base() + "trace.txt");
  // A trace that was appended to would hold two banners, and the first and the last would then be
  // at different places.
  EXPECT_EQ(trace.find("- Marrowvale\n"), trace.rfind("- Marrowvale\n"));
}

// A link planted at the trace path: its target keeps its bytes, the player
// is told after the banner, and the run goes on with standard output alone.
TEST(Startup, ATraceFileLinkIsLeftAlone) {
  program_sandbox box;
  run_command({"/bin/mkdir", "-p", box.user_folder_base()});
  box.write_work_file("elsewhere.txt", "precious");
  const std::string trace = box.user_folder_base() + "trace.txt";
  ASSERT_EQ(symlink((box.work() + "elsewhere.txt").c_str(), trace.c_str()), 0);
  program_result r = box.run({"-validate"});
  ASSERT_GE(r.lines.size(), 7u);
  EXPECT_EQ(r.lines[0], "- Marrowvale");
  EXPECT_EQ(r.lines[5], "! open trace file warning: ``" + trace +
                            "'' is a link or not a regular file; it is left as it is and the log goes to standard "
                            "output only");
  EXPECT_EQ(r.lines[6], "- main: initializing RN");
  EXPECT_EQ(box.read_file(box.work() + "elsewhere.txt"), "precious");
  struct stat link {};
  // lstat describes the link itself, where stat would follow it to elsewhere.txt and report a
  // regular file.
  ASSERT_EQ(lstat(trace.c_str(), &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
}

TEST(Startup, InstalledLayoutFindsTheSharedArchives) {
  program_sandbox box;
  std::string prefix = box.work() + "prefix";
  // Installs the build tree under a prefix inside the sandbox. No demo archives are added to the
  // working folder, so the status 0 below depends on the ones found in the prefix's share folder.
  ASSERT_EQ(run_command({CMAKE_COMMAND, "--install", BUILD_DIR, "--prefix", prefix}), 0);
  program_result r = box.run({"-validate"}, prefix + "/bin/marrowvale");
  EXPECT_TRUE(r.has_line("- --- data folder: " + prefix + "/share/marrowvale/"));
  EXPECT_TRUE(
      r.has_line("- --- open data folder status: linux release version; using share/marrowvale from base exec "
                 "path ``" +
                 prefix + "/''"));
  EXPECT_EQ(r.status, 0);
}

// Start-up in the test's own child, for the values it hands on from the
// options. A transparent run needs no archives (the expansion's are not built).
TEST(StartupHere, OptionsReachTheMixerTheMusicAndTheShadowMap) {
  struct row {
    const char* expansion;
    double music_factor;
  };
  // Expected music volumes: 0.5 times 0.6 gives 0.3 without an expansion, and 0.75 of that, 0.225,
  // with Duskwend.
  const row rows[] = {{"None", 1.0}, {"Duskwend", 0.75}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.expansion);
    temp_folder tmp;
    const std::string home = tmp / "home";
    mkdir_recurse(home + "/.marrowvale/");
    mkdir_recurse(tmp / "game/");
    std::ofstream(tmp / "game/game.lua") << "exit()";
    std::ofstream(home + "/.marrowvale/options.txt")
        << "expansion_name=" << r.expansion
        << "\nsound_volume=0.4\nmusic_volume=0.6\nshadowmap_polygon_offset_factor=1.5\n"
           "shadowmap_polygon_offset_units=-2\n";
    // Start-up sets process-wide globals, and in a child each row begins with fresh ones. The
    // checks must stay inside the lambda, since the parent does not see those values.
    int status = run_in_child([&] {
      EXPECT_EQ(run_startup_here(tmp.path(), home, {"-skip", "-transparent", "-windowed", "-res", "320x240"},
                                 tmp / "log.txt"),
                0);
      // 1.25 times 0.4 is 0.5; the product is narrowed to float first because the comparison is
      // exact.
      EXPECT_EQ(mixer_instance->master_volume, static_cast<float>(1.25 * 0.4));
      EXPECT_DOUBLE_EQ(music_instance->volume, 0.5 * 0.6 * r.music_factor);
      EXPECT_EQ(polygon_offset_factor, 1.5);
      EXPECT_EQ(polygon_offset_units, -2.0);
    });
    EXPECT_EQ(status, 0) << read_file_into_string(tmp / "log.txt");
  }
}

TEST(GlobMode, PacksEveryLineEndedByANewline) {
  program_sandbox box;
  box.write_work_file("a.txt", "alpha");
  box.write_work_file("sub/b.txt", "beta beta beta");
  box.write_work_file("c.txt", "gamma");
  box.write_work_file("list.txt", "a.txt\nsub/b.txt\nsub/b.txt\nmissing.txt\nc.txt");
  program_result r = box.run({"-glob", "list.txt", "-validate"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.has_line("- main: -glob specified, scanning files from list.txt"));
  // With both options given, -glob is carried out and the -validate check is not announced.
  EXPECT_FALSE(r.has_line("- main: -validate specified, checking glob files"));

  fileglob glob;
  ASSERT_EQ(glob.open(box.work() + "temp.glob", false), 0);
  std::vector<char> out;
  ASSERT_EQ(glob.read(out, "a.txt"), 0);
  EXPECT_EQ(out, bytes_of("alpha"));
  ASSERT_EQ(glob.read(out, "sub/b.txt"), 0);
  EXPECT_EQ(out, bytes_of("beta beta beta"));
  EXPECT_FALSE(glob.exists("missing.txt"));
  EXPECT_FALSE(glob.exists("c.txt"));  // its line has no newline
}

TEST(GlobMode, UnreadableListFileWritesNoArchive) {
  // The lambdas capture nothing, which lets them convert to a plain function pointer, so the
  // sandbox comes in as an argument. A line may have at most 4095 characters: 4096 is one too
  // many, and the good a.txt line before it must not save the list. /dev/zero never yields a
  // newline or an end, so the reader has to give up by itself.
  const struct {
    const char* what;
    std::string list;
    void (*make)(const program_sandbox&);
  } cases[] = {
      {"missing", "nothing-here.txt", [](const program_sandbox&) {}},
      {"a folder: opens, but reads fail", "folder",
       [](const program_sandbox& b) {
         run_command({"/bin/mkdir", b.work() + "folder"});
       }},
      {"a line of 4096 characters", "long.txt",
       [](const program_sandbox& b) {
         b.write_work_file("a.txt", "a");
         b.write_work_file("long.txt", "a.txt\n" + std::string(4096, 'x') + "\n");
       }},
      {"one endless line", "/dev/zero", [](const program_sandbox&) {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    program_sandbox box;
    c.make(box);
    program_result r = box.finish(box.start({"-glob", c.list}));
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(r.has_line("* main fatal: couldn't open glob list file ``" + c.list + "''"));
    // Not even a partly written archive may remain.
    EXPECT_FALSE(path_exists(box.work() + "temp.glob"));
  }
}

TEST(GlobMode, ListedFilesThatAreNotRegularFilesAreSkipped) {
  program_sandbox box;
  box.write_work_file("a.txt", "alpha");
  run_command({"/usr/bin/mkfifo", box.work() + "fifo"});
  run_command({"/bin/mkdir", box.work() + "folder"});
  // The longest line a list may hold names a file too.
  const std::string longest = std::string(4095 - 4, 'n') + ".txt";
  // 4091 letters and the four of .txt make 4095, which must still be accepted as a name although
  // no such file exists. The real a.txt follows three entries that cannot be packed, so a skip
  // must not end the packing.
  box.write_work_file("list.txt", "fifo\nfolder\n/dev/zero\na.txt\n" + longest + "\n");
  program_result r = box.finish(box.start({"-glob", "list.txt"}));
  EXPECT_EQ(r.status, 0);
  for (std::string name : {"fifo", "folder", "/dev/zero"}) {
    int at = r.find_line("* fileglob read transparent block fatal: couldn't open file " + name);
    EXPECT_GE(at, 0) << name;
    // The skip message must be the very next line after its reason, so that the two stay together
    // for each file.
    EXPECT_EQ(r.find_line("! couldn't read file " + name + "; skipping"), at + 1) << name;
  }
  EXPECT_TRUE(r.has_line("- fileglob create: adding " + longest));
  fileglob glob;
  ASSERT_EQ(glob.open(box.work() + "temp.glob", false), 0);
  std::vector<char> out;
  ASSERT_EQ(glob.read(out, "a.txt"), 0);
  EXPECT_EQ(out, bytes_of("alpha"));
  EXPECT_FALSE(glob.exists("fifo"));
}

TEST(ValidateMode, ChecksAllThreeArchives) {
  struct scenario {
    const char* name;
    void (*damage)(const program_sandbox&);
    std::vector<const char*> failed;
  };
  const scenario cases[] = {
      {"all valid", [](const program_sandbox&) {}, {}},
      {"world missing",
       [](const program_sandbox& b) {
         run_command({"/bin/rm", b.work() + "world.glob"});
       },
       {"world"}},
      {"world block damaged",
       [](const program_sandbox& b) {
         // Byte 19 lies inside the first entry's compressed bytes.
         std::fstream f(b.work() + "world.glob", std::ios::in | std::ios::out | std::ios::binary);
         // XOR with a non-zero value is sure to change the byte. Reading it moves the position on
         // to 20, so the seek back to 19 is needed before writing. As the file is opened for both
         // reading and writing without truncation, the rest of the archive stays as it was.
         f.seekg(19);
         char c = static_cast<char>(f.get() ^ 0x5a);
         f.seekp(19);
         f.put(c);
       },
       {"world"}},
      {"data truncated",
       [](const program_sandbox& b) {
         run_command({"/usr/bin/truncate", "-s", "3", b.work() + "data.glob"});
       },
       {"data"}},
  };
  for (const scenario& c : cases) {
    SCOPED_TRACE(c.name);
    program_sandbox box;
    box.add_demo_archives();
    c.damage(box);
    program_result r = box.run({"-validate"});
    EXPECT_EQ(r.status, c.failed.empty() ? 0 : 255);
    for (const char* kind : {"data", "world", "music"}) {
      // Each archive is checked for its line or for the lack of it, so damage to one must not be
      // blamed on another. The comparison goes through std::string because two const char pointers
      // would compare addresses.
      bool expect_fail = false;
      for (const char* f : c.failed) expect_fail |= std::string(f) == kind;
      EXPECT_EQ(r.has_line(std::string("! main: validate failed for ") + kind + " glob"), expect_fail) << kind;
    }
  }
}

}  // namespace
