/*
 * Checks the camera and picking state, first by arithmetic alone and then against a GL window. The
 * setters turn target, distance, offset, pitch and roll into eye, look and axis vectors; apply
 * hands the camera to GL and, except in the pick pass, reads the matrices back for the frustum
 * planes and unprojection. The later cases draw pick names as colours and switch the second
 * texture unit, which depends on the global shadow flag.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "gl_window.h"
// After GLEW, which must come first.
#include <GL/glu.h>

#include "util/rstate.h"
#include "util/shadowmap.h"

namespace {

const double pi = 3.14159265358979323846;
// Each component of a unit vector halfway between two axes.
const double r2 = 1 / std::sqrt(2.0);

void expect_vector(const vecco<double, 3>& v, double x, double y, double z, const std::string& what) {
  EXPECT_NEAR(v[0], x, 1e-12) << what;
  EXPECT_NEAR(v[1], y, 1e-12) << what;
  EXPECT_NEAR(v[2], z, 1e-12) << what;
}

// The angles and viewport have defaults, but eye and up are not derived from them until a setter
// runs.
TEST(RenderState, ConstructionLeavesTheVectorsZeroUntilASetter) {
  rstate s;
  EXPECT_EQ(s.pass, 1);
  EXPECT_EQ(s.pitch, pi / 2);
  expect_vector(s.eye, 0, 0, 0, "eye");
  expect_vector(s.up, 0, 0, 0, "up");
  EXPECT_EQ(s.viewport[2], 1024);
  EXPECT_EQ(s.viewport[3], 768);
  EXPECT_EQ(s.view_basis.m[0], 1);
}

TEST(RenderState, CameraVectors) {
  // In the pitch 0 case the eye is at z = 3 - 3 = 0 and the offset moves x from 1 to 1.5. Forward
  // has no x part, so the offset shifts eye and look point together. With zero distance the two
  // coincide and give no direction, so a fixed set of axes is expected.
  struct {
    const char* what;
    double pitch, roll, distance;
    vecco<double, 3> target, offset, eye, forward, right, up;
  } cases[] = {
      {"pitch pi/2: above and behind",
       pi / 2,
       0,
       1,
       {{0, 0, 0}},
       {{0, 0, 0}},
       {{0, 1, -1}},
       {{0, -r2, r2}},
       {{1, 0, 0}},
       {{0, -r2, -r2}}},
      {"pitch 0: straight above",
       0,
       0,
       3,
       {{1, 2, 3}},
       {{0.5, 0, 0}},
       {{1.5, 2, 0}},
       {{0, 0, 1}},
       {{1, 0, 0}},
       {{0, -1, 0}}},
      {"zero distance", pi / 2, 0, 0, {{4, 5, 6}}, {{0, 0, 0}}, {{4, 5, 6}}, {{1, 0, 0}}, {{0, 0, -1}}, {{0, -1, 0}}},
      // Roll turns the line of sight about world x: from straight down to along -y.
      {"roll about x", 0, pi / 2, 2, {{0, 0, 0}}, {{0, 0, 0}}, {{0, 0, -2}}, {{0, -1, 0}}, {{1, 0, 0}}, {{0, 0, -1}}},
  };
  for (const auto& c : cases) {
    rstate s;
    s.set_offset(c.offset);
    s.set_roll(c.roll);
    s.set_pitch(c.pitch);
    // Comes last, so the earlier offset, roll and pitch must have been kept for it to use.
    s.set_target(c.target, c.distance);
    expect_vector(s.eye, c.eye[0], c.eye[1], c.eye[2], std::string(c.what) + " eye");
    expect_vector(s.forward, c.forward[0], c.forward[1], c.forward[2], std::string(c.what) + " forward");
    expect_vector(s.right, c.right[0], c.right[1], c.right[2], std::string(c.what) + " right");
    expect_vector(s.up, c.up[0], c.up[1], c.up[2], std::string(c.what) + " up");
  }
}

TEST(RenderState, RollDoesNotMoveTheLookPointWhenZero) {
  rstate s;
  s.set_target({{3, 4, 5}}, 2);
  expect_vector(s.look, 3, 4, 5, "look");
  s.set_roll(0.3);
  // set_roll moves the look point by itself, without another set_target.
  EXPECT_GT(std::abs(s.look[1] - 4), 0.1);
  EXPECT_NEAR(s.look[0], 3, 1e-12);  // about the world x axis
}

TEST(RenderState, FrustumPlanesFromMatrices) {
  rstate s;
  // Camera at the origin looking down -z (identity), perspective 90 degrees, aspect 1, near 1, far 10.
  const double n = 1, f = 10;
  // Column by column as GL stores it. The -1 in element 11 makes w equal to -z, so the view widens
  // with depth.
  double p[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -(f + n) / (f - n), -1, 0, 0, -2 * f * n / (f - n), 0};
  std::copy(p, p + 16, s.projection);
  s.compute_frustum();
  auto distance = [&](int plane, double x, double y, double z) {
    // Signed distance to a plane, positive on the inner side.
    return s.planes[plane][0] * x + s.planes[plane][1] * y + s.planes[plane][2] * z + s.planes[plane][3];
  };
  for (int i = 0; i < 6; ++i) {
    // The normals must have unit length for the far and near checks below to read as real
    // distances.
    const double len = std::hypot(s.planes[i][0], s.planes[i][1], s.planes[i][2]);
    EXPECT_NEAR(len, 1, 1e-12) << i;
    EXPECT_GT(distance(i, 0, 0, -5), 0) << i;  // a point in view is inside every plane
  }
  // right, left, bottom, top, far, near
  EXPECT_LT(distance(0, 6, 0, -5), 0);
  EXPECT_LT(distance(1, -6, 0, -5), 0);
  EXPECT_LT(distance(2, 0, -6, -5), 0);
  EXPECT_LT(distance(3, 0, 6, -5), 0);
  // z = -12 is 2 beyond the far plane at 10, and z = -0.5 is half a unit short of the near plane
  // at 1.
  EXPECT_NEAR(distance(4, 0, 0, -12), -2, 1e-9);
  EXPECT_NEAR(distance(5, 0, 0, -0.5), -0.5, 1e-9);
}

TEST(RenderState, ViewHalfHeight) {
  rstate s;
  s.set_target({{0, 0, 0}}, 10);
  // Half of a 50 degree field of view at the distance given to set_target, about 4.66. The eye
  // itself is farther off: at the default pitch it sits 10 up and 10 back.
  EXPECT_NEAR(s.view_half_height(), 10 * std::tan(25 * pi / 180), 1e-12);
}

// Gives each case a 50 degree perspective and an identity modelview, and turns the shadow flag
// back on afterwards, since it is global and a case may leave it off.
class RenderStateGl : public GlWindow {
 protected:
  void SetUp() override {
    // First, because the GL calls below need the window's context.
    GlWindow::SetUp();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(50, 1, 1, 100);
    // Left current so that apply works on the modelview matrix.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }
  void TearDown() override {
    shadows_enabled_flag = true;
    GlWindow::TearDown();
  }
};

TEST_F(RenderStateGl, ApplyReadsTheCameraBackOutsideThePickPass) {
  rstate s;
  s.set_target({{10, 20, 0}}, 5);
  s.apply();
  GLdouble mv[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, mv);
  EXPECT_EQ(std::vector<double>(s.modelview, s.modelview + 16), std::vector<double>(mv, mv + 16));
  EXPECT_EQ(s.viewport[2], size);
  // The target is in view, a point behind the eye is not.
  auto inside = [&](double x, double y, double z) {
    // In view means strictly on the inner side of all six planes.
    for (const auto& p : s.planes)
      if (p[0] * x + p[1] * y + p[2] * z + p[3] <= 0) return false;
    return true;
  };
  EXPECT_TRUE(inside(10, 20, 0));
  // The eye is at (10, 25, -5), so this is the target mirrored through it, straight behind the
  // camera.
  EXPECT_FALSE(inside(10, 30, -10));
  EXPECT_EQ(s.view_basis.m[0], s.right[0]);
  // The columns are right, minus up and forward; the second is negated.
  EXPECT_EQ(s.view_basis.m[5], -s.up[1]);
  EXPECT_EQ(s.view_basis.m[10], s.forward[2]);

  // The centre ray, eye (10, 25, -5) along (0, -1, 1)/sqrt 2: t is measured
  // from the near point's z, so the point found stops 1/sqrt 2 short of z = 0.
  vecco<double, 3> at{{0, 0, 0}};
  s.unproject(at, size / 2.0, size / 2.0, 0);
  EXPECT_NEAR(at[0], 10, 1e-6);
  EXPECT_NEAR(at[1], 20 + r2, 1e-4);
  EXPECT_NEAR(at[2], -r2, 1e-4);
  vecco<double, 3> centre{{0, 0, 0}};
  // (0, 0) is the centre in normalised coordinates, and the 99 must have no effect.
  s.unproject_normalized(centre, {{0, 0, 99}});
  EXPECT_EQ(std::vector<double>(at.v, at.v + 3), std::vector<double>(centre.v, centre.v + 3));

  // Pass 12 is the pick pass. The camera is moved first, so that overwriting the stored matrix or
  // planes would show.
  const std::vector<double> before(s.modelview, s.modelview + 16);
  const double plane0 = s.planes[0][3];
  s.pass = 12;
  s.set_target({{50, 50, 0}}, 5);
  // The earlier apply left its camera in this matrix; clear it so that the second starts as the
  // first did.
  glLoadIdentity();
  s.apply();
  EXPECT_EQ(std::vector<double>(s.modelview, s.modelview + 16), before);
  EXPECT_EQ(s.planes[0][3], plane0);
  EXPECT_EQ(s.view_basis.m[5], -s.up[1]);
}

TEST_F(RenderStateGl, PickColoursDrawTheName) {
  rstate s;
  s.pick_name = 400;
  // Switched on so that flat_color_on has something to turn off.
  glEnable(GL_LIGHTING);
  s.flat_color_on();
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  fill_viewport();
  const std::array<int, 4> p = pixel(3, 3);
  // 400 is 1 * 256 + 144: the low byte goes to red, the next to green, the third to blue.
  EXPECT_EQ(p, (std::array<int, 4>{144, 1, 0, 255}));
  EXPECT_EQ(p[0] | p[1] << 8 | p[2] << 16, 400);
  s.flat_color_off();
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  GLfloat colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  EXPECT_EQ(colour[0], 1.0f);
  // flat_color_off has just switched lighting on; do not leave it so for later cases.
  glDisable(GL_LIGHTING);
}

TEST_F(RenderStateGl, TextureAlphaCutsOutInThePickColour) {
  // Left texel transparent, right opaque: only the right half takes the pick colour.
  const unsigned char texels[8] = {255, 255, 255, 0, 255, 255, 255, 255};
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  // The default minifying filter needs mipmaps, and this texture has one level. Nearest sampling
  // also keeps the two texels from blending.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
  glEnable(GL_ALPHA_TEST);
  // Fragments with zero alpha are dropped, so the clear colour stays visible there.
  glAlphaFunc(GL_GREATER, 0);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  rstate s;
  s.pick_name = 0x030201;
  s.flat_color_on();
  s.begin_texture_alpha(name);
  fill_viewport();
  s.end_texture_alpha();
  s.flat_color_off();
  // flat_color_off turns lighting on, though it was off before this case.
  glDisable(GL_LIGHTING);
  glDisable(GL_ALPHA_TEST);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  // A quarter and three quarters across are the middles of the two texels.
  EXPECT_EQ(pixel(size / 4, 5), (std::array<int, 4>{0, 0, 0, 255}));
  EXPECT_EQ(pixel(3 * size / 4, 5), (std::array<int, 4>{1, 2, 3, 255}));
  glDeleteTextures(1, &name);
}

TEST_F(RenderStateGl, SecondUnitOnlyWhileShadowsAreOn) {
  rstate s;
  shadows_enabled_flag = false;
  s.enable_second_unit();
  EXPECT_FALSE(s.second_unit_enabled());
  // GL_TEXTURE_2D is enabled per unit, so unit 1 must be active to query it, and unit 0 is made
  // active again afterwards.
  glActiveTexture(GL_TEXTURE1);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  glActiveTexture(GL_TEXTURE0);

  shadows_enabled_flag = true;
  s.enable_second_unit();
  EXPECT_TRUE(s.second_unit_enabled());
  // Enabling must hand back unit 0 as the active one, or later texture calls would reach the wrong
  // unit.
  GLint unit = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
  EXPECT_EQ(unit, GL_TEXTURE0);
  glActiveTexture(GL_TEXTURE1);
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  glActiveTexture(GL_TEXTURE0);

  shadows_enabled_flag = false;
  s.disable_second_unit();  // leaves the flag as it is
  EXPECT_TRUE(s.second_unit_enabled());
  // The unit can be switched off only with the shadow flag on, so the flag goes back on before the
  // second attempt.
  shadows_enabled_flag = true;
  s.disable_second_unit();
  EXPECT_FALSE(s.second_unit_enabled());
  glActiveTexture(GL_TEXTURE1);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  glActiveTexture(GL_TEXTURE0);
}

}  // namespace
