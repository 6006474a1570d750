/*
 * Checks the boxes that mesh_add_cube appends to a mesh: which faces appear, where their corners
 * and normals lie, how the triangles wind and which texture coordinates they get. The tests rely
 * on a fixed layout of four vertices and two triangles per face, appended in face order, and
 * corner() hides that faces on the - side are stored backwards. Modes that draw random numbers are
 * checked against a second generator with the same seed. The name lookups and the rounding of
 * normals have tests of their own at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "log_capture.h"
#include "util/mesh.h"
#include "util/rngen.h"

namespace {

// With nothing skipped the faces come in this order, four vertices each.
enum face_position { left_face, right_face, back_face, front_face, top_face, bottom_face };
// The side of the box on its axis, where position / 2 is the axis: left and right on x, back and
// front on y, top and bottom on z. The top face is the one at negative z.
const int face_side[6] = {-1, 1, -1, 1, -1, 1};

// The vertex of a face's corner n: faces on the + side are appended
// corner 0 to 3, faces on the - side 3 to 0.
const mesh::vertex& corner(const mesh::object& m, int position, int n) {
  // For the top face, position 4 on the - side, corner 0 is vertex 16 + 3 = 19.
  return m.vertices[4 * position + (face_side[position] > 0 ? n : 3 - n)];
}

TEST(Mesh, SkipMaskChoosesTheFaces) {
  // Two generators with one seed: as long as their next numbers agree, the call under test has
  // drawn nothing.
  rngen stream, untouched;
  stream.seed(3);
  untouched.seed(3);
  mesh::object m;
  // 63 has all six face bits set, so every face is skipped.
  mesh_add_cube(m, 1, 1, 1, 0, 0, 0, stream, 63, cube_texture_random);
  EXPECT_TRUE(m.vertices.empty());
  EXPECT_TRUE(m.triangles.empty());
  EXPECT_EQ(stream.uniform(), untouched.uniform());  // nothing drawn

  mesh_add_cube(m, 1, 1, 1, 0, 0, 0, stream, cube_face_top | cube_face_front, cube_texture_none);
  // Four faces remain, with four vertices and two triangles each.
  EXPECT_EQ(m.vertices.size(), 16u);
  EXPECT_EQ(m.triangles.size(), 8u);
  for (const mesh::vertex& v : m.vertices) {
    EXPECT_NE(v.nz, -1.0f) << "top face skipped";
    EXPECT_NE(v.ny, 1.0f) << "front face skipped";
  }
}

TEST(Mesh, FacesLieOnTheBoxAndWindOutward) {
  rngen stream;
  mesh::object m;
  // h holds half-extents and c the centre, all different, so an axis mixed up with another shows.
  const double h[3] = {0.5, 1, 2}, c[3] = {10, -3, 2};
  // A second box after the first: its indices start after the first's vertices.
  mesh_add_cube(m, 1, 1, 1, 0, 0, 0, stream, 0, cube_texture_none);
  mesh_add_cube(m, h[0], h[1], h[2], c[0], c[1], c[2], stream, 0, cube_texture_none);
  ASSERT_EQ(m.vertices.size(), 48u);
  ASSERT_EQ(m.triangles.size(), 24u);
  for (size_t t = 12; t < 24; ++t) {
    const mesh::triangle& tri = m.triangles[t];
    // The second box's indices must point past the first box's 24 vertices, not start again at 0.
    ASSERT_GE(tri.a, 24);
    const mesh::vertex &p0 = m.vertices[tri.a], &p1 = m.vertices[tri.b], &p2 = m.vertices[tri.c];
    double e1[3] = {p1.x - p0.x, p1.y - p0.y, p1.z - p0.z}, e2[3] = {p2.x - p0.x, p2.y - p0.y, p2.z - p0.z};
    double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    // The cross product of two edges gives the direction a triangle faces. A positive dot product
    // with the stored normal means that both point the same way.
    EXPECT_GT(n[0] * p0.nx + n[1] * p0.ny + n[2] * p0.nz, 0) << "triangle " << t << " winds inward";
  }
  for (int f = 0; f < 6; ++f) {
    int axis = f / 2;
    for (int n = 0; n < 4; ++n) {
      const mesh::vertex& v = m.vertices[24 + 4 * f + n];
      const float p[3] = {v.x, v.y, v.z}, normal[3] = {v.nx, v.ny, v.nz};
      // The left face lies at x = 10 - 0.5 = 9.5 and the right one at 10.5.
      EXPECT_EQ(p[axis], float(c[axis] + face_side[f] * h[axis])) << "face " << f;
      for (int a = 0; a < 3; ++a) EXPECT_EQ(normal[a], a == axis ? float(face_side[f]) : 0.0f);
    }
  }
}

TEST(Mesh, UnitCubeTopFace) {
  rngen stream;
  mesh::object m;
  mesh_add_cube(m, 0.5, 0.5, 0.5, 0, 0, 0, stream, 0, cube_texture_none);
  // Appended corner 3, 2, 1, 0.
  const float expected[4][5] = {{-0.5f, 0.5f, -0.5f, 0, 0.25f},
                                {0.5f, 0.5f, -0.5f, 0.25f, 0.25f},
                                {0.5f, -0.5f, -0.5f, 0.25f, 0},
                                {-0.5f, -0.5f, -0.5f, 0, 0}};
  for (int n = 0; n < 4; ++n) {
    const mesh::vertex& v = m.vertices[16 + n];
    EXPECT_EQ(v.x, expected[n][0]) << n;
    EXPECT_EQ(v.y, expected[n][1]) << n;
    EXPECT_EQ(v.z, expected[n][2]) << n;
    EXPECT_EQ(v.nz, -1.0f);
    EXPECT_EQ(v.u, expected[n][3]) << n;
    EXPECT_EQ(v.v, expected[n][4]) << n;
  }
  // Triangles 8 and 9 belong to the fifth face. They split its quad, vertices 16 to 19, along the
  // line from 17 to 19.
  EXPECT_EQ(m.triangles[8].a, 16);
  EXPECT_EQ(m.triangles[8].b, 17);
  EXPECT_EQ(m.triangles[8].c, 19);
  EXPECT_EQ(m.triangles[9].a, 17);
  EXPECT_EQ(m.triangles[9].b, 18);
  EXPECT_EQ(m.triangles[9].c, 19);

  // A flat block: the side faces repeat the texture every 4 units too.
  mesh::object block;
  // The box is 0.5 high, so the side faces reach 0.5 / 4 = 0.125 in v and still 0.25 in u.
  mesh_add_cube(block, 0.5, 0.5, 0.25, 0, 0, 0, stream, 0, cube_texture_none);
  for (int f : {left_face, right_face}) {
    EXPECT_EQ(corner(block, f, 2).u, 0.25f);
    EXPECT_EQ(corner(block, f, 2).v, 0.125f);
    EXPECT_EQ(corner(block, f, 0).u, 0.0f);
    EXPECT_EQ(corner(block, f, 0).v, 0.0f);
  }
}

TEST(Mesh, TextureModes) {
  struct uv_case {
    int mode, face;
    float uv[4][2];  // corners 0 to 3
  };
  // Half-extents (0.5, 1, 2): the standard extents differ on every face.
  const uv_case cases[] = {
      {cube_texture_none, left_face, {{0, 0}, {0.5f, 0}, {0.5f, 1}, {0, 1}}},
      {cube_texture_none, front_face, {{0, 0}, {0, 1}, {0.25f, 1}, {0.25f, 0}}},  // y faces swap u and v
      {cube_texture_frontback, front_face, {{0.5f, 0}, {0.5f, 0.5f}, {1.5f, 0.5f}, {1.5f, 0}}},
      {cube_texture_frontback, back_face, {{0, 0}, {0, 0.5f}, {1, 0.5f}, {1, 0}}},
      {cube_texture_frontback, top_face, {{0, 0}, {0.25f, 0}, {0.25f, 0.5f}, {0, 0.5f}}},
      {cube_texture_leftright, left_face, {{0.5f, 0}, {1, 0}, {1, 1}, {0.5f, 1}}},
      {cube_texture_leftright, right_face, {{0, 0}, {0.5f, 0}, {0.5f, 1}, {0, 1}}},
      {cube_texture_leftright, top_face, {{0, 0}, {0, 0}, {0.5f, 0}, {0.5f, 0}}},
      {cube_texture_leftright, bottom_face, {{1, 0}, {1, 0}, {1.5f, 0}, {1.5f, 0}}},
      {cube_texture_leftright, back_face, {{0, 0}, {0, 1}, {0, 1}, {0, 0}}},
      {cube_texture_topbottom, top_face, {{0, 0}, {1, 0}, {1, 0.5f}, {0, 0.5f}}},
      {cube_texture_topbottom, bottom_face, {{0, 0.5f}, {1, 0.5f}, {1, 1}, {0, 1}}},
      {cube_texture_topbottom, right_face, {{0, 0}, {1, 0}, {1, 0}, {0, 0}}},
      {cube_texture_topbottom, front_face, {{0, 0}, {0, 1}, {0, 1}, {0, 0}}},
  };
  for (const uv_case& c : cases) {
    rngen stream;
    mesh::object m;
    mesh_add_cube(m, 0.5, 1, 2, 0, 0, 0, stream, 0, c.mode);
    for (int n = 0; n < 4; ++n) {
      // Exact comparison works because the coordinates are multiples of 0.25, which a float holds
      // without rounding.
      EXPECT_EQ(corner(m, c.face, n).u, c.uv[n][0]) << "mode " << c.mode << " face " << c.face << " corner " << n;
      EXPECT_EQ(corner(m, c.face, n).v, c.uv[n][1]) << "mode " << c.mode << " face " << c.face << " corner " << n;
    }
  }
}

TEST(Mesh, RandomModesDrawPerFaceInOrder) {
  rngen stream, copy;
  stream.seed(11);
  copy.seed(11);
  mesh::object m;
  // Only the left and top faces: four draws, u before v, left first.
  mesh_add_cube(m, 0.5, 0.5, 0.5, 0, 0, 0, stream, 63 & ~(cube_face_left | cube_face_top), cube_texture_random);
  ASSERT_EQ(m.vertices.size(), 8u);
  for (int f = 0; f < 2; ++f) {
    // The skipped faces leave no gap, so left takes vertices 0 to 3 and top 4 to 7.
    const mesh::vertex& c0 = m.vertices[4 * f + 3];  // both faces are on the - side
    EXPECT_EQ(c0.u, float(100 * copy.uniform()));
    EXPECT_EQ(c0.v, float(100 * copy.uniform()));
    EXPECT_EQ(m.vertices[4 * f].u, c0.u);                // corner 3: the base u,
    EXPECT_FLOAT_EQ(m.vertices[4 * f].v, c0.v + 0.25f);  // one extent along v
  }
  // Equal next numbers show that exactly four were drawn, none of them for the skipped faces.
  EXPECT_EQ(stream.uniform(), copy.uniform());

  for (int mode : {cube_texture_random_x, cube_texture_random_y}) {
    mesh::object one;
    mesh_add_cube(one, 0.5, 0.5, 0.5, 0, 0, 0, stream, 0, mode);
    for (int f = 0; f < 6; ++f) {
      // These modes draw one number per face, so copy must advance once per round whichever
      // coordinate uses it. The other coordinate starts at 0.
      float r = float(100 * copy.uniform());
      EXPECT_EQ(corner(one, f, 0).u, mode == cube_texture_random_x ? r : 0.0f) << f;
      EXPECT_EQ(corner(one, f, 0).v, mode == cube_texture_random_y ? r : 0.0f) << f;
    }
  }
  EXPECT_EQ(stream.uniform(), copy.uniform());
}

TEST(Mesh, FaceAndModeNames) {
  // Each face has a bit of its own, so faces can be combined into a skip mask with |.
  const std::pair<const char*, int> faces[] = {{"top", 1},   {"bottom", 2}, {"left", 4},
                                               {"right", 8}, {"front", 16}, {"back", 32}};
  log_capture captured;
  for (const auto& [name, bit] : faces) EXPECT_EQ(mesh_get_cube_face(name), bit) << name;
  for (int i = 0; i <= 6; ++i) EXPECT_EQ(mesh_get_cube_texture_mode(mesh_cube_texture_mode_name(i)), i);
  EXPECT_EQ(captured.take(), "");
  EXPECT_EQ(mesh_cube_texture_mode_name(2), "leftright");
  // A number outside 0 to 6 gives an empty name and no error.
  EXPECT_EQ(mesh_cube_texture_mode_name(7), "");

  // Names are case-sensitive. An unknown face falls back to 1, the same bit as top, and an unknown
  // mode to 0; the returned value can't show the error, only the log does.
  EXPECT_EQ(mesh_get_cube_face("Top"), 1);
  EXPECT_EQ(mesh_get_cube_texture_mode("Random"), 0);
  EXPECT_EQ(captured.text(),
            "! mesh get cube face fatal: unknown cube face ``Top''\n"
            "! mesh get cube texture mode warning: unknown mode ``Random''\n");
}

TEST(Mesh, RoundNormalsBendTowardTheVertexDirection) {
  rngen stream;
  mesh::object flat, round, half;
  mesh_add_cube(flat, 1, 1, 1, 0, 0, 0, stream, 0, cube_texture_none);
  round = flat;
  half = flat;
  mesh::object same = flat;
  // Strength 0 must leave the normals exactly as they were, so this copy is compared without
  // tolerance.
  mesh_round_normals(same, 0);
  mesh_round_normals(round, 1);
  mesh_round_normals(half, 0.5);
  // The cube has half-extents of 1 around the origin, so its corners have coordinates of +1 or -1
  // and lie sqrt(3) away. Multiplying them by k gives the unit direction that strength 1 must
  // produce.
  const float k = float(1 / std::sqrt(3.0));
  for (size_t i = 0; i < flat.vertices.size(); ++i) {
    const mesh::vertex &f = flat.vertices[i], &r = round.vertices[i], &h = half.vertices[i];
    EXPECT_EQ(same.vertices[i].nx, f.nx);
    EXPECT_EQ(same.vertices[i].ny, f.ny);
    EXPECT_EQ(same.vertices[i].nz, f.nz);
    EXPECT_NEAR(r.nx, f.x * k, 1e-6);
    EXPECT_NEAR(r.ny, f.y * k, 1e-6);
    EXPECT_NEAR(r.nz, f.z * k, 1e-6);
    // Halfway between the two directions only the length is checked: a plain average of two unit
    // vectors is shorter than 1, so the result has to be normalized.
    EXPECT_NEAR(h.nx * h.nx + h.ny * h.ny + h.nz * h.nz, 1.0, 1e-6);
  }
}

}  // namespace
