#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gl_window.h"
// After GLEW's header, which must come before GL's.
#include <GL/glu.h>

#include "util/rstate.h"
#include "util/shadowmap.h"

namespace {

// Near and far planes of an orthographic projection as GL stores it.
void ortho_planes(const rmatrix& p, double& near_plane, double& far_plane) {
  // m[10] = -2 / (f - n), m[14] = -(f + n) / (f - n)
  const double span = -2 / p.m[10];
  const double sum = -p.m[14] * span;
  near_plane = (sum - span) / 2;
  far_plane = (sum + span) / 2;
}

// A lit draw through the map on a cleared frame: `projection` and `view` set
// their fresh matrices, `draw` the scene in grey over a white texel on the
// first unit. The matrices are restored after; depth test and culling end off.
template <typename Projection, typename View, typename Draw>
void draw_shadowed(shadowmap& s, Projection projection, View view, Draw draw) {
  const unsigned char white[4] = {255, 255, 255, 255};
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  projection();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  view();
  s.begin_shadowed();
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, tex);
  glColor4f(0.8f, 0.8f, 0.8f, 1);
  draw();
  s.end_shadowed();
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDeleteTextures(1, &tex);
}

TEST(ShadowMapBias, MapsClipCubeToUnitCube) {
  shadowmap s;
  // init's bias without GL: the same elements.
  s.bias.build_zero();
  s.bias.m[0] = s.bias.m[5] = s.bias.m[10] = 0.5;
  s.bias.m[12] = s.bias.m[13] = s.bias.m[14] = 0.5;
  s.bias.m[15] = 1;
  double x = -1, y = -1, z = -1;
  s.bias.transform_point(x, y, z);
  EXPECT_EQ((std::vector<double>{x, y, z}), (std::vector<double>{0, 0, 0}));
  x = y = z = 1;
  s.bias.transform_point(x, y, z);
  EXPECT_EQ((std::vector<double>{x, y, z}), (std::vector<double>{1, 1, 1}));
}

class ShadowMap : public GlWindow {
 protected:
  void TearDown() override {
    view_x = view_y = 0;
    view_width = view_height = size;
    GlWindow::TearDown();
  }
  // A square on the plane z = depth around the sun's fixed point, facing the sun
  // of direction (0.6, 0, 0.8) (counter-clockwise as the sun sees it).
  static void square(double half, double depth) {
    glBegin(GL_QUADS);
    const double cx = 25.1125, cy = 25.1125;
    glVertex3d(cx - half, cy - half, depth);
    glVertex3d(cx - half, cy + half, depth);
    glVertex3d(cx + half, cy + half, depth);
    glVertex3d(cx + half, cy - half, depth);
    glEnd();
  }
  static float depth_texel(const std::vector<float>& depths, int x, int y) { return depths[y * size + x]; }
};

