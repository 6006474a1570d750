#pragma once
// Triangle meshes of boxes for block grids and the box-shaped renderables,
// and the face and texture-mapping names that scripts use for them.
#include <cstdint>
#include <string>
#include <vector>

#include "util/tracer.h"

class rngen;

namespace mesh {

struct vertex {
  float x, y, z;
  float nx, ny, nz;
  float u, v;
};
static_assert(sizeof(vertex) == 32, "vertices are packed for GL arrays");

// Indices into the vertices, counter-clockwise seen from outside.
struct triangle {
  int32_t a, b, c;
};

class object {
 public:
  TRACED_CLASS(mesh_object);
  std::vector<vertex> vertices;
  std::vector<triangle> triangles;
};

}  // namespace mesh

// Face bits; z grows downward, so the top face is the one at -z.
enum : int {
  cube_face_top = 1,
  cube_face_bottom = 2,
  cube_face_left = 4,
  cube_face_right = 8,
  cube_face_front = 16,
  cube_face_back = 32,
};

enum : int {
  cube_texture_none = 0,
  cube_texture_frontback = 1,
  cube_texture_leftright = 2,
  cube_texture_topbottom = 3,
  cube_texture_random = 4,
  cube_texture_random_x = 5,
  cube_texture_random_y = 6,
};

// An unknown name logs a warning and gives the top face.
int mesh_get_cube_face(const std::string& name);
// "" for an index outside 0 to 6.
std::string mesh_cube_texture_mode_name(int index);
// An unknown name logs a warning and gives 0 ("none").
int mesh_get_cube_texture_mode(const std::string& name);

// Appends the faces of the box not in skip_mask. The stream is drawn from
// only in the random modes, and only for the faces appended.
void mesh_add_cube(mesh::object& mesh, double hx, double hy, double hz, double cx, double cy, double cz, rngen& stream,
                   int skip_mask, int texture_mode);
// Immediate mode: one GL triangle batch, each vertex with its normal and
// texture coordinates.
void mesh_draw_triangles(const mesh::object& mesh);
// Bends every normal toward the direction of its vertex by the weight t, so
// a box built around the origin shades as if rounded.
void mesh_round_normals(mesh::object& mesh, double t);
