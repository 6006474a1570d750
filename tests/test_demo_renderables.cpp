#include <GL/glew.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <lua.hpp>
#include <string>
#include <utility>
#include <vector>

#include "aurex_mixer.h"
#include "game.h"
#include "game_rn.h"
#include "log_capture.h"
#include "lui/font.h"
#include "lui/ui_table.h"
#include "particle.h"
#include "renderable.h"
#include "renderable_sound.h"
#include "script_api.h"
#include "util/gl_window.h"
#include "util/loader.h"
#include "util/rstate.h"

namespace {

// The demo's props as the build packed them, built from their script and
// drawn at a sprite at the origin under the explore camera's view.
class DemoRenderables : public GlWindow {
 protected:
  void SetUp() override {
    GlWindow::SetUp();
    if (HasFatalFailure()) return;
    if (!game::RN) game::init_RN();
    log_capture capture;
    ASSERT_EQ(loader_.add_glob(std::string(MARROWVALE_SHARE_DIR) + "/data.glob"), 0);
    old_loader_ = loader_instance;
    loader_instance = &loader_;
    L = luaL_newstate();
    luaL_openlibs(L);
    lui::register_functions(L, "ui");
    game::register_script_api(L);
    game::include(L, "font_simple");
    check("ui.register_font('simple', font_simple)");
    game::include(L, "demo_renderables");
    log_ = capture.text();

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45, 1, 0.5, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    rs.set_target({{0, 0, -1}}, 6);
    rs.apply();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    // Daylight from high in the south-east, as the world's lit passes have it.
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    const GLfloat sun[4] = {0.3f, 0.6f, -1, 0}, white[4] = {0.8f, 0.8f, 0.8f, 1}, ambient[4] = {0.4f, 0.4f, 0.4f, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, sun);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // As the game draws: a fragment with no alpha is dropped.
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0);
  }
  void TearDown() override {
    lui::clear_fonts();
    if (L) lua_close(L);
    loader_instance = old_loader_;
    GlWindow::TearDown();
  }
  void check(const char* chunk) {
    if (luaL_dostring(L, chunk) != LUA_OK) ADD_FAILURE() << game::pop_error_text(L);
  }
  ref<renderable> build(const std::string& call) {
    return build_from("return demo_renderables." + call);
  }
  // A renderable from a chunk that returns its table.
  ref<renderable> build_from(const std::string& chunk) {
    log_capture capture;
    EXPECT_EQ(luaL_dostring(L, chunk.c_str()), LUA_OK) << chunk;
    ref<renderable> r = generate_renderable(L);
    lua_pop(L, 1);
    const std::string log = capture.text();
    EXPECT_EQ(log, "") << chunk;
    return r;
  }
  void draw(renderable& r, int pass = 1) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    rs.pass = pass;
    if (pass == 3) glDepthMask(GL_FALSE);
    r.render(&body, &rs);
    glDepthMask(GL_TRUE);
  }
  // Draws both lit passes, as the world does, onto one cleared frame.
  void draw_scene(renderable& r) {
    draw(r, 1);
    rs.pass = 3;
    glDepthMask(GL_FALSE);
    r.render(&body, &rs);
    glDepthMask(GL_TRUE);
  }
  template <typename Test>
  int count_pixels(Test test) {
    int n = 0;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) n += test(pixel(x, y));
    return n;
  }
  std::vector<std::array<int, 4>> frame() {
    std::vector<std::array<int, 4>> pixels;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) pixels.push_back(pixel(x, y));
    return pixels;
  }
  static int differing(const std::vector<std::array<int, 4>>& a, const std::vector<std::array<int, 4>>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
  }
  // The pixels that are not the black background.
  static int lit_pixels() {
    int count = 0;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        const auto p = pixel(x, y);
        if (p[0] + p[1] + p[2] > 0) ++count;
      }
    return count;
  }

  // Where a point of the drawn world lands in the window, as the last draw's
  // matrices put it.
  static std::pair<int, int> window_point(double x, double y, double z) {
    GLdouble model[16], projection[16], wx, wy, wz;
    GLint view[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, view);
    gluProject(x, y, z, model, projection, view, &wx, &wy, &wz);
    return {static_cast<int>(wx), static_cast<int>(wy)};
  }
  // How many of the part's pixels a walk over drawn pixels (side by side,
  // never across the black background) from the seed does not reach; `all`
  // counts the part's pixels.
  template <typename Part>
  int cut_off(std::pair<int, int> seed, Part is_part, int& all) {
    const std::vector<std::array<int, 4>> pixels = frame();
    auto drawn = [&](int i) { return pixels[i][0] + pixels[i][1] + pixels[i][2] > 0; };
    std::vector<char> seen(pixels.size(), 0);
    std::vector<int> todo;
    const int start = seed.first + seed.second * size;
    if (seed.first >= 0 && seed.second >= 0 && seed.first < size && seed.second < size && drawn(start)) {
      seen[start] = 1;
      todo.push_back(start);
    }
    while (!todo.empty()) {
      const int at = todo.back();
      todo.pop_back();
      const int x = at % size, y = at / size;
      for (const auto& d : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        const int nx = x + d.first, ny = y + d.second, next = nx + ny * size;
        if (nx < 0 || ny < 0 || nx >= size || ny >= size || seen[next] || !drawn(next)) continue;
        seen[next] = 1;
        todo.push_back(next);
      }
    }
    int missed = 0;
    all = 0;
    for (size_t i = 0; i < pixels.size(); ++i)
      if (is_part(pixels[i])) {
        ++all;
        missed += !seen[i];
      }
    return missed;
  }
  // The explore camera's view (a sixth of a turn from straight above, 8 units
  // away), narrowed to a close-up of the point.
  void explore_view(double x, double y, double z, double field) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(field, 1, 0.5, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    rs.set_target({{x, y, z}}, 8);
    rs.set_pitch(std::acos(-1.0) / 6);
    rs.apply();
  }

  loader loader_;
  loader* old_loader_ = nullptr;
  lua_State* L = nullptr;
  std::string log_;
  rstate rs;
  particle body;
};