TEST_F(ShadowMap, InitSetsUpTheDepthTexture) {
  shadowmap s;
  s.init(size, size);
  ASSERT_NE(s.depth_texture, 0u);
  glBindTexture(GL_TEXTURE_2D, s.depth_texture);
  EXPECT_EQ(level_parameter(0, GL_TEXTURE_WIDTH), size);
  GLint internal = level_parameter(0, GL_TEXTURE_INTERNAL_FORMAT);
  EXPECT_TRUE(internal == GL_DEPTH_COMPONENT || internal == GL_DEPTH_COMPONENT16 || internal == GL_DEPTH_COMPONENT24 ||
              internal == GL_DEPTH_COMPONENT32)
      << internal;
  EXPECT_EQ(texture_parameter(GL_TEXTURE_COMPARE_MODE), GL_COMPARE_R_TO_TEXTURE);
  EXPECT_EQ(texture_parameter(GL_TEXTURE_COMPARE_FUNC), GL_GEQUAL);
  EXPECT_EQ(texture_parameter(GL_DEPTH_TEXTURE_MODE), GL_ALPHA);
  EXPECT_EQ(texture_parameter(GL_TEXTURE_MIN_FILTER), GL_NEAREST);
  EXPECT_EQ(texture_parameter(GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
  EXPECT_EQ(texture_parameter(GL_GENERATE_MIPMAP), GL_FALSE);
  const double expected_bias[16] = {0.5, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 0.5, 0, 0.5, 0.5, 0.5, 1};
  EXPECT_EQ(std::vector<double>(s.bias.m, s.bias.m + 16), std::vector<double>(expected_bias, expected_bias + 16));
}

TEST_F(ShadowMap, TheVolumeFollowsTheLightDirection) {
  struct {
    double x, y, z, near_plane, far_plane;
  } cases[] = {{0, 0, 1, 30, 62}, {0, 0, 2, 80, 112}, {0.6, 0, 0.8, 30, 62}};
  shadowmap s;
  s.init(size, size);
  rstate state;
  for (const auto& c : cases) {
    s.set_light_direction(c.x, c.y, c.z);
    s.begin_depth_pass(state);
    s.end_depth_pass();
    double n = 0, f = 0;
    ortho_planes(s.light_projection, n, f);
    EXPECT_NEAR(n, c.near_plane, 1e-4) << c.z;
    EXPECT_NEAR(f, c.far_plane, 1e-4) << c.z;
    EXPECT_NEAR(s.light_projection.m[0], 2.0 / 70, 1e-6);  // GL keeps floats
  }
  // The sun stands 50 units back from the fixed point: the view takes it to the origin.
  double x = 25.1125 - 30, y = 25.1125, z = -40;
  s.light_view.transform_point(x, y, z);
  EXPECT_NEAR(std::hypot(x, y, z), 0, 1e-4);
}

TEST_F(ShadowMap, EndingTheDepthPassRestoresTheScreenState) {
  view_x = 3;
  view_y = 5;
  view_width = 40;
  view_height = 30;
  glViewport(0, 0, 10, 10);
  shadowmap s;
  s.init(32, 32);
  s.set_light_direction(0.6, 0, 0.8);
  rstate state;
  GLint depth_before = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth_before);
  s.begin_depth_pass(state);
  GLint v[4];
  glGetIntegerv(GL_VIEWPORT, v);
  EXPECT_EQ(std::vector<GLint>(v, v + 4), (std::vector<GLint>{0, 0, 32, 32}));
  EXPECT_TRUE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
  GLfloat factor = 0;
  glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &factor);
  EXPECT_EQ(factor, 0.75f);
  GLboolean mask[4];
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  EXPECT_FALSE(mask[0]);
  s.end_depth_pass();
  glGetIntegerv(GL_VIEWPORT, v);
  EXPECT_EQ(std::vector<GLint>(v, v + 4), (std::vector<GLint>{3, 5, 40, 30}));
  EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  EXPECT_TRUE(mask[0] && mask[3]);
  GLint depth_after = 0, mode = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth_after);
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(depth_after, depth_before);
  EXPECT_EQ(mode, GL_MODELVIEW);
  glDisable(GL_CULL_FACE);
}

