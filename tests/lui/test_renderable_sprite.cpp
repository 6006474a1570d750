// The sprite UI renderable: a world renderable fitted into its element
// under six views, drawn with the explore mode's render state.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>

#include "area.h"
#include "log_capture.h"
#include "lui/renderable_sprite.h"
#include "mono_font.h"
#include "play_explore.h"
#include "renderable.h"
#include "sprite.h"
#include "ui_gl.h"
#include "world.h"

namespace {

class UiSpriteLook : public UiGl {
 protected:
  void SetUp() override {
    UiGl::SetUp();
    saved_explore_ = explore_mode;
    explore_mode = &explore_;
  }
  void TearDown() override {
    explore_mode = saved_explore_;
    UiGl::TearDown();
  }

  // The drawn vertices, in UI units.
  template <typename Draw>
  static std::vector<vertex> drawn(Draw draw) {
    std::vector<vertex> all;
    for (const auto& polygon : feedback(draw, 1 << 15)) all.insert(all.end(), polygon.begin(), polygon.end());
    return all;
  }
  // The look of a cube with the centre and half extents given, in green and unlit.
  static std::string cube(const vecco<double, 3>& c, const vecco<double, 3>& h) {
    char text[400];
    snprintf(text, sizeof text,
             "{type = 'cube', center_x = %g, center_y = %g, center_z = %g, radius_x = %g, radius_y = %g, "
             "radius_z = %g, color_r = 0, color_g = 1, color_b = 0, color_a = 1, disable_lighting_flag = true}",
             c[0], c[1], c[2], h[0], h[1], h[2]);
    return text;
  }
  ref<lui::renderable> raw_look(const std::string& model, int view, lui::element* owner) {
    return make("{type = 'sprite', raw_flag = true, view_type = " + std::to_string(view) +
                    ".9, raw_renderable = " + model + "}",
                owner);
  }

  // The current world for one test, with the areas it opens by name.
  struct scoped_world : world {
    scoped_world() { cur_world = this; }
    ~scoped_world() override { cur_world = nullptr; }
    ref<area> open(const std::string& name) {
      ref<area> a(new area);
      a->name = name;
      areas.push_back(a);
      return a;
    }
  };

  play_explore explore_;
  play* saved_explore_ = nullptr;
};

// Each view puts the world directions of its table along the screen's
// right, down and toward the viewer, centres the model's box in the element
// and fits the view's largest extent into the element's smaller side. The
// model is a box with a small marker box inside it near one corner, so that
// a mirrored view shows: every corner lands where the table says (in the
// window's depth too), and nothing lands elsewhere.
TEST_F(UiSpriteLook, ViewsTurnAndFitTheModel) {
  const double r = std::sqrt(0.5);
  const vecco<double, 3> center{{1, 2, 3}}, half{{1, 0.5, 0.25}};
  const vecco<double, 3> marker{{1.7, 2.3, 3.1}}, marker_half{{0.1, 0.1, 0.05}};
  const double length = std::sqrt(2 * 2 + 1 * 1 + 0.5 * 0.5);
  struct {
    int view;
    double right[3], down[3], toward[3], k;
  } views[] = {
      {0, {0, -1, 0}, {0, 0, 1}, {1, 0, 0}, 1}, {1, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, 2},
      {2, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}, 2}, {3, {r, -r, 0}, {0.5, 0.5, r}, {0.5, 0.5, -r}, length},
      {4, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}, 2}, {5, {r, r, 0}, {-0.5, 0.5, -r}, {0.5, -0.5, -r}, length},
      {7, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1},  // no turn and no fit: the element's scale alone
  };
  owner_at owner(8, 8, 40, 20);  // centre (28, 18), smaller side 20
  const std::string model =
      "{type = 'union', renderables = {" + cube(center, half) + ", " + cube(marker, marker_half) + "}}";
  for (const auto& c : views) {
    ref<lui::renderable> look = raw_look(model, c.view, &owner);
    EXPECT_EQ(static_cast<lui::renderable_sprite*>(look.get())->view_type, c.view);
    // Screen x, y and window depth of a world point: the element's scale
    // is (20, 20, 0.1) about (28, 18, 0.5), seen through an orthographic
    // depth range of -1 to 1.
    auto place = [&](const double p[3]) {
      double d[3] = {p[0] - center[0], p[1] - center[1], p[2] - center[2]};
      auto along = [&](const double* axis) { return (axis[0] * d[0] + axis[1] * d[1] + axis[2] * d[2]) / c.k; };
      return std::array<double, 3>{28 + 20 * along(c.right), 18 + 20 * along(c.down),
                                   (1 - (0.5 + 0.1 * along(c.toward))) / 2};
    };
    std::vector<std::array<double, 3>> corners;
    for (const auto& box : {std::make_pair(center, half), std::make_pair(marker, marker_half)})
      for (int n = 0; n < 8; ++n) {
        const double p[3] = {box.first[0] + (n & 1 ? 1 : -1) * box.second[0],
                             box.first[1] + (n & 2 ? 1 : -1) * box.second[1],
                             box.first[2] + (n & 4 ? 1 : -1) * box.second[2]};
        corners.push_back(place(p));
      }
    std::vector<bool> seen(corners.size());
    const std::vector<vertex> vertices = drawn([&] { look->render(); });
    ASSERT_EQ(vertices.size(), 72u) << c.view;
    for (const vertex& v : vertices) {
      bool found = false;
      for (size_t n = 0; n < corners.size(); ++n)
        if (std::abs(v.x - corners[n][0]) < 1e-3 && std::abs(v.y - corners[n][1]) < 1e-3 &&
            std::abs(v.depth - corners[n][2]) < 1e-4)
          found = seen[n] = true;
      EXPECT_TRUE(found) << "view " << c.view << " drew (" << v.x << ", " << v.y << ", " << v.depth << ")";
    }
    for (size_t n = 0; n < corners.size(); ++n) EXPECT_TRUE(seen[n]) << "view " << c.view << " corner " << n;
  }
}