TEST_F(DemoRenderables, TheHouseShowsBrickWallsAndLitWindowsToTheSouth) {
  EXPECT_EQ(("\n" + log_).find("\n*"), std::string::npos) << log_;
  ref<renderable> house = build("house()");
  ASSERT_TRUE(house);
  draw(*house);
  int brick = 0, slate = 0, window = 0;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const auto p = pixel(x, y);
      if (p[0] > p[2] + 40 && p[0] > p[1] + 20) ++brick;
      if (p[2] > p[0] + 10) ++slate;
      if (p[0] > 200 && p[1] > 180) ++window;
    }
  EXPECT_GT(brick, 100);
  EXPECT_GT(slate, 400);
  EXPECT_GT(window, 6);
  EXPECT_NEAR(get_renderable_radius(*house), std::sqrt(1.7 * 1.7 + 1.4 * 1.4 + 2.6 * 2.6), 1e-9);
}

TEST_F(DemoRenderables, TheLanternFlickersBetweenItsFrames) {
  ref<renderable> lantern = build("lantern()");
  ASSERT_TRUE(lantern);
  draw(*lantern);
  const int first = lit_pixels();
  std::vector<std::array<int, 4>> before;
  for (int y = 0; y < size; ++y) before.push_back(pixel(size / 2, y));
  int changed = 0;
  for (int i = 0; i < 10 && changed == 0; ++i) {  // a second, in which both frames show
    lantern->update(&body, 0.1);
    draw(*lantern);
    for (int y = 0; y < size; ++y)
      if (pixel(size / 2, y) != before[y]) ++changed;
  }
  EXPECT_GT(first, 20);
  EXPECT_GT(changed, 0);
}

// The lamp's pictures turn to face the camera: from the explore camera the
// lamp must still sit on what carries it, in every frame of its flicker.
TEST_F(DemoRenderables, LampsSitOnThePostAndTheTableThatCarryThem) {
  const auto glow = [](const std::array<int, 4>& p) { return p[0] > 180 && p[1] > 110 && p[0] > p[2] + 60; };
  struct carrier {
    const char* call;
    double look_z;                  // the close-up's centre, above the carrier's top
    double seed_x, seed_y, seed_z;  // a point on the carrier
  } carriers[] = {
      {"lantern()", -2.2, 0, 0.06, -1.7},
      {"table()", -0.85, -0.35, -0.25, -0.75},
  };
  for (const carrier& c : carriers) {
    ref<renderable> r = build(c.call);
    ASSERT_TRUE(r) << c.call;
    for (int step = 0; step < 40; ++step) {
      explore_view(0, 0, c.look_z, 9);
      draw(*r);
      int lamp = 0;
      EXPECT_EQ(cut_off(window_point(c.seed_x, c.seed_y, c.seed_z), glow, lamp), 0)
          << c.call << ": the lamp floats clear at " << step * 0.15 << " s";
      EXPECT_GT(lamp, 8) << c.call;
      r->update(&body, 0.15);
    }
  }
}

