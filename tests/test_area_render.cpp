// What the area draws in each render pass, under Xvfb: which sprites, with
// which pick names, and the shadow state around them.
#include <SDL.h>
#include <gtest/gtest.h>

#include "area.h"
#include "log_capture.h"
#include "scene_window.h"
#include "sprite_probes.h"
#include "util/shadowmap.h"
#include "world.h"

namespace {

class AreaRender : public SceneWindow {
 protected:
  void SetUp() override {
    SceneWindow::SetUp();
    saved_shadows_ = shadows_enabled_flag;
    shadows_enabled_flag = false;
    a_.init(nullptr, "bay", {{49, 49}});
    // A view that holds every point.
    for (auto& plane : rs_.planes) plane[3] = 1;
  }
  void TearDown() override {
    for (const ref<sprite>& s : a_.sprites) s->parent = nullptr;
    shadows_enabled_flag = saved_shadows_;
    SceneWindow::TearDown();
  }
  // A sprite whose renderable logs "<name> render <pick name>".
  ref<sprite> add(const std::string& name, int layer, int pickable) {
    ref<sprite> s = sprite::create(&a_, name, {{0, 0, 0}});
    s->set_renderable(ref<renderable>(new probe_renderable(calls_, name)));
    s->set_layer(layer);
    s->set_pick(pickable);
    a_.add_sprite(s);
    return s;
  }
  std::vector<std::string> drawn(int pass) {
    calls_.calls.clear();
    rs_.pass = pass;
    a_.render(&rs_, pass);
    return calls_.calls;
  }

  area a_;
  rstate rs_;
  probe_calls calls_;
  bool saved_shadows_ = true;
};

using list = std::vector<std::string>;

TEST_F(AreaRender, EachPassDrawsItsLayers) {
  add("ground", 0, 1);
  add("late", 1, 1);
  add("shy", 0, 0);
  add("gone", 0, 1);
  a_.del_sprite(a_.find_sprite("gone"));
  struct pass_case {
    int pass;
    list drawn;
  } cases[] = {
      {1, {"ground render 400", "shy render 402"}},
      {3, {"ground render 400", "late render 401", "shy render 402"}},
      {8, {"late render 401"}},
      {10, {"ground render 400", "shy render 402"}},
      {12, {"ground render 400"}},
      {0, {}},
      {2, {}},
      {5, {}},
  };
  for (const pass_case& c : cases) EXPECT_EQ(drawn(c.pass), c.drawn) << c.pass;
}

TEST_F(AreaRender, SpotlightDrawsOnlyItsSpritesInTheStencilAndPickPasses) {
  add("first", 0, 1);
  add("second", 0, 1);
  add("third", 1, 0);
  a_.set_spotlight_sprites({"first", "third"});
  EXPECT_EQ(drawn(12), (list{"first render 400", "third render 402"}));
  // Every sprite's name is loaded, drawn or not.
  a_.set_spotlight_sprites({"first"});
  EXPECT_EQ(drawn(12), (list{"first render 400"}));
  EXPECT_EQ(rs_.pick_name, 402);
  EXPECT_EQ(drawn(1), (list{"first render 400"}));
  EXPECT_EQ(drawn(3), (list{"first render 400", "second render 401", "third render 402"}));
  a_.set_spotlight_sprites({});
  EXPECT_EQ(drawn(12), (list{"first render 400", "second render 401"}));
}

// The pick pass in GL selection mode, in one window and context kept until
// the process ends: Mesa's software driver does not free the state of
// selection mode when a context that used it is destroyed.
class AreaPick : public GlTest {
 protected:
  void SetUp() override {
    static SDL_Window* window = nullptr;
    static SDL_GLContext context = nullptr;
    GlTest::SetUp();
    if (HasFatalFailure()) return;
    if (!window) {
      window = SDL_CreateWindow("pick", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
      ASSERT_NE(window, nullptr) << SDL_GetError();
      context = SDL_GL_CreateContext(window);
      ASSERT_NE(context, nullptr) << SDL_GetError();
      ASSERT_GT(keep_gl_driver_loaded(), 0) << "no DRI driver behind the context";
    }
    ASSERT_EQ(SDL_GL_MakeCurrent(window, context), 0) << SDL_GetError();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    a_.init(nullptr, "bay", {{49, 49}});
    for (auto& plane : rs_.planes) plane[3] = 1;
  }
  void TearDown() override {
    for (const ref<sprite>& s : a_.sprites) s->parent = nullptr;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
  area a_;
  rstate rs_;
};

TEST_F(AreaPick, PickNamesReachTheSelectionBuffer) {
  // Each sprite draws a point in the view, so every sprite drawn is a hit.
  class point_renderable : public renderable {
   public:
    void render(particle*, rstate*) override {
      glBegin(GL_POINTS);
      glVertex3d(0, 0, 0);
      glEnd();
    }
  };
  for (const char* name : {"a", "b", "c"}) {
    ref<sprite> s = sprite::create(&a_, name, {{0, 0, 0}});
    s->set_renderable(ref<renderable>(new point_renderable));
    s->set_pick(name[0] != 'b');
    a_.add_sprite(s);
  }
  GLuint buffer[64] = {};
  glSelectBuffer(64, buffer);
  glRenderMode(GL_SELECT);
  glInitNames();
  glPushName(0);
  a_.render(&rs_, 12);
  const GLint hits = glRenderMode(GL_RENDER);
  ASSERT_EQ(hits, 2);
  // Each hit record: name count, depth min and max, the names.
  EXPECT_EQ(buffer[0], 1u);
  EXPECT_EQ(buffer[3], 400u);
  EXPECT_EQ(buffer[7], 402u);
}

TEST_F(AreaRender, SpritesDrawWithoutTheShadowTextureAndGiveItBack) {
  shadows_enabled_flag = true;
  world w;
  w.shadowmap = ref<shadowmap>(new shadowmap);
  w.shadowmap->init(256, 256);
  cur_world = &w;
  auto* r = new probe_renderable(calls_, "s");
  ref<sprite> s = sprite::create(&a_, "s", {{0, 0, 0}});
  s->set_renderable(ref<renderable>(r));
  s->set_pick(1);
  a_.add_sprite(s);
  for (int pass : {1, 3, 10, 12}) {
    rs_.enable_second_unit();
    drawn(pass);
    EXPECT_EQ(r->drawn_with_second_unit, pass == 12) << pass;
    EXPECT_TRUE(rs_.second_unit_enabled()) << pass;
  }
  rs_.disable_second_unit();
  cur_world = nullptr;
}

}  // namespace