// A model without extent in the view is drawn at the element's scale, not
// divided by zero.
TEST_F(UiSpriteLook, AModelWithoutExtentIsNotScaledAway) {
  owner_at owner(8, 8, 40, 20);
  ref<lui::renderable> flat = raw_look(cube({{0, 0, 0}}, {{0.5, 0, 0}}), 0, &owner);  // no y or z extent
  const std::vector<vertex> vertices = drawn([&] { flat->render(); });
  ASSERT_FALSE(vertices.empty());
  for (const vertex& v : vertices) {
    EXPECT_NEAR(v.x, 28, 1e-3);
    EXPECT_NEAR(v.y, 18, 1e-3);
  }
}

// The model draws in the pass the explore mode's render state holds: the
// pick pass gives the flat colour of the pick name. Depth testing, lighting
// and the second texture unit are off afterwards, the matrix restored.
TEST_F(UiSpriteLook, DrawsInTheExploreModesPass) {
  owner_at owner(8, 8, 40, 20);
  ref<lui::renderable> look = raw_look(cube({{1, 2, 3}}, {{1, 0.5, 0.25}}), 2, &owner);
  glClear(GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glOrtho(0, size, size, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  explore_.render_state.pass = 8;
  look->render();
  EXPECT_TRUE(near(ui_pixel(28, 18), {0, 255, 0, 255})) << ui_pixel(28, 18)[0];
  EXPECT_TRUE(near(ui_pixel(28, 10), {255, 255, 255, 255}));  // above the box: 20 x 10 around the centre
  EXPECT_TRUE(near(ui_pixel(15, 18), {255, 255, 255, 255}));
  explore_.render_state.pass = 12;
  explore_.render_state.pick_name = 0x2040c0;
  glEnable(GL_LIGHTING);
  glClear(GL_DEPTH_BUFFER_BIT);
  look->render();
  EXPECT_TRUE(near(ui_pixel(28, 18), {0xc0, 0x40, 0x20, 255}));
  EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_FALSE);
  EXPECT_EQ(glIsEnabled(GL_LIGHTING), GL_FALSE);
  GLint depth = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
  EXPECT_EQ(depth, 1);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
}

// A model between two texts in one frame binds its own texture and turns
// texturing and blending off: the model draws without the UI's state, and
// the text after it binds its atlas again. The atlas is clear on its right
// half, which the texts must show through.
TEST_F(UiSpriteLook, TextAfterAModelIsDrawnWithItsOwnState) {
  std::vector<unsigned char> halves;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      halves.insert(halves.end(), {255, 255, 255, static_cast<unsigned char>(x < 4 ? 255 : 0)});
  ui->write("halves.png", rgba_png(8, 8, halves));
  std::vector<unsigned char> blue;
  for (int i = 0; i < 4; ++i) blue.insert(blue.end(), {0, 0, 255, 255});
  ui->write("model.png", rgba_png(2, 2, blue));
  ui->run("ui.register_font('halves', " + mono_font_definition("halves.png") + ")");
  ui->run("text = {type = 'text', font = 'halves', text = 'o', color = 'ff0000ff', scale_x = 16, scale_y = 16}");
  row_of_looks(R"({text, {type = 'sprite', raw_flag = true, view_type = 2,
                          raw_renderable = {type = 'cube', disable_lighting_flag = true, texture = 'model.png'}}, text})",
               16, 24);
  explore_.render_state.pass = 8;
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  ui->ctx->render();
  const std::array<int, 4> red{255, 0, 0, 255}, black{0, 0, 0, 255};
  for (int x : {0, 48}) {
    EXPECT_TRUE(near(ui_pixel(x + 3, 8), red)) << "the text at " << x;
    EXPECT_TRUE(near(ui_pixel(x + 12, 8), black)) << "the text's clear half at " << x;
  }
  EXPECT_TRUE(near(ui_pixel(32, 8), {0, 0, 255, 255}));  // the model in its texture
}