TEST_F(ShadowMap, DepthPassAndShadowedDraw) {
  shadowmap s;
  s.init(size, size);
  s.set_light_direction(0.6, 0, 0.8);
  rstate state;
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);

  // The ground square at z = 0 and a small blocker 10 units nearer the sun.
  s.begin_depth_pass(state);
  square(20, 0);
  glPushMatrix();
  glTranslated(-6, 0, -8);  // 10 units back along the light direction
  square(4, 0);
  glPopMatrix();
  s.end_depth_pass();

  std::vector<float> depths(size * size);
  glBindTexture(GL_TEXTURE_2D, s.depth_texture);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depths.data());
  // Across the light's x axis the ground stays at distance 50 of the volume
  // 30..62, pushed a little deeper by the polygon offset; the blocker is 10
  // units nearer; nothing at the corner.
  const float ground = depth_texel(depths, size / 2 + 10, size / 2);
  EXPECT_GT(ground, (50.0 - 30) / 32);
  EXPECT_LT(ground, (50.0 - 30) / 32 + 0.05);
  EXPECT_NEAR(ground - depth_texel(depths, size / 2, size / 2), 10.0 / 32, 1e-3);
  EXPECT_EQ(depth_texel(depths, 0, 0), 1.0f);

  // Lit draw of the ground alone, seen from the sun: where the blocker was it keeps 75 %.
  draw_shadowed(
      s, [&] { glLoadMatrixd(s.light_projection.m); }, [&] { glLoadMatrixd(s.light_view.m); }, [] { square(20, 0); });

  GLint unit = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
  EXPECT_EQ(unit, GL_TEXTURE0);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  const int lit = 204, shadowed = 153;
  EXPECT_NEAR(pixel(size / 2 + 10, size / 2)[0], lit, 2);
  EXPECT_NEAR(pixel(size / 2, size / 2)[0], shadowed, 2);
  EXPECT_NEAR(pixel(size / 2 + 1, size / 2 - 1)[1], shadowed, 2);
  EXPECT_EQ(pixel(1, 1)[0], 0);  // outside the ground
}

// A small vale as the sun and a camera see it: bumpy ground and a few
// blocks of different heights (up is -z), each face drawn in both windings
// so the depth pass's culling keeps it.
void face(const double (&a)[3], const double (&b)[3], const double (&c)[3], const double (&d)[3]) {
  glVertex3dv(a);
  glVertex3dv(b);
  glVertex3dv(c);
  glVertex3dv(d);
  glVertex3dv(d);
  glVertex3dv(c);
  glVertex3dv(b);
  glVertex3dv(a);
}

double ground_height(double x, double y) { return 0.8 * std::sin(x * 0.5) * std::cos(y * 0.4); }

void vale_scene() {
  const double cx = 25.1125, cy = 25.1125;
  glBegin(GL_QUADS);
  for (double x = cx - 20; x < cx + 20; x += 2)
    for (double y = cy - 20; y < cy + 20; y += 2) {
      const double a[3] = {x, y, ground_height(x, y)}, b[3] = {x + 2, y, ground_height(x + 2, y)},
                   c[3] = {x + 2, y + 2, ground_height(x + 2, y + 2)}, d[3] = {x, y + 2, ground_height(x, y + 2)};
      face(a, b, c, d);
    }
  const struct {
    double x, y, half, height;
  } blocks[] = {{-8, -6, 1.5, 6}, {4, 3, 2, 3}, {-2, 9, 1, 8}, {10, -9, 2.5, 4}};
  for (const auto& k : blocks) {
    const double x0 = cx + k.x - k.half, x1 = cx + k.x + k.half, y0 = cy + k.y - k.half, y1 = cy + k.y + k.half;
    const double top = -k.height, bottom = 1;
    const double p[8][3] = {{x0, y0, bottom}, {x1, y0, bottom}, {x1, y1, bottom}, {x0, y1, bottom},
                            {x0, y0, top},    {x1, y0, top},    {x1, y1, top},    {x0, y1, top}};
    face(p[4], p[5], p[6], p[7]);
    face(p[0], p[1], p[5], p[4]);
    face(p[1], p[2], p[6], p[5]);
    face(p[2], p[3], p[7], p[6]);
    face(p[3], p[0], p[4], p[7]);
  }
  glEnd();
}

