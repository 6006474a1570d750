/*
 * Builds axis-aligned boxes as triangle lists, bends their normals and draws them through OpenGL.
 * mesh_add_cube goes over the sides of a box, gets the bit of each from face_bit and its texture
 * layout from face_texture, and appends the result to the caller's mesh. mesh_round_normals
 * changes that mesh in place, so it has to run before mesh_draw_triangles for its effect to show.
 */
#include "util/mesh.h"

#include <GL/glew.h>

#include <cmath>

#include "util/log.h"
#include "util/rngen.h"

namespace {

// Position i stands for the bit 1 << i, so the order must match the cube_face constants: "front"
// at 4 gives 16.
const char* const face_names[6] = {"top", "bottom", "left", "right", "front", "back"};
const char* const texture_mode_names[7] = {"none",   "frontback", "leftright", "topbottom",
                                           "random", "random_x",  "random_y"};

// The bit of the face on axis i (x, y, z) and side s (-1 or +1).
int face_bit(int i, int s) {
  static const int bits[3][2] = {
      {cube_face_left, cube_face_right}, {cube_face_back, cube_face_front}, {cube_face_top, cube_face_bottom}};
  return bits[i][s > 0 ? 1 : 0];
}

// The texture layout of one face: extents A and B from the base (U, V); with
// swap, A runs along v and B along u.
struct face_uv {
  double a, b, u, v;
  bool swap;
};

// On y faces A runs along z and B along x, so swap starts as y_face to keep v along z on all four
// side faces. Modes without a case keep the standard extents.
face_uv face_texture(int mode, int face, double standard_a, double standard_b, bool y_face, rngen& stream) {
  face_uv t{standard_a, standard_b, 0.0, 0.0, y_face};
  switch (mode) {
    case cube_texture_frontback:
      if (face == cube_face_front) t = {0.5, 1.0, 0.5, 0.0, y_face};
      if (face == cube_face_back) t = {0.5, 1.0, 0.0, 0.0, y_face};
      break;
    case cube_texture_leftright:
      if (face == cube_face_right) t = {0.5, 1.0, 0.0, 0.0, y_face};
      if (face == cube_face_left) t = {0.5, 1.0, 0.5, 0.0, y_face};
      if (face == cube_face_top) t = {0.0, 0.5, 0.0, 0.0, true};
      if (face == cube_face_bottom) t = {0.0, 0.5, 1.0, 0.0, true};
      // With B at 0, u stays 0 over the whole face and one texture column is stretched across x.
      if (face == cube_face_front || face == cube_face_back) t = {1.0, 0.0, 0.0, 0.0, y_face};
      break;
    case cube_texture_topbottom:
      if (face == cube_face_top)
        t = {1.0, 0.5, 0.0, 0.0, y_face};
      else if (face == cube_face_bottom)
        t = {1.0, 0.5, 0.0, 0.5, y_face};
      else
        t = {1.0, 0.0, 0.0, 0.0, y_face};
      break;
    case cube_texture_random:
      // The extents stay standard and only the base moves. The order of the draws decides which
      // values u, v and later faces get.
      t.u = 100.0 * stream.uniform();
      t.v = 100.0 * stream.uniform();
      break;
    case cube_texture_random_x:
      t.u = 100.0 * stream.uniform();
      break;
    case cube_texture_random_y:
      t.v = 100.0 * stream.uniform();
      break;
    default:
      break;
  }
  return t;
}

}  // namespace

int mesh_get_cube_face(const std::string& name) {
  for (int i = 0; i < 6; ++i)
    if (name == face_names[i]) return 1 << i;
  log_line('!', "mesh get cube face fatal: unknown cube face ``", name, "''");
  return cube_face_top;
}

std::string mesh_cube_texture_mode_name(int index) {
  if (index < 0 || index > 6) return "";
  return texture_mode_names[index];
}

int mesh_get_cube_texture_mode(const std::string& name) {
  for (int i = 0; i < 7; ++i)
    if (name == texture_mode_names[i]) return i;
  log_line('!', "mesh get cube texture mode warning: unknown mode ``", name, "''");
  return cube_texture_none;
}