TEST_F(DemoRenderables, TheTableCarriesTheLetter) {
  ref<renderable> table = build("table()");
  ASSERT_TRUE(table);
  explore_view(0, 0, -0.75, 12);
  draw(*table);
  const int letter = count_pixels([](const std::array<int, 4>& p) { return p[0] > 200 && p[1] > 190 && p[2] > 170; });
  const int wood = count_pixels([](const std::array<int, 4>& p) { return p[0] > p[2] + 30 && p[0] < 160; });
  EXPECT_GT(letter, 40);
  EXPECT_GT(wood, 200);
}

TEST_F(DemoRenderables, TheSignShowsItsText) {
  ref<renderable> blank = build("sign('')");
  ref<renderable> sign = build("sign('Marrowvale')");
  draw(*blank);
  std::vector<std::array<int, 4>> board;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) board.push_back(pixel(x, y));
  draw(*sign);
  int differing = 0;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      if (pixel(x, y) != board[y * size + x]) ++differing;
  EXPECT_GT(differing, 15);
}

TEST_F(DemoRenderables, TheCampfireBurnsAndSmokes) {
  ref<renderable> fire = build("campfire()");
  ASSERT_TRUE(fire);
  for (int i = 0; i < 90; ++i) fire->update(&body, 1.0 / 30);
  draw_scene(*fire);
  const int flames = count_pixels([](const std::array<int, 4>& p) { return p[0] > 120 && p[0] > p[2] + 60; });
  const int smoke = count_pixels([](const std::array<int, 4>& p) {
    return p[0] > 15 && std::abs(p[0] - p[1]) < 12 && std::abs(p[1] - p[2]) < 12;
  });
  EXPECT_GT(flames, 15);
  EXPECT_GT(smoke, 15);
}

// A click on the lamp or the flames reaches the prop: the pick pass covers
// every pixel of them, while what takes the click shows nothing itself.
TEST_F(DemoRenderables, TheLanternAndTheCampfireTakeAClickWhereverTheyShow) {
  const auto glow = [](const std::array<int, 4>& p) { return p[0] > 120 && p[0] > p[2] + 60; };
  struct prop {
    const char* call;
    double look_z;
  } props[] = {{"lantern()", -1.5}, {"campfire()", -0.5}};
  for (const prop& c : props) {
    // The same prop but for its last part, which takes the click.
    ref<renderable> whole = build(c.call);
    ref<renderable> shown = build_from(std::string("local r = demo_renderables.") + c.call +
                                       " table.remove(r.renderables) return r");
    ASSERT_TRUE(whole && shown) << c.call;
    for (int i = 0; i < 60; ++i) {
      whole->update(&body, 1.0 / 30);
      shown->update(&body, 1.0 / 30);
    }
    explore_view(0, 0, c.look_z, 30);
    draw_scene(*shown);
    const std::vector<std::array<int, 4>> without = frame();
    draw_scene(*whole);
    const std::vector<std::array<int, 4>> with = frame();
    EXPECT_EQ(differing(without, with), 0) << c.call << ": what takes the click shows";
    rs.pick_name = 0x010203;
    rs.select_flag = false;
    draw(*whole, 12);
    int glowing = 0, missed = 0;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        if (!glow(with[y * size + x])) continue;
        ++glowing;
        const auto p = pixel(x, y);
        missed += p[0] != 3 || p[1] != 2 || p[2] != 1;
      }
    EXPECT_GT(glowing, 8) << c.call;
    EXPECT_EQ(missed, 0) << c.call << ": of " << glowing << " glowing pixels";
  }
}

TEST_F(DemoRenderables, TheRopeBridgeHangsItsPlanksBetweenItsPosts) {
  ref<renderable> bridge = build("rope_bridge(4)");
  ASSERT_TRUE(bridge);
  body.p = {{-2, 0, 0}};
  draw(*bridge);
  const int wood = count_pixels([](const std::array<int, 4>& p) { return p[0] > p[2] + 20 && p[1] > p[2]; });
  EXPECT_GT(wood, 150);
}