// A world sprite's look: the renderable the sprite holds at each render,
// and the sprite kept alive with the look after its area is gone.
TEST_F(UiSpriteLook, ShowsTheSpritesCurrentRenderable) {
  scoped_world w;
  ref<area> vale = w.open("vale");
  ref<sprite> guide = sprite::create(vale.get(), "guide", {{0, 0, 0}});
  vale->add_sprite(guide);
  auto world_renderable = [&](const std::string& definition) {
    ui->run("model = " + definition);
    lua_getglobal(ui->L, "model");
    ref<::renderable> made = ::generate_renderable(ui->L);
    lua_pop(ui->L, 1);
    return made;
  };
  owner_at owner(8, 8, 40, 40);
  ref<lui::renderable> look =
      make("{type = 'sprite', area_name = 'vale', sprite_name = 'guide', view_type = 7}", &owner);
  EXPECT_TRUE(drawn([&] { look->render(); }).empty());  // the sprite has no renderable yet
  guide->set_renderable(world_renderable(cube({{0, 0, 0}}, {{0.25, 0.25, 0.25}})));
  std::vector<vertex> small = drawn([&] { look->render(); });
  ASSERT_FALSE(small.empty());
  for (const vertex& v : small) EXPECT_NEAR(std::abs(v.x - 28), 10, 1e-3);
  guide->set_renderable(world_renderable(cube({{0, 0, 0}}, {{0.5, 0.5, 0.5}})));
  for (const vertex& v : drawn([&] { look->render(); })) EXPECT_NEAR(std::abs(v.x - 28), 20, 1e-3);

  guide->close();  // as its area closes
  w.areas.clear();
  vale.release();
  guide.release();
  EXPECT_FALSE(drawn([&] { look->render(); }).empty());
}

// What is not found is logged and draws nothing; so does a look without an
// owner or without an explore mode.
TEST_F(UiSpriteLook, WhatIsMissingDrawsNothing) {
  scoped_world w;
  ref<area> vale = w.open("vale");
  owner_at owner(8, 8, 40, 40);
  log_capture log;
  struct {
    const char* definition;
    const char* logged;
  } cases[] = {
      {"{type = 'sprite', area_name = 'moor', sprite_name = 'guide'}",
       "* lui renderable sprite lua init fatal: couldn't find area ``moor''\n"},
      {"{type = 'sprite', area_name = 'vale', sprite_name = 'ghost'}",
       "* lui renderable sprite lua init fatal: couldn't find sprite ``ghost''\n"},
      {"{type = 'sprite', raw_flag = true, raw_renderable = 'cube'}",
       "! generate renderable from table: element ``raw_renderable'' is not a table\n"},
      {"{type = 'sprite', raw_flag = true, raw_renderable = {type = 'gizmo'}}", nullptr},
  };
  for (const auto& c : cases) {
    ref<lui::renderable> look = make(c.definition, &owner);
    ASSERT_TRUE(look) << c.definition;
    const std::string logged = log.take();
    if (c.logged) {
      EXPECT_EQ(logged, c.logged);
    }
    EXPECT_TRUE(drawn([&] { look->render(); }).empty()) << c.definition;
    EXPECT_EQ(look->get_size().x, 0);
  }
  // A fatal line stops the reading: the view is not read.
  ref<lui::renderable> lost = make("{type = 'sprite', area_name = 'moor', view_type = 3}", &owner);
  EXPECT_EQ(static_cast<lui::renderable_sprite*>(lost.get())->view_type, 0);
  log.take();

  ref<lui::renderable> unowned = raw_look(cube({{0, 0, 0}}, {{1, 1, 1}}), 2, nullptr);
  EXPECT_TRUE(drawn([&] { unowned->render(); }).empty());
  ref<lui::renderable> look = raw_look(cube({{0, 0, 0}}, {{1, 1, 1}}), 2, &owner);
  explore_mode = nullptr;
  EXPECT_TRUE(drawn([&] { look->render(); }).empty());
  EXPECT_EQ(log.text(), "");
}

}  // namespace
