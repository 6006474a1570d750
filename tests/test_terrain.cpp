/*
 * Checks a grid of terrain points from its Lua settings to the mesh built from it. Altitudes count
 * downward: where two terrains meet, the smaller value lies on top, so -1 covers 1. Raw altitudes,
 * which load and save as an altimap, go into a solid terrasurf; refresh_points uses it to derive
 * render altitudes and colours; a visible terrasurf then tells refresh_mesh which points are on
 * top. Some tests run a single pass on points set by hand. Random numbers come from a stream
 * seeded with 25, so the order of draws matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "blocklabel.h"
#include "terrain.h"
#include "terrain_fixture.h"
#include "terrasurf.h"
#include "util/rawio.h"

namespace {

class Terrain : public testing::Test {
 protected:
  terrain_maker maker_;
  ref<terrain> make(int w, int h, const std::string& settings = "{}") { return maker_.make(w, h, settings); }
};

std::string altimap_bytes(const terrain& t) {
  std::ostringstream out(std::ios::binary);
  t.save_altimap(out);
  return out.str();
}

// A file of the given header and altitudes, written field by field.
std::string altimap_file(int32_t magic, int32_t w, int32_t h, const std::vector<double>& altitudes) {
  std::ostringstream out(std::ios::binary);
  write_int32(out, magic);
  write_int32(out, w);
  write_int32(out, h);
  for (double a : altitudes) write_double(out, a);
  return out.str();
}

int load(terrain& t, const std::string& bytes, std::string* logged = nullptr) {
  log_capture capture;
  std::istringstream in(bytes, std::ios::binary);
  const int result = t.load_altimap(in);
  if (logged) *logged = capture.text();
  return result;
}

std::vector<float> altitudes(const terrain& t) {
  std::vector<float> out;
  for (const terrain::point& p : t.points) out.push_back(p.altitude);
  return out;
}

void expect_color(const fcolor& c, float r, float g, float b, float a) {
  EXPECT_FLOAT_EQ(c.r, r);
  EXPECT_FLOAT_EQ(c.g, g);
  EXPECT_FLOAT_EQ(c.b, b);
  EXPECT_FLOAT_EQ(c.a, a);
}

// A surface with one altitude per tile, made from a terrain of those altitudes.
terrasurf solid_of(const std::vector<ref<terrain>>& terrains, int w, int h) {
  terrasurf s;
  s.resize(w, h);
  s.refresh(terrains, terrasurf::mode_solid);
  return s;
}

TEST_F(Terrain, SettingsAndTheirDefaults) {
  ref<terrain> fresh = make(3, 2, "{init_altitude = -2}");
  EXPECT_EQ(fresh->name, "ground");
  EXPECT_EQ(fresh->label, blocklabel::get_label_id(blocklabel::kind_terrain, "ground", false));
  EXPECT_EQ(fresh->points.size(), 6u);
  // max_altitude follows init_altitude when it is not given, while min_altitude is -1 here, so the
  // default bounds can be out of order.
  EXPECT_DOUBLE_EQ(fresh->max_altitude, -2);
  EXPECT_DOUBLE_EQ(fresh->min_altitude, -1);
  for (const terrain::point& p : fresh->points) EXPECT_FLOAT_EQ(p.altitude, -2);
  expect_color(fresh->max_color, 0.25f, 0.25f, 0.25f, 1);
  expect_color(fresh->min_color, 1, 1, 1, 1);
  EXPECT_DOUBLE_EQ(fresh->transparent_alpha, 0.75);
  EXPECT_DOUBLE_EQ(fresh->shadow_power, 8);
  EXPECT_DOUBLE_EQ(fresh->step_factor, 1);
  EXPECT_FALSE(fresh->blocking_flag);
  EXPECT_FALSE(fresh->bump_noise);
  EXPECT_TRUE(fresh->edge_noise_u && fresh->edge_noise_v);
  EXPECT_TRUE(fresh->dirty);

  ref<terrain> set = make(2, 2,
                          "{max_color = 'ff000080', min_color_g = 0.5, step_sample = 'grass', blocking_flag = true,"
                          " step_factor = 3, solid_offset = 0.3, filter_bump_prelimit = 7, drift_rate_z = 0.1}");
  expect_color(set->max_color, 1, 0, 0, 128 / 255.0f);
  expect_color(set->min_color, 1, 0.5f, 1, 1);
  EXPECT_EQ(set->step_sample, "grass");
  EXPECT_TRUE(set->blocking_flag);
  EXPECT_DOUBLE_EQ(set->step_factor, 3);
  EXPECT_DOUBLE_EQ(set->solid_offset, 0.3);
  EXPECT_DOUBLE_EQ(set->filter_bump_prelimit, 0) << "bump numbers are read only with the bump flag";
  EXPECT_TRUE(set->drift_flag) << "a z rate alone sets the flag";

  struct {
    double given;
    int stored;
  } reflection_values[] = {{2.9, 2}, {-1.5, -1}, {1e300, 2147483647}, {NAN, 0}};
  // The value is cut toward zero, so 2.9 gives 2 and -1.5 gives -1; too large a number stops at
  // the largest int, and NaN becomes 0. The global v carries values that have no plain Lua
  // literal, such as NaN.
  for (const auto& c : reflection_values) {
    lua_pushnumber(maker_.lua_.L, c.given);
    lua_setglobal(maker_.lua_.L, "v");
    EXPECT_EQ(make(1, 1, "{reflection_value = v}")->reflection_value, c.stored) << c.given;
  }

  // Without a settings table every key takes its default.
  lua_State* L = maker_.lua_.L;
  lua_pushnumber(L, 5);
  ref<terrain> bare = terrain::create(nullptr, "bare", 2, 2, L);
  lua_pop(L, 1);
  EXPECT_EQ(bare->points.size(), 4u);
  EXPECT_DOUBLE_EQ(bare->max_altitude, 0);
}

TEST_F(Terrain, NoisesAreSeededFromAStreamSeededWith25) {
  rngen stream;
  stream.seed(25);
  fastnoise first, second, third;
  first.init(stream.int_below(10000000));
  second.init(stream.int_below(10000000));
  third.init(stream.int_below(10000000));

  ref<terrain> plain = make(1, 1);
  EXPECT_EQ(plain->edge_noise_u->values, first.values);
  EXPECT_EQ(plain->edge_noise_v->values, second.values);
  // Each noise takes one seed from the stream in turn. With the bump flag the bump noise is made
  // first, so the edge noises move one draw along: u gets the second seed instead of the first.
  ref<terrain> bumped = make(1, 1, "{filter_bump_flag = true}");
  EXPECT_EQ(bumped->bump_noise->values, first.values);
  EXPECT_EQ(bumped->edge_noise_u->values, second.values);
  EXPECT_EQ(bumped->edge_noise_v->values, third.values);
}

TEST_F(Terrain, AltitudesOutsideTheGridReadZeroAndIgnoreWrites) {
  ref<terrain> t = make(3, 2, "{init_altitude = -1}");
  t->dirty = false;
  t->set_altitude(2, 1, -4.5);
  EXPECT_TRUE(t->dirty);
  EXPECT_DOUBLE_EQ(t->get_altitude(2, 1), -4.5);
  // One step past each side. Points lie row by row, so column 3 of row 0 would land on index 3,
  // the first point of row 1, if only the index were checked.
  for (auto [c, r] : {std::pair{-1, 0}, {3, 0}, {0, -1}, {0, 2}}) {
    t->set_altitude(c, r, 9);
    EXPECT_EQ(t->get_altitude(c, r), 0);
    EXPECT_EQ(t->get_render_altitude(c, r), 0);
  }
  EXPECT_EQ(altitudes(*t), (std::vector<float>{-1, -1, -1, -1, -1, -4.5f}));
}

TEST_F(Terrain, DriftWrapsWithTheSignOfItsRate) {
  ref<terrain> t = make(1, 1, "{drift_rate_x = 0.3, drift_rate_y = -0.3, reflection_drift_rate_x = 0.5}");
  // Forty updates of 0.1 add up to 4: 0.3 * 4 = 1.2 wraps to 0.2, -1.2 wraps to -0.2 rather than
  // 0.8, and 0.5 * 4 = 2 wraps to 0.
  for (int i = 0; i < 40; ++i) t->update(0.1);
  EXPECT_NEAR(t->drift_offset[0], 0.2, 1e-9);
  EXPECT_NEAR(t->drift_offset[1], -0.2, 1e-9);
  EXPECT_NEAR(t->reflection_offset[0], 0.0, 1e-9);
  EXPECT_EQ(t->reflection_offset[1], 0);
}

TEST_F(Terrain, AltimapLayoutAndRoundTrip) {
  ref<terrain> t = make(3, 2);
  maker_.set_rows(*t, {{0.1, -2.5, 3}, {-0.3, 1e-3, -7.25}});
  const std::string bytes = altimap_bytes(*t);
  ASSERT_EQ(bytes.size(), 12u + 48u);
  // Magic, width 3 and height 2, low byte first. The explicit length 12 keeps the zero bytes, at
  // which a plain C string would end.
  EXPECT_EQ(bytes.substr(0, 12), std::string("\x55\x22\x11\x44\x03\0\0\0\x02\0\0\0", 12));
  double second;
  // The second double is row 0, column 1, so altitudes are stored row by row.
  std::memcpy(&second, bytes.data() + 12 + 8, 8);
  EXPECT_EQ(second, -2.5);
  double last;
  std::memcpy(&last, bytes.data() + 12 + 40, 8);
  EXPECT_EQ(last, -7.25);

  ref<terrain> back = make(3, 2, "{init_altitude = 5}");
  back->dirty = false;
  EXPECT_EQ(load(*back, bytes + "trailing bytes"), 0);
  EXPECT_EQ(altitudes(*back), altitudes(*t));
  EXPECT_TRUE(back->dirty);
}

TEST_F(Terrain, AltimapRefusedWholeWithAFatalLine) {
  const std::vector<double> six(6, -1.0);
  struct {
    const char* what;
    std::string bytes;
    const char* line;
  } cases[] = {
      {"wrong magic", altimap_file(0x44112256, 3, 2, six), "* terrain load fatal: not a terrain file\n"},
      {"empty file", "", "* terrain load fatal: not a terrain file\n"},
      {"other width", altimap_file(terrain::altimap_magic, 2, 2, six),
       "* terrain load fatal: width or height mismatch\n"},
      {"other height", altimap_file(terrain::altimap_magic, 3, 3, six),
       "* terrain load fatal: width or height mismatch\n"},
      {"header cut short", altimap_file(terrain::altimap_magic, 3, 2, {}).substr(0, 10),
       "* terrain load fatal: width or height mismatch\n"},
      {"one altitude short", altimap_file(terrain::altimap_magic, 3, 2, {-1, -1, -1, -1, -1}),
       "* terrain load fatal: altitudes cut short\n"},
      {"last altitude cut", altimap_file(terrain::altimap_magic, 3, 2, six).substr(0, 12 + 47),
       "* terrain load fatal: altitudes cut short\n"},
  };
  // The terrain starts at 0.5 and the files hold -1, so even one altitude stored before the
  // refusal would show. The header cut to 10 bytes still has its magic and width but only half its
  // height, which is why it fails on size.
  for (const auto& c : cases) {
    ref<terrain> t = make(3, 2, "{init_altitude = 0.5}");
    t->dirty = false;
    std::string logged;
    EXPECT_EQ(load(*t, c.bytes, &logged), -1) << c.what;
    EXPECT_EQ(logged, c.line) << c.what;
    EXPECT_EQ(altitudes(*t), std::vector<float>(6, 0.5f)) << c.what;
    EXPECT_FALSE(t->dirty) << c.what;
  }

  // A 49 x 49 file fits only a 49 x 49 terrain.
  const std::string big = altimap_bytes(*make(49, 49, "{init_altitude = -3}"));
  EXPECT_EQ(load(*make(40, 49), big), -1);
  EXPECT_EQ(load(*make(49, 49), big), 0);
}

TEST_F(Terrain, ColoursFollowTheRenderAltitude) {
  struct {
    double altitude;
    float grey;
  } cases[] = {{0, 0.25f}, {-1, 1}, {-0.5, 0.625f}, {-3, 1}, {0.5, 0.25f}};
  for (const auto& c : cases) {
    // Bounds -1 and 0 map linearly from white to grey 0.25: -0.5 lies halfway, at 0.25 + 0.5 *
    // 0.75 = 0.625. Outside the bounds the nearer end colour holds, so -3 stays white and 0.5
    // stays 0.25.
    ref<terrain> t = make(1, 1, "{init_altitude = 0, min_altitude = -1, max_altitude = 0}");
    t->set_altitude(0, 0, c.altitude);
    t->refresh_points(solid_of({t}, 1, 1));
    expect_color(t->points[0].color, c.grey, c.grey, c.grey, 1);
  }

  // Equal bounds take the min colour rather than dividing by zero.
  ref<terrain> flat = make(2, 1, "{init_altitude = -1, min_altitude = -1, max_altitude = -1, min_color = '336699'}");
  flat->set_altitude(1, 0, -0.5);
  flat->refresh_points(solid_of({flat}, 2, 1));
  for (const terrain::point& p : flat->points) expect_color(p.color, 0.2f, 0.4f, 0.6f, 1);

  ref<terrain> water = make(2, 1, "{transparent_flag = true, transparent_alpha = 0.4, init_altitude = -4}");
  water->refresh_points(solid_of({water}, 2, 1));
  for (const terrain::point& p : water->points) {
    EXPECT_FLOAT_EQ(p.color.a, 0.4f);
    EXPECT_FLOAT_EQ(p.render_altitude, -4) << "transparent terrains are neither smoothed nor shored";
  }
}

TEST_F(Terrain, SmoothingAveragesTheCopyOfHighAndDeepPoints) {
  ref<terrain> t = make(3, 1);
  maker_.set_rows(*t, {{-2, -4, 1.5}});
  for (terrain::point& p : t->points) p.render_altitude = p.altitude;
  // The weights are 0.75 for the point, 0.5 for each of four side neighbours and 0.35 for each of
  // four diagonal ones: 0.75 + 2 + 1.4 = 4.15. Neighbours are read as they were before the pass,
  // so point 1 still sees -2 at its left, not the smoothed -2.58.
  t->smooth_render_altitudes();
  // Rows clamp onto the one row: above and below read the point's own row.
  EXPECT_FLOAT_EQ(t->points[0].render_altitude, (0.75 * -2 + 0.5 * (-2 - 4 - 2 - 2) + 0.35 * (-2 - 4 - 4 - 2)) / 4.15);
  EXPECT_FLOAT_EQ(t->points[1].render_altitude,
                  (0.75 * -4 + 0.5 * (-4 + 1.5 - 4 - 2) + 0.35 * (-2 + 1.5 + 1.5 - 2)) / 4.15);
  EXPECT_FLOAT_EQ(t->points[2].render_altitude, 1.5) << "below 2 in size a point keeps its height";

  ref<terrain> low = make(3, 3);
  // A size of exactly 2 is still smoothed: with all eight neighbours at 0, the result is 1.5 /
  // 4.15, about 0.36.
  maker_.set_rows(*low, {{0, 0, 0}, {0, 2, 0}, {0, 0, 0}});
  for (terrain::point& p : low->points) p.render_altitude = p.altitude;
  low->smooth_render_altitudes();
  EXPECT_FLOAT_EQ(low->points[4].render_altitude, 0.75 * 2 / 4.15);
}

TEST_F(Terrain, ShorePullsLowGroundToTheWaterline) {
  // At 0.1 with one other near-zero point at 0.05 in its 5 x 5 block.
  ref<terrain> t = make(5, 1);
  maker_.set_rows(*t, {{0.1, 0.8, 0.05, 0.9, 0.7}});
  // The block reaches two tiles to each side, so points 3 and 4 see 0.05 at column 2 but not 0.1
  // at column 0. The near-zero height weighs 0.8 and the point's own 0.2: 0.7 becomes 0.04 + 0.14
  // = 0.18.
  t->refresh_points(solid_of({t}, 5, 1));
  EXPECT_FLOAT_EQ(t->points[0].render_altitude, 0.8 * 0.05 + 0.2 * 0.1);
  EXPECT_FLOAT_EQ(t->points[4].render_altitude, 0.8 * 0.05 + 0.2 * 0.7);
  EXPECT_FLOAT_EQ(t->points[3].render_altitude, 0.8 * 0.05 + 0.2 * 0.9);

  // High ground beside ground that lies under another terrain leans toward
  // it, the last such neighbour winning; ground already below that terrain does not.
  ref<terrain> ground = make(5, 1);
  maker_.set_rows(*ground, {{-1, 0.5, -1, -0.1, 0.5}});
  ref<terrain> water = make(5, 1, "{init_altitude = 0, transparent_flag = true}");
  maker_.set_rows(*water, {{0, 0, 0, -0.2, -0.2}});
  // The water at 0 covers ground at 0.5, and at -0.2 it covers -0.1. Column 2 at -1 has covered
  // ground on both sides, and the later one wins: 0.5 * -0.1 + 0.5 * -1 = -0.55. Columns 1 and 4
  // are covered themselves and follow the waterline rule, with -0.1 as the near-zero point: -0.08
  // + 0.1 = 0.02.
  ground->refresh_points(solid_of({ground, water}, 5, 1));
  const float expected[5] = {0.5f * 0.5f + 0.5f * -1, 0.8f * -0.1f + 0.2f * 0.5f, 0.5f * -0.1f + 0.5f * -1, -0.1f,
                             0.8f * -0.1f + 0.2f * 0.5f};
  for (int col = 0; col < 5; ++col) EXPECT_FLOAT_EQ(ground->points[col].render_altitude, expected[col]) << col;
}

TEST_F(Terrain, BumpAddsNoiseBelowThePrelimit) {
  ref<terrain> t = make(4, 1,
                        "{init_altitude = -1, filter_bump_flag = true, filter_bump_prelimit = -0.5,"
                        " filter_bump_amp = 0.3, filter_bump_freq = 0.7}");
  t->set_altitude(3, 0, -0.25);
  t->refresh_points(solid_of({t}, 4, 1));
  // The noise is sampled at the column times filter_bump_freq and scaled by filter_bump_amp. Below
  // the prelimit means a smaller number, so the higher ground at -1 gets the bump and -0.25 does
  // not.
  for (int col = 0; col < 3; ++col)
    EXPECT_FLOAT_EQ(t->points[col].render_altitude, -1 + t->bump_noise->get({{col * 0.7, 0, 0}}) * 0.3) << col;
  EXPECT_FLOAT_EQ(t->points[3].render_altitude, -0.25) << "at or above the prelimit: no bump";
}

TEST_F(Terrain, EdgeDistancesCountStepsFromTheHiddenGround) {
  ref<terrain> t = make(7, 1, "{edge_texcoords_flag = true}");
  for (terrain::point& p : t->points) p.on_top = true;
  t->points[0].on_top = false;
  // Distances start at 1 on the hidden point and stop at 5: column 3 is three steps away and gets
  // 4, while columns 4 to 6 all get 5.
  t->compute_edge_distances();
  std::vector<float> d;
  for (const terrain::point& p : t->points) d.push_back(p.edge_distance);
  EXPECT_EQ(d, (std::vector<float>{1, 2, 3, 4, 5, 5, 5}));

  t->points[0].on_top = true;
  t->compute_edge_distances();
  for (const terrain::point& p : t->points) EXPECT_EQ(p.edge_distance, 5);
}

TEST_F(Terrain, MeshAveragesItsSourcePointsAndDilatesTheVisibleRegion) {
  ref<terrain> t = make(3, 3);
  const float z[9] = {-1, -2, -3, -4, -5, -6, -7, -8, -9};
  for (int k = 0; k < 9; ++k) {
    t->points[k].render_altitude = z[k];
    t->points[k].color = {z[k], 0, 0, 1};
  }
  t->points[0].on_top = true;
  t->build_mesh();
  ASSERT_EQ(t->mesh.size(), 49u);
  // Three tiles give 2 * 3 + 1 = 7 vertices a side, half a tile apart. Odd indices are tile
  // centres and read one tile; even ones average the tiles on both sides, so (5, 4) takes points 8
  // and 5: (-9 - 6) / 2 = -7.5.
  auto at = [&](int j, int i) -> const terrain::vertex& { return t->mesh[j + i * 7]; };
  struct {
    int j, i;
    float z;
  } cases[] = {
      {1, 1, -1},                      // a tile centre
      {0, 0, (-1 - 2 - 5 - 4) / 4.f},  // j = 0 reads tiles 0 and 1, like j = 2
      {2, 2, (-1 - 2 - 5 - 4) / 4.f},
      {2, 1, (-1 - 2) / 2.f},
      {1, 2, (-1 - 4) / 2.f},
      {6, 6, -9},  // clamped onto the last tile
      {5, 4, (-9 - 6) / 2.f},
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(at(c.j, c.i).z, c.z) << c.j << "," << c.i;
    EXPECT_FLOAT_EQ(at(c.j, c.i).color.r, c.z);
    EXPECT_FLOAT_EQ(at(c.j, c.i).x, c.j * 0.5f);
    EXPECT_FLOAT_EQ(at(c.j, c.i).y, c.i * 0.5f);
  }
  // Tile 0 feeds vertices 0..2 in both directions; two dilation steps reach 4.
  for (int i = 0; i < 7; ++i)
    for (int j = 0; j < 7; ++j) {
      EXPECT_EQ(at(j, i).edge_flag, j <= 2 && i <= 2) << j << "," << i;
      EXPECT_EQ(at(j, i).visible, j <= 4 && i <= 4) << j << "," << i;
    }
}

TEST_F(Terrain, MeshTextureCoordinates) {
  // Edge coordinates, inverted and clamped.
  ref<terrain> edged = make(2, 2,
                            "{edge_texcoords_flag = true, edge_texcoords_turbulence_factor = 0,"
                            " edge_texcoords_factor = 0.6, edge_texcoords_clamp_invert = true}");
  for (terrain::point& p : edged->points) p.edge_distance = 5;
  edged->points[0].edge_distance = 1;
  edged->build_mesh();
  EXPECT_FLOAT_EQ(edged->mesh[1 + 1 * 5].u, 1 - 1 / 3.0 * 0.6);
  // The value is clamped to 0.99 and then inverted. Float 0.99 lies slightly above the decimal, so
  // the result falls short of 0.01 by more than EXPECT_FLOAT_EQ allows.
  EXPECT_FLOAT_EQ(edged->mesh[3 + 3 * 5].u, 0.00999999) << "5 / 3 * 0.6 = 1 lies above 0.99";

  // Lightmap coordinates by altitude, clamped to [0.05, 0.95]; equal bounds give 0.05.
  ref<terrain> lit = make(3, 1, "{lightmap_texcoords_flag = true, min_altitude = -2, max_altitude = 0}");
  const float z[3] = {-1, 1, -3};
  for (int k = 0; k < 3; ++k) lit->points[k].render_altitude = z[k];
  lit->build_mesh();
  // v follows the height between the bounds: -1 gives (-1 + 2) / 2 = 0.5, while 1 gives 1.5 and -3
  // gives -0.5, both clamped. u does not depend on the height here.
  EXPECT_FLOAT_EQ(lit->mesh[1 + 7].u, 0.05f);
  EXPECT_FLOAT_EQ(lit->mesh[1 + 7].v, 0.5f);
  EXPECT_FLOAT_EQ(lit->mesh[3 + 7].v, 0.95f);
  EXPECT_FLOAT_EQ(lit->mesh[5 + 7].v, 0.05f);
  ref<terrain> flat = make(1, 1, "{lightmap_texcoords_flag = true, min_altitude = 0, max_altitude = 0}");
  flat->build_mesh();
  for (const terrain::vertex& v : flat->mesh) EXPECT_FLOAT_EQ(v.v, 0.05f);

  // Otherwise a fresh random pair per vertex and rebuild: v first, then u.
  ref<terrain> plain = make(1, 1);
  rngen stream;
  stream.seed(25);
  // These two draws match the seeds taken for the edge noises when the terrain was made; the
  // texture coordinates continue in the same stream.
  stream.int_below(1);
  stream.int_below(1);
  plain->build_mesh();
  const double v0 = stream.uniform(), u0 = stream.uniform();
  EXPECT_FLOAT_EQ(plain->mesh[0].v, v0);
  EXPECT_FLOAT_EQ(plain->mesh[0].u, u0);
  const float first_u = plain->mesh[4].u;
  plain->build_mesh();
  EXPECT_NE(plain->mesh[4].u, first_u);
}

TEST_F(Terrain, RefreshMeshMarksWhereThisTerrainIsOnTop) {
  ref<terrain> ground = make(3, 1, "{init_altitude = -1}");
  // The hill lies under the ground but for its last two tiles; the shore pass
  // leans the first of them toward the buried tile beside it (-0.25).
  ref<terrain> hill = make(3, 1, "{init_altitude = 1}");
  hill->set_altitude(1, 0, -1.5);
  hill->set_altitude(2, 0, -1.5);
  std::vector<ref<terrain>> both{ground, hill};
  const terrasurf solid = solid_of(both, 3, 1);
  // Order matters: solid is built from the raw altitudes, and both terrains need their render
  // altitudes before the visible surface compares them. Hill tile 1 is -1.5 raw, above the
  // ground's -1, but leans to 0.5 * 1 + 0.5 * -1.5 = -0.25, so the ground is on top there. Tile 2
  // has no buried neighbour and keeps -1.5.
  for (auto& t : both) t->refresh_points(solid);
  terrasurf visible;
  visible.resize(3, 1);
  visible.refresh(both, terrasurf::mode_visible);
  for (auto& t : both) {
    t->dirty = false;
    t->refresh_mesh(visible);
    EXPECT_TRUE(t->dirty);
    EXPECT_EQ(t->mesh.size(), 7u * 3u);
  }
  EXPECT_TRUE(ground->points[0].on_top && ground->points[1].on_top);
  EXPECT_FALSE(ground->points[2].on_top);
  EXPECT_FALSE(hill->points[0].on_top || hill->points[1].on_top);
  EXPECT_TRUE(hill->points[2].on_top);
  EXPECT_FLOAT_EQ(hill->points[2].x, 2.5f);
  EXPECT_FLOAT_EQ(hill->points[2].y, 0.5f);
}

TEST_F(Terrain, EmptyGridsBuildWithoutSources) {
  // No tiles at all, a zero on one side, and a negative width: each gives no points, both refresh
  // calls must cope with that, and the saved altimap is its 12-byte header alone.
  for (auto [w, h] : {std::pair{0, 0}, {4, 0}, {0, 3}, {-2, 5}}) {
    ref<terrain> t = make(w, h);
    EXPECT_TRUE(t->points.empty());
    terrasurf s;
    s.resize(w, h);
    t->refresh_points(s);
    t->refresh_mesh(s);
    EXPECT_EQ(t->mesh.size(), t->mesh_columns() * t->mesh_rows());
    EXPECT_EQ(altimap_bytes(*t).size(), 12u);
  }
}

}  // namespace