// Seen from the side, the deck of planks alone sags between its posts down to
// the height it keeps over what it spans, and never below it: over a brook
// whose water lies above the ground, no plank dips under the water.
TEST_F(DemoRenderables, TheRopeBridgesDeckSagsDownToItsClearanceAndNoLower) {
  const double span = 3;
  for (const char* clear : {"nil", "0.6"}) {
    const double keeps = std::string(clear) == "nil" ? 0.1 : 0.6;
    ref<renderable> deck = build_from(std::string("local r = demo_renderables.rope_bridge(3, ") + clear +
                                      ") r.base.renderables = {r.base.renderables[1]} return r");
    ASSERT_TRUE(deck) << clear;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-0.25, 3.25, -0.5, 3, 1, 20);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0, 10, 0, 0, 0, 0, 0, 0, -1);  // from the south: x to the right, up the world up the screen
    draw(*deck);
    const int line = window_point(span / 2, 0, -keeps).second;
    // The lowest plank pixel in each column, or `size` where none is.
    const auto lowest = [](int x) {
      for (int y = 0; y < size; ++y) {
        const auto p = pixel(x, y);
        if (p[0] + p[1] + p[2] > 0) return y;
      }
      return static_cast<int>(size);
    };
    const int first = window_point(0.1 * span, 0, 0).first, last = window_point(0.9 * span, 0, 0).first;
    int deepest = size;
    for (int x = first; x <= last; ++x) {
      EXPECT_LT(lowest(x), size) << clear << ": no plank at column " << x;
      EXPECT_GE(lowest(x), line - 1) << clear << ": a plank under the clearance at column " << x;
      deepest = std::min(deepest, lowest(x));
    }
    EXPECT_LE(deepest, line + 1) << clear << ": the deck keeps clear of what it spans by more than it says";
    EXPECT_GE(lowest(first), deepest + 3) << clear << ": the deck does not sag";
  }
}

// The sails stand until the story sets them going; the vane tips either way.
TEST_F(DemoRenderables, TheWindmillsSailsTurnOnlyWhenSetGoing) {
  for (const auto& [call, turning] : {std::pair{"windmill(true)", true}, {"windmill()", false}}) {
    ref<renderable> mill = build(call);
    ASSERT_TRUE(mill);
    glLoadIdentity();
    rs.set_target({{0, 0, -2.5}}, 9);
    rs.apply();
    draw(*mill);
    const auto before = frame();
    EXPECT_GT(lit_pixels(), 120) << call;
    mill->update(&body, 0.5);
    draw(*mill);
    const int moved = differing(before, frame());
    if (turning)
      EXPECT_GT(moved, 40) << call;
    else
      EXPECT_LT(moved, 10) << call;
    // Culled by its bounds: gone only once its tower is out of view.
    EXPECT_GT(get_renderable_radius(*mill), 3.6) << call;
  }
}

// Seen as the player sees it from the road, the north gate's planks fill
// its opening while it is shut; as it swings open they give way to the road
// beyond, and open, the road shows where they stood. (`middle` counts the
// planks in the middle third across.)
TEST_F(DemoRenderables, TheNorthGateSwingsOpenOntoTheRoadBeyond) {
  const auto plank = [](const std::array<int, 4>& p) { return p[0] > 40 && p[0] > p[1] + 8 && p[0] > p[2] + 25; };
  const auto stone = [](const std::array<int, 4>& p) {
    return p[0] > 30 && std::abs(p[0] - p[1]) < 15 && std::abs(p[1] - p[2]) < 15;
  };
  struct seen {
    int planks, stones, all, middle;
  };
  const auto look = [&](double open) {
    ref<renderable> gate = build("north_gate(6, " + std::to_string(open) + ")");
    EXPECT_TRUE(gate);
    explore_view(0, 0, -1.6, 40);
    if (gate) draw(*gate);
    // The opening between the posts, below the lintel.
    const auto [x0, y0] = window_point(-2.6, 0, -0.1);
    const auto [x1, y1] = window_point(2.6, 0, -3.1);
    seen s{0, 0, 0, 0};
    const int third = (x1 - x0) / 3;
    for (int y = std::max(0, std::min(y0, y1)); y < std::min(size, std::max(y0, y1)); ++y)
      for (int x = std::max(0, x0); x < std::min(size, x1); ++x) {
        const auto p = pixel(x, y);
        s.planks += plank(p);
        s.middle += plank(p) && x >= x0 + third && x < x1 - third;
        s.stones += stone(p);
        ++s.all;
      }
    return s;
  };
  const seen shut = look(0), half = look(0.5), open = look(1);
  ASSERT_GT(shut.all, 400);
  EXPECT_GT(shut.planks, shut.all * 8 / 10) << shut.planks << " of " << shut.all;
  EXPECT_LT(half.planks, shut.planks * 9 / 10) << half.planks << " half open, " << shut.planks << " shut";
  EXPECT_GT(half.planks, open.planks) << half.planks << " half open, " << open.planks << " open";
  EXPECT_LT(open.planks, open.all / 10) << open.planks << " of " << open.all;
  EXPECT_GT(open.stones, open.all / 2) << open.stones << " of " << open.all;
  // Hung on their posts, the leaves leave the middle of the way first, and
  // open they stand back beside the posts.
  EXPECT_LT(half.middle, shut.middle / 4) << half.middle << " half open, " << shut.middle << " shut";
  EXPECT_EQ(open.middle, 0);
  EXPECT_GT(open.planks, open.all / 40) << open.planks << " of " << open.all;
}