// The depth pass and the shadowed draw of the vale through a camera above
// its south side; the frame's pixels.
std::vector<unsigned char> shadowed_vale(shadowmap& s) {
  rstate state;
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  s.begin_depth_pass(state);
  vale_scene();
  s.end_depth_pass();

  draw_shadowed(
      s,
      [] {
        glLoadIdentity();
        gluPerspective(50, 1, 1, 100);
      },
      [] {
        glLoadIdentity();
        gluLookAt(25, -2, -22, 25.1, 25.1, 0, 0, 0, -1);
      },
      [] {
        glDisable(GL_CULL_FACE);
        vale_scene();
      });

  constexpr int size = GlWindow::size;
  std::vector<unsigned char> rgb(size * size * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, size, size, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  return rgb;
}

TEST_F(ShadowMap, TheDepthCopyBuildsNoMipChainAndDrawsTheSamePicture) {
  shadowmap fresh;
  fresh.init(size, size);
  fresh.set_light_direction(0.6, 0, 0.8);
  const std::vector<unsigned char> now = shadowed_vale(fresh);
  glBindTexture(GL_TEXTURE_2D, fresh.depth_texture);
  EXPECT_EQ(level_parameter(1, GL_TEXTURE_WIDTH), 0) << "a mip level beyond the one sampled";

  // The same map with the chain rebuilt on every copy, as it once was.
  shadowmap chained;
  chained.init(size, size);
  chained.set_light_direction(0.6, 0, 0.8);
  glBindTexture(GL_TEXTURE_2D, chained.depth_texture);
  glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
  const std::vector<unsigned char> before = shadowed_vale(chained);
  glBindTexture(GL_TEXTURE_2D, chained.depth_texture);
  EXPECT_EQ(level_parameter(1, GL_TEXTURE_WIDTH), size / 2);

  EXPECT_TRUE(now == before) << "the picture changed";
  // Both lit and shadowed ground are in view, so the comparison means something.
  int lit = 0, shadowed = 0;
  for (size_t i = 0; i < now.size(); i += 3) {
    lit += now[i] > 190;
    shadowed += now[i] > 100 && now[i] < 170;
  }
  EXPECT_GT(lit, 100);
  EXPECT_GT(shadowed, 20);
}

// The map in a quarter of the window: the depth pass clears only its
// corner, and what the rest of the depth buffer holds from before changes
// neither the map nor the picture, which still covers the whole window.
TEST_F(ShadowMap, TheDepthClearKeepsToTheMapAndDrawsTheSamePicture) {
  constexpr int map = size / 2;
  shadowmap s;
  s.init(map, map);
  s.set_light_direction(0.6, 0, 0.8);
  auto fill_depth = [](double depth) {
    glClearDepth(depth);
    glClear(GL_DEPTH_BUFFER_BIT);
    glClearDepth(1);
  };
  auto depth_at = [](int x, int y) {
    float d = -1;
    glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &d);
    return d;
  };

  fill_depth(0.25);
  rstate state;
  s.begin_depth_pass(state);
  EXPECT_EQ(depth_at(map - 1, map - 1), 1.0f) << "the map's corner is cleared";
  EXPECT_NEAR(depth_at(map, 0), 0.25, 1e-6) << "the rest is left as it was";
  EXPECT_NEAR(depth_at(0, map), 0.25, 1e-6);
  s.end_depth_pass();

  fill_depth(1);
  const std::vector<unsigned char> cleared = shadowed_vale(s);
  fill_depth(0.25);
  const std::vector<unsigned char> stale = shadowed_vale(s);
  EXPECT_TRUE(stale == cleared) << "the picture changed";

  int lit = 0, shadowed = 0, beyond = 0;
  for (size_t i = 0; i < cleared.size(); i += 3) {
    lit += cleared[i] > 190;
    shadowed += cleared[i] > 100 && cleared[i] < 170;
    const size_t x = i / 3 % size, y = i / 3 / size;
    beyond += (x >= map || y >= map) && cleared[i] > 100;
  }
  EXPECT_GT(lit, 100);
  EXPECT_GT(shadowed, 20);
  EXPECT_GT(beyond, size * size / 2) << "the lit draw reaches past the map's corner";
}

}  // namespace
