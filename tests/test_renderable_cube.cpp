/*
 * Builds cubes from Lua tables and checks the mesh, the colour animation and the pixels seen from
 * above. The mesh is made when the cube is built, with texture coordinates and normals already
 * adjusted, while update changes the colour and draw applies it. Several tests also check the GL
 * state after a draw, since a setting left behind would change what is drawn next.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "log_capture.h"
#include "renderable_cube.h"
#include "renderable_test_env.h"

namespace {

using RenderableCube = renderable_test;

const std::array<int, 4> white{255, 255, 255, 255};
// What a pixel reads where nothing was drawn.
const std::array<int, 4> black{0, 0, 0, 255};

renderable_cube& as_cube(const ref<renderable>& r) { return static_cast<renderable_cube&>(*r); }

TEST_F(RenderableCube, TheDefaultIsAWhiteBoxOfSizeTwoAroundTheOrigin) {
  ref<renderable> r = build("{type = 'cube'}");
  EXPECT_FALSE(as_cube(r).has_texture);
  // Six faces of two triangles each.
  EXPECT_EQ(as_cube(r).mesh.triangles.size(), 12u);
  box b(*r);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(b.lo[i], -1);
    EXPECT_EQ(b.hi[i], 1);
  }
  draw(*r, 1);
  EXPECT_EQ(at(0, 0), white);
  EXPECT_EQ(at(0.9, -0.9), white);
  EXPECT_EQ(at(1.2, 0), black);
  EXPECT_EQ(glIsEnabled(GL_BLEND), GL_FALSE);
  EXPECT_EQ(glIsEnabled(GL_COLOR_MATERIAL), GL_FALSE);
}

TEST_F(RenderableCube, TheColourChangesAtItsRateWithoutLimit) {
  ref<renderable> r = build("{type = 'cube', color = 'ff000080', color_rate_a = -0.5, color_rate_g = 0.25}");
  for (int i = 0; i < 4; ++i) r->update(nullptr, 0.5);
  // Four updates of 0.5 make 2 seconds: alpha goes from 128/255 down by 1 to about -0.5 and is not
  // clamped at 0, while green rises from 0 to 0.5.
  EXPECT_NEAR(as_cube(r).color.a, 128 / 255.0 - 1, 1e-6);
  EXPECT_NEAR(as_cube(r).color.g, 0.5, 1e-6);
  as_cube(r).color = {1, 0, 0, 0.5f};
  draw(*r, 1);
  const auto p = at(0, 0);
  // Over black the first face gives 127.5, and the second gives 127.5 + 63.75 = 191.25.
  EXPECT_NEAR(p[0], 191, 2);  // the top and the bottom face, each blended half over what is there
  EXPECT_EQ(p[1], 0);
}

TEST_F(RenderableCube, SkippedFacesAreLeftOut) {
  ref<renderable> r = build("{type = 'cube', skip_faces = {'top', 'bottom'}}");
  // Four faces of two triangles remain.
  EXPECT_EQ(as_cube(r).mesh.triangles.size(), 8u);
  draw(*r, 1);  // the side faces stand edge-on to the top view
  EXPECT_EQ(at(0, 0), black);
}

TEST_F(RenderableCube, TextureCoordinatesAreSpunAndScaled) {
  // Both cubes need the same seed, otherwise their random coordinates could not be compared vertex
  // by vertex.
  ref<renderable> plain = build("{type = 'cube', cube_texture_mode = 'random', seed = 4}");
  ref<renderable> spun = build(
      "{type = 'cube', cube_texture_mode = 'random', seed = 4, "
      "texcoord_spin_theta = 1.5707963267948966, texcoord_scale = 2}");
  const auto& a = as_cube(plain).mesh.vertices;
  const auto& b = as_cube(spun).mesh.vertices;
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    // (u, v) turns to (v, -u), then doubles.
    EXPECT_NEAR(b[i].u, 2 * a[i].v, 1e-3 * std::fabs(a[i].v) + 1e-5) << i;
    EXPECT_NEAR(b[i].v, -2 * a[i].u, 1e-3 * std::fabs(a[i].u) + 1e-5) << i;
  }
}

TEST_F(RenderableCube, NormalsAreDisturbedOnlyWhenAsked) {
  ref<renderable> first = build("{type = 'cube', cube_texture_mode = 'random', seed = 9}");
  ref<renderable> again = build("{type = 'cube', cube_texture_mode = 'random', seed = 9}");
  ref<renderable> fudged = build("{type = 'cube', cube_texture_mode = 'random', seed = 9, normal_fudge = 0.3}");
  ref<renderable> rounded = build("{type = 'cube', normal_sphere_perturb = 1}");
  const auto& a = as_cube(first).mesh.vertices;
  const auto& b = as_cube(again).mesh.vertices;
  const auto& f = as_cube(fudged).mesh.vertices;
  int moved = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].u, b[i].u);
    EXPECT_EQ(a[i].v, f[i].v);  // the disturbance draws after the mesh
    // An undisturbed normal lies along one axis, so its absolute components add up to exactly 1.
    EXPECT_EQ(std::fabs(a[i].nx) + std::fabs(a[i].ny) + std::fabs(a[i].nz), 1);
    // The fudge changes the direction, but the normal is brought back to unit length.
    EXPECT_NEAR(std::sqrt(f[i].nx * f[i].nx + f[i].ny * f[i].ny + f[i].nz * f[i].nz), 1, 1e-6);
    if (f[i].nx != a[i].nx || f[i].ny != a[i].ny || f[i].nz != a[i].nz) ++moved;
  }
  // Each vertex has to be disturbed, not just some of them.
  EXPECT_EQ(moved, static_cast<int>(a.size()));
  for (const auto& v : as_cube(rounded).mesh.vertices) {
    const double l = std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
    EXPECT_NEAR(v.nx, v.x / l, 1e-6);  // pointing away from the centre
  }
}

TEST_F(RenderableCube, LightingCanBeSwitchedOffForTheCube) {
  glEnable(GL_LIGHTING);  // no light is on: only the scene's ambient light remains
  // The temporary ref lives until the end of the statement, so the cube exists for the whole draw.
  draw(*build("{type = 'cube'}"), 1);
  EXPECT_LT(at(0, 0)[0], 100);
  draw(*build("{type = 'cube', disable_lighting_flag = true}"), 1);
  EXPECT_EQ(at(0, 0), white);
  // The cube switches lighting off for its own drawing and has to turn it on again afterwards.
  EXPECT_EQ(glIsEnabled(GL_LIGHTING), GL_TRUE);
}

TEST_F(RenderableCube, DrawsItsTextureAndPicksInTheFlatColour) {
  put_png("data/red.png", 4, 4, {255, 0, 0, 255});
  ref<renderable> r = build("{type = 'cube', texture = 'data/red.png', color = '8080ff'}");
  ASSERT_TRUE(as_cube(r).has_texture);
  draw(*r, 1);
  const auto p = at(0, 0);
  // The texel is multiplied by the colour: red gives 255 * 0x80 / 255 = 128, and green and blue
  // are 0 because the texture has none.
  EXPECT_NEAR(p[0], 128, 1);
  EXPECT_EQ(p[1], 0);
  EXPECT_EQ(p[2], 0);
  EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), GL_FALSE);

  rs.pick_name = 0x030201;
  rs.select_flag = false;
  draw(*r, 12);
  EXPECT_EQ(at(0, 0), (std::array<int, 4>{1, 2, 3, 255}));
  EXPECT_EQ(glIsEnabled(GL_LIGHTING), GL_TRUE);
  // The picking draw ends with lighting on. It is switched off here so that shading does not alter
  // the 128 expected below.
  glDisable(GL_LIGHTING);
  rs.select_flag = true;  // selection picking draws as usual
  draw(*r, 12);
  EXPECT_NEAR(at(0, 0)[0], 128, 1);
}

TEST_F(RenderableCube, AMissingTextureLeavesTheCubeUntextured) {
  log_capture log;
  ref<renderable> r = build("{type = 'cube', texture = 'data/nothing.png'}");
  // Only the start of the message is matched, as more text follows it.
  EXPECT_NE(log.text().find("* loader load texture fatal: couldn't load"), std::string::npos) << log.text();
  EXPECT_FALSE(as_cube(r).has_texture);
  draw(*r, 1);
  EXPECT_EQ(at(0, 0), white);
}

}  // namespace