// Seen from the west, close up on the tower's top: the weather vane stays
// joined to the tower as it tips.
TEST_F(DemoRenderables, TheWindmillsVaneStandsOnTheTower) {
  ref<renderable> mill = build("windmill()");
  ASSERT_TRUE(mill);
  const auto vane = [](const std::array<int, 4>& p) { return p[0] > 30 && p[0] > 2 * p[1]; };
  for (int step = 0; step < 40; ++step) {  // a whole swing and more
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-0.8, 0.8, -0.8, 0.8, 0.1, 50);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(-10, -0.5, -3.6, 0, -0.5, -3.6, 0, 0, -1);
    draw(*mill);
    int fin = 0;
    EXPECT_EQ(cut_off(window_point(-0.6, 0, -3.2), vane, fin), 0) << "the vane floats clear at " << step * 0.25 << " s";
    EXPECT_GT(fin, 100);
    mill->update(&body, 0.25);
  }
}

TEST_F(DemoRenderables, TheGrassSwaysOnItsOwn) {
  ref<renderable> grass = build("grass(3)");
  ASSERT_TRUE(grass);
  draw(*grass);
  const auto before = frame();
  EXPECT_GT(count_pixels([](const std::array<int, 4>& p) { return p[1] > p[0] + 20 && p[1] > p[2] + 20; }), 100);
  for (int i = 0; i < 30; ++i) grass->update(&body, 0.05);  // the breeze alone moves it
  draw(*grass);
  EXPECT_GT(differing(before, frame()), 10);
}

TEST_F(DemoRenderables, RipplesMarkTheWaterBehindAMovingSprite) {
  game::seed_RN(1);  // the ripples' own stream is seeded from it
  ref<renderable> ripples = build("ripples(0)");
  ref<renderable> splash = build("splash()");
  ASSERT_TRUE(ripples);
  ASSERT_TRUE(splash);
  body.v = {{3, 0, 0}};
  for (int i = 0; i < 10; ++i) {
    body.prev_p = body.p;
    body.p[0] += 0.1;
    ripples->update(&body, 1.0 / 30);
  }
  glEnable(GL_STENCIL_TEST);
  glStencilFunc(GL_ALWAYS, 1, 1);
  glClearStencil(1);
  glEnable(GL_ALPHA_TEST);
  draw(*ripples, 1);
  int marked = 0;
  std::vector<unsigned char> stencil(size * size);
  glReadPixels(0, 0, size, size, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, stencil.data());
  for (unsigned char v : stencil) marked += v == 0;
  EXPECT_GT(marked, 12);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_STENCIL_TEST);
  glClearStencil(0);
  splash->update(&body, 0.1);
  body.p = {{0, 0, 0}};
  draw(*splash, 3);
  EXPECT_GT(count_pixels([](const std::array<int, 4>& p) { return p[2] > p[0] + 30; }), 4);
}

TEST_F(DemoRenderables, TheBrookFlowsAndBabbles) {
  aurex_mixer mixer;
  mixer.init(4);
  aurex_mixer* old = mixer_instance;
  mixer_instance = &mixer;
  ref<renderable> brook = build("brook()");
  ASSERT_TRUE(brook);
  brook->update(&body, 0.1);
  draw(*brook, 3);
  const auto before = frame();
  EXPECT_GT(count_pixels([](const std::array<int, 4>& p) { return p[2] > p[0] + 30; }), 200);
  for (int i = 0; i < 20; ++i) brook->update(&body, 0.1);
  draw(*brook, 3);
  EXPECT_GT(differing(before, frame()), 20);
  // Its generated sample: two seconds of sound that is not silence.
  EXPECT_EQ(mixer.count_ready_voices(), 1);
  ref<sample> babble = loader_.load_sample("data/demo/brook.wav");
  ASSERT_TRUE(babble);
  EXPECT_GT(babble->data.size(), 40000u);
  int loud = 0;
  for (int16_t v : babble->data) loud += std::abs(v) > 2000;
  EXPECT_GT(loud, 1000);
  mixer_instance = old;
}

}  // namespace
