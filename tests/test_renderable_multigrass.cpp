/*
 * Builds patches of grass cards from Lua tables and checks their box, their shared sway points and
 * their drawing. Each card holds an index into a small list of sway points; update moves those
 * points by the body's sway force, and drawing shifts the top of a card by its point. The bottom
 * is shifted by a fixed offset from the table. Without the texture neither cards nor sway points
 * are made.
 */
#include <gtest/gtest.h>

#include <set>

#include "log_capture.h"
#include "renderable_multigrass.h"
#include "renderable_test_env.h"

namespace {

class RenderableMultigrass : public renderable_test {
 protected:
  void SetUp() override {
    renderable_test::SetUp();
    if (HasFatalFailure()) return;
    put_png("data/grass.png", 4, 4, {255, 255, 255, 255});
  }
  // Looks at the x-z plane from the south: screen y is world z, up is -z.
  void draw_side(renderable& r, int pass) {
    // The turn maps world z to screen y. It is pushed and popped so that it does not pile up over
    // several draws.
    glPushMatrix();
    glRotated(-90, 1, 0, 0);
    draw(r, pass);
    glPopMatrix();
  }
};

renderable_multigrass& as_grass(const ref<renderable>& r) { return static_cast<renderable_multigrass&>(*r); }

void expect_box(renderable& r, vecco<double, 3> lo, vecco<double, 3> hi) {
  box b(r);
  for (int i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(b.lo[i], lo[i]) << i;
    EXPECT_DOUBLE_EQ(b.hi[i], hi[i]) << i;
  }
}

TEST_F(RenderableMultigrass, TheBoxHoldsEveryCardAndTheOrigin) {
  // A card reaches its length to both sides in x and y, and its height up from its centre. The
  // second card gives 2 + 0.5 and 1 + 0.5 as the upper corner.
  expect_box(*build("{type = 'multigrass', texture = 'data/grass.png', patches = {"
                    "{length = 0.5, height = 1}, {center_x = 2, center_y = 1, length = 0.5, height = 1}}}"),
             {{-0.5, -0.5, -1}}, {{2.5, 1.5, 0}});
  // The box ignores the bottom offset: x ends at 3 + 0.25, not at 8.25. The top is at -2 - 1.
  expect_box(*build("{type = 'multigrass', texture = 'data/grass.png', bottom_offset_x = 5, patches = {"
                    "{center_x = 3, center_y = 3, center_z = -2, length = 0.25, height = 1}}}"),
             {{0, 0, -3}}, {{3.25, 3.25, 0}});
}

TEST_F(RenderableMultigrass, FiveSwayPointsAreSharedAmongTheCards) {
  std::string patches;
  for (int i = 0; i < 200; ++i) patches += "{center_x = " + std::to_string(i % 20) + ", length = 0.1, height = 1},";
  // The fixed seed makes the random choice repeatable, and 200 cards are plenty to reach all five
  // points.
  ref<renderable> r = build("{type = 'multigrass', texture = 'data/grass.png', seed = 7, patches = {" + patches + "}}");
  auto& g = as_grass(r);
  ASSERT_EQ(g.sways.size(), 5u);
  std::set<int> used;
  for (const auto& p : g.patches) {
    EXPECT_GE(p.sway_index, 0);
    EXPECT_LE(p.sway_index, 4);
    EXPECT_GE(p.u_offset, 0);
    EXPECT_LE(p.u_offset, 1);
    used.insert(p.sway_index);
  }
  EXPECT_EQ(used.size(), 5u);
  particle body;
  body.sway_f = {{3, 1, 0}};
  for (int i = 0; i < 10; ++i) r->update(&body, 0.05);
  EXPECT_NE(g.sways[0]->position[0], 0);
  EXPECT_NE(g.sways[0]->position[0], g.sways[1]->position[0]);  // seeded apart
}

TEST_F(RenderableMultigrass, ACardsTopFollowsItsSwayAndItsBottomTheOffset) {
  ref<renderable> r = build(
      "{type = 'multigrass', texture = 'data/grass.png', bottom_offset_x = -1, patches = {"
      "{length = 0.25, height = 2, color = '00ff00'}}}");
  auto& g = as_grass(r);
  // The point is moved by hand and no update follows, since that would move it again.
  g.sways[static_cast<size_t>(g.patches[0].sway_index)]->position[0] = 2;
  draw_side(*r, 1);
  EXPECT_EQ(at(-1, -0.05), (std::array<int, 4>{0, 255, 0, 255}));  // the bottom, moved by the offset
  EXPECT_EQ(at(2, -1.95), (std::array<int, 4>{0, 255, 0, 255}));   // the top, moved by the sway
  EXPECT_FALSE(lit(at(0, -1.95)));
  EXPECT_FALSE(lit(at(0, -0.05)));
  EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), GL_FALSE);

  // The low byte of the name goes to red, so the channels read 0c, 0b, 0a.
  rs.pick_name = 0x0a0b0c;
  draw_side(*r, 12);
  EXPECT_EQ(at(-1, -0.05), (std::array<int, 4>{0x0c, 0x0b, 0x0a, 255}));
  EXPECT_EQ(glIsEnabled(GL_LIGHTING), GL_TRUE);  // the world lights its passes
  // Lighting would change the colour that the next draw is compared with.
  glDisable(GL_LIGHTING);
  // With this flag the same pass draws the card's own colour and not the name.
  rs.select_flag = true;
  draw_side(*r, 12);
  EXPECT_EQ(at(-1, -0.05), (std::array<int, 4>{0, 255, 0, 255}));
}

TEST_F(RenderableMultigrass, WithoutItsTextureItMakesNothing) {
  log_capture log;
  ref<renderable> r = build("{type = 'multigrass', texture = 'data/none.png', patches = {{length = 1, height = 1}}}");
  EXPECT_NE(log.text().find("* renderable multigrass lua init fatal: no base texture ``data/none.png'' found\n"),
            std::string::npos)
      << log.text();
  EXPECT_TRUE(as_grass(r).sways.empty());
  EXPECT_TRUE(as_grass(r).patches.empty());
  particle body;
  // Updating and drawing have to cope with an empty list of sway points.
  r->update(&body, 0.1);
  draw_side(*r, 1);
  EXPECT_FALSE(lit(at(0, -0.5)));
  expect_box(*r, {{0, 0, 0}}, {{0, 0, 0}});
}

}  // namespace