void mesh_add_cube(mesh::object& mesh, double hx, double hy, double hz, double cx, double cy, double cz, rngen& stream,
                   int skip_mask, int texture_mode) {
  const double h[3] = {hx, hy, hz}, c[3] = {cx, cy, cz};
  for (int i = 0; i < 3; ++i) {
    for (int s = -1; s <= 1; s += 2) {
      int face = face_bit(i, s);
      if (skip_mask & face) continue;
      // The cyclic order makes k cross j point along +i, so the corners below run
      // counter-clockwise seen from the plus side. For i = 1, k is 2 and j is 0.
      int k = (i + 1) % 3, j = (i + 2) % 3;
      // h holds half sizes: a half size of 2 makes a face 4 units wide with extent 1.0, one full
      // texture.
      face_uv t = face_texture(texture_mode, face, h[k] / 2.0, h[j] / 2.0, i == 1, stream);

      // Corners 0 to 3 go round the face: (k-, j-), (k+, j-), (k+, j+), (k-, j+).
      static const int k_sign[4] = {-1, 1, 1, -1}, j_sign[4] = {-1, -1, 1, 1};
      mesh::vertex corners[4];
      for (int n = 0; n < 4; ++n) {
        double p[3];
        p[i] = c[i] + s * h[i];
        p[k] = c[k] + k_sign[n] * h[k];
        p[j] = c[j] + j_sign[n] * h[j];
        double normal[3] = {0.0, 0.0, 0.0};
        normal[i] = s;
        double along_a = k_sign[n] > 0 ? t.a : 0.0, along_b = j_sign[n] > 0 ? t.b : 0.0;
        double u = t.swap ? t.u + along_b : t.u + along_a;
        double v = t.swap ? t.v + along_a : t.v + along_b;
        corners[n] = {float(p[0]),      float(p[1]),      float(p[2]), float(normal[0]),
                      float(normal[1]), float(normal[2]), float(u),    float(v)};
      }

      int32_t first = static_cast<int32_t>(mesh.vertices.size());
      // Seen from outside, the minus side would run clockwise, so its corners go in reversed.
      for (int n = 0; n < 4; ++n) mesh.vertices.push_back(corners[s > 0 ? n : 3 - n]);
      mesh.triangles.push_back({first, first + 1, first + 3});
      mesh.triangles.push_back({first + 1, first + 2, first + 3});
    }
  }
}

void mesh_round_normals(mesh::object& mesh, double t) {
  for (mesh::vertex& v : mesh.vertices) {
    double p[3] = {v.x, v.y, v.z};
    double len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    if (len == 0.0) {
      p[0] = 1.0, p[1] = 0.0, p[2] = 0.0;
    } else {
      for (double& e : p) e /= len;
    }
    // With t = 0.5, direction (0.6, 0, 0.8) and normal (0, 0, 1) blend to (0.3, 0, 0.9) before
    // rescaling. Opposite vectors cancel to zero there, which the fallback to +x catches.
    double n[3] = {t * p[0] + (1.0 - t) * v.nx, t * p[1] + (1.0 - t) * v.ny, t * p[2] + (1.0 - t) * v.nz};
    len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (len == 0.0) {
      n[0] = 1.0, n[1] = 0.0, n[2] = 0.0;
    } else {
      for (double& e : n) e /= len;
    }
    v.nx = float(n[0]), v.ny = float(n[1]), v.nz = float(n[2]);
  }
}

void mesh_draw_triangles(const mesh::object& mesh) {
  glBegin(GL_TRIANGLES);
  for (const mesh::triangle& t : mesh.triangles)
    for (int32_t index : {t.a, t.b, t.c}) {
      const mesh::vertex& v = mesh.vertices[index];
      // glVertex3f emits the vertex with the current normal and texture coordinates, so both must
      // be set before it.
      glNormal3f(v.nx, v.ny, v.nz);
      glTexCoord2f(v.u, v.v);
      glVertex3f(v.x, v.y, v.z);
    }
  glEnd();
}
