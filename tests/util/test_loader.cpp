/*
 * Checks where a loader finds a named block and what it keeps after decoding one. The first
 * fixture packs small archives into a temporary working folder and covers search order, the
 * expansion prefix, text lines and transparent mode. The second writes loose files, reads them
 * through a transparent loader and compares returned handles to tell a cache hit from a fresh
 * decode. Both use relative names, so the working folder must be entered before anything is
 * packed, written or loaded. Failures are recognised by their log text as well as by the returned
 * value.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "log_capture.h"
#include "temp_folder.h"
#include "util/filesys.h"
#include "util/glob_fixture.h"
#include "util/loader.h"

namespace {

std::string text_of(const std::vector<char>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Small archives packed in a temporary working folder.
class Loader : public testing::Test {
 protected:
  // The order of these members matters: working_ is built from tmp_.path(), and being declared
  // later it is also destroyed before tmp_.
  temp_folder tmp_;
  scoped_working_folder working_{tmp_.path()};
  const std::string dir_ = tmp_.path();

  // A wrong status is recorded but does not stop the test, and the text read is still returned.
  // Callers that expect a failure pass -1 and ignore the result.
  std::string read(loader& l, const std::string& name, int expected_status = 0) {
    std::vector<char> out;
    EXPECT_EQ(l.read(out, name), expected_status) << name;
    return text_of(out);
  }
};

TEST_F(Loader, ResolvesAcrossArchivesInOrder) {
  // Expansion entries carry the prefix in their stored names, while callers go on asking for the
  // plain name.
  pack_glob("expansion.glob", {{"duskwend_i/game/game.lua", "dlc game"}, {"duskwend_i/world/a.dat", "dlc world"}});
  pack_glob("data.glob", {{"game/game.lua", "base game"}, {"game/lib/std.lua", "std"}, {"shared.txt", "from data"}});
  pack_glob("world.glob", {{"world/b.dat", "base world"}, {"shared.txt", "from world"}});

  loader base;
  ASSERT_EQ(base.add_glob("data.glob"), 0);
  ASSERT_EQ(base.add_glob("world.glob"), 0);
  // Both archives hold shared.txt, and the one added first wins.
  EXPECT_EQ(read(base, "shared.txt"), "from data");
  EXPECT_EQ(read(base, "world/b.dat"), "base world");

  loader dlc;
  ASSERT_EQ(dlc.set_dlc("duskwend_i/", "expansion.glob"), 0);
  ASSERT_EQ(dlc.add_glob("data.glob"), 0);
  ASSERT_EQ(dlc.add_glob("world.glob"), 0);
  EXPECT_EQ(dlc.get_dlc_prefix(), "duskwend_i/");
  // The prefixed name is tried first, so this finds duskwend_i/game/game.lua. The next read has no
  // prefixed entry and falls back to data.glob.
  EXPECT_EQ(read(dlc, "game/game.lua"), "dlc game");
  EXPECT_EQ(read(dlc, "game/lib/std.lua"), "std");
  EXPECT_EQ(read(dlc, "world/a.dat"), "dlc world");

  // The base world is hidden behind the expansion's, though it exists.
  EXPECT_TRUE(dlc.exists("world/b.dat"));
  // What `read` would take, by the same rule.
  EXPECT_FALSE(dlc.serves("world/b.dat"));
  EXPECT_TRUE(dlc.serves("world/a.dat"));
  EXPECT_TRUE(dlc.serves("game/lib/std.lua"));
  EXPECT_FALSE(dlc.serves("game/none.lua"));
  EXPECT_TRUE(base.serves("world/b.dat"));
  log_capture captured;
  // Names under world/ get no such fallback: once an expansion is set, a miss there is an error
  // even if a base archive has the file.
  read(dlc, "world/b.dat", -1);
  // take() has to empty the capture, because the later text() is compared with the message that
  // follows the reset alone.
  EXPECT_EQ(captured.take(),
            "* loader read fatal: dlc is set, but couldn't find ``duskwend_i/world/b.dat'' which is in world/\n");

  // Reset drops the archives along with the prefix, so a name that was served a moment ago now
  // fails.
  dlc.reset();
  read(dlc, "game/lib/std.lua", -1);
  EXPECT_EQ(captured.text(), "* loader read fatal: couldn't find ``game/lib/std.lua'' in any glob\n");
  EXPECT_EQ(dlc.get_dlc_prefix(), "");
}

TEST_F(Loader, MissingArchivesAreRefused) {
  loader l;
  log_capture captured;
  EXPECT_EQ(l.add_glob("nope.glob"), -1);
  EXPECT_EQ(l.set_dlc("duskwend_i/", "nope_dlc.glob"), -1);
  std::string out = captured.text();
  // The attempt is logged even though the open then fails.
  EXPECT_NE(out.find("- loader: add glob ``nope.glob''\n"), std::string::npos);
  EXPECT_NE(out.find("* loader add glob fatal: couldn't open glob ``nope.glob''\n"), std::string::npos);
  EXPECT_NE(out.find("* loader set dlc fatal: couldn't open dlc glob ``nope_dlc.glob''\n"), std::string::npos);
  // A refused expansion must not leave its prefix behind, as the prefix changes how later names
  // are looked up.
  EXPECT_EQ(l.get_dlc_prefix(), "");
}

TEST_F(Loader, TextfileLines) {
  pack_glob("data.glob", {{"crlf.txt", "a\r\n\nb"}, {"one.txt", "a\n"}, {"empty.txt", ""}});
  loader l;
  log_capture captured;
  l.add_glob("data.glob");
  struct row {
    const char* name;
    std::vector<std::string> lines;
  };
  // Only "\n" splits, so the "\r" stays on its line and "\n\n" yields an empty one. A final "\n"
  // does not add an empty line: "a\n" is one line.
  const row rows[] = {{"crlf.txt", {"kept", "a\r", "", "b"}},
                      {"one.txt", {"kept", "a"}},
                      {"empty.txt", {"kept"}},
                      {"missing.txt", {"kept"}}};
  for (const row& r : rows) {
    // The starting entry shows that lines are appended, and that an empty or missing file leaves
    // the vector unchanged.
    std::vector<std::string> lines{"kept"};
    l.load_textfile_lines(r.name, lines);
    EXPECT_EQ(lines, r.lines) << r.name;
  }
  std::string out = captured.text();
  EXPECT_NE(out.find("* load textfile lines fatal: couldn't load block for ``missing.txt''"), std::string::npos);
}

TEST_F(Loader, GuaranteeDirOnlyInTransparentMode) {
  loader l;
  // With transparent mode off the call creates nothing.
  l.guarantee_dir(dir_ + "packed/area/");
  EXPECT_FALSE(path_exists(dir_ + "packed"));
  l.set_transparent(true);
  log_capture captured;
  l.guarantee_dir(dir_ + "loose/area/");
  EXPECT_EQ(captured.text(), "- loader guarantee dir: making area dir: " + dir_ + "loose/area/\n");
  EXPECT_TRUE(path_exists(dir_ + "loose/area/"));
}

TEST_F(Loader, TransparentReadsLooseFiles) {
  mkdir_recurse("game/");
  std::ofstream("game/game.lua") << "loose";
  loader l;
  l.set_transparent(true);
  // No data.glob was packed here, yet adding it succeeds because transparent mode is on. The flag
  // therefore has to be set first.
  ASSERT_EQ(l.add_glob("data.glob"), 0);
  EXPECT_EQ(read(l, "game/game.lua"), "loose");
}

}  // namespace

#include "gl_window.h"
#include "png_fixture.h"
#include "util/tracer.h"
#include "wav_fixture.h"

namespace {

// Loose files in a temporary working folder, read through a transparent
// loader; a GL window for the textures.
class LoaderCaches : public GlWindow {
 protected:
  void SetUp() override {
    GlWindow::SetUp();
    // A fatal assertion returns only from the function it is in, so a failed base SetUp must be
    // checked for here.
    if (HasFatalFailure()) return;
    working_.reset(new scoped_working_folder(tmp_.path()));
    l_.set_transparent(true);
    l_.add_glob("data.glob");
  }
  void TearDown() override {
    // Undoes SetUp in reverse order. If SetUp returned early, working_ is null and the reset does
    // nothing.
    working_.reset();
    GlWindow::TearDown();
  }
  void put(const std::string& name, const std::string& bytes) {
    // An ofstream does not create folders, and it would fail silently without them.
    mkdir_for_file(name);
    std::ofstream(name, std::ios::binary) << bytes;
  }
  temp_folder tmp_;
  // Entered only once the GL window stands, so a skipped test changes nothing.
  std::unique_ptr<scoped_working_folder> working_;
  loader l_;
};

TEST_F(LoaderCaches, ImagesAreDecodedOnceAndPremultiplied) {
  put("data/environment/sky.png", rgba_png(2, 1, {255, 0, 0, 255, 200, 100, 50, 128}));
  ref<image> first = l_.load_image("data/environment/sky.png");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->width, 2);
  // Red is stored multiplied by alpha: 200 * 128 / 255 is about 100. The tolerance is a little
  // over one step of 1/255, which leaves room for rounding. Alpha itself stays at 128.
  EXPECT_NEAR(first->get_pixel(1, 0)[0], 100 / 255.0, 0.005);
  EXPECT_NEAR(first->get_pixel(1, 0)[3], 128 / 255.0, 1.01 / 255);
  std::remove("data/environment/sky.png");
  EXPECT_EQ(l_.load_image("data/environment/sky.png"), first);  // from the cache, not the file
  l_.clear_caches();
  log_capture captured;
  EXPECT_FALSE(l_.load_image("data/environment/sky.png"));
  EXPECT_NE(captured.text().find("* loader load image fatal: couldn't load block ``data/environment/sky.png''\n"),
            std::string::npos);
  EXPECT_EQ(first->width, 2);  // the caller's handle outlives the cache entry
}

TEST_F(LoaderCaches, FailedDecodesAreNotCached) {
  put("bad.png", "not a png");
  // The second round must log the same messages, which shows that the decode was tried again. The
  // valid file written afterwards under the same name then loads.
  for (int i = 0; i < 2; ++i) {
    log_capture captured;
    EXPECT_FALSE(l_.load_image("bad.png"));
    EXPECT_FALSE(l_.load_texture("bad.png", false, false));
    const std::string log = captured.text();
    EXPECT_NE(log.find("* loader load image fatal: couldn't load image from block ``bad.png''; not a png file?\n"),
              std::string::npos);
    EXPECT_NE(log.find("* loader load texture fatal: couldn't load texture ``bad.png''\n"), std::string::npos);
  }
  put("bad.png", rgba_png(1, 1, {1, 2, 3, 4}));
  EXPECT_TRUE(l_.load_image("bad.png"));
}

TEST_F(LoaderCaches, TexturesKeepTheFlagsOfTheirFirstLoad) {
  // 4 x 4 pixels of 4 bytes make 64.
  put("data/tiles.png", rgba_png(4, 4, std::vector<unsigned char>(64, 200)));
  ref<texture> smooth = l_.load_texture("data/tiles.png", false, false);
  ASSERT_TRUE(smooth);
  // The cache goes by name and ignores the flags on a hit, so the texture keeps linear filtering
  // and repeat wrapping. Different flags take effect only after clear_caches. Both flags change
  // together here, so the test does not show which one controls what.
  ref<texture> again = l_.load_texture("data/tiles.png", true, true);
  EXPECT_EQ(again, smooth);
  glBindTexture(GL_TEXTURE_2D, again->gl_name);
  EXPECT_EQ(texture_parameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
  EXPECT_EQ(texture_parameter(GL_TEXTURE_WRAP_S), GL_REPEAT);
  EXPECT_EQ(level_parameter(0, GL_TEXTURE_WIDTH), 4);

  l_.clear_caches();
  ref<texture> point = l_.load_texture("data/tiles.png", true, true);
  // smooth still holds the old texture, so the new one cannot reuse its address and compare equal
  // by accident.
  EXPECT_NE(point, smooth);
  glBindTexture(GL_TEXTURE_2D, point->gl_name);
  EXPECT_EQ(texture_parameter(GL_TEXTURE_MAG_FILTER), GL_NEAREST);
  EXPECT_EQ(texture_parameter(GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
}

TEST_F(LoaderCaches, SamplesAreCachedAndLabelled) {
  // Enabled before the load whose label is checked below, and paired with the close at the end of
  // the test.
  tracer::enable("sample");
  put("data/sound/step.wav", make_wav(1, 1, 22050, 16, samples16({5, 6, 7})));
  ref<sample> s = l_.load_sample("data/sound/step.wav");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->data, (std::vector<int16_t>{5, 6, 7}));
  EXPECT_EQ(s->sample_tracer_record.label(), "data/sound/step.wav");
  EXPECT_EQ(l_.load_sample("data/sound/step.wav"), s);

  log_capture captured;
  EXPECT_FALSE(l_.load_sample("data/sound/missing.wav"));
  EXPECT_NE(captured.text().find("* load sample fatal: couldn't load block for ``data/sound/missing.wav''\n"),
            std::string::npos);

  // step.wav is still on disk, so the failed load also shows that reset ends the reading of loose
  // files. The handle in s keeps its three samples.
  l_.reset();
  EXPECT_FALSE(l_.load_sample("data/sound/step.wav"));  // no archives and an empty cache
  EXPECT_EQ(s->data.size(), 3u);
  tracer::close();
}

}  // namespace
