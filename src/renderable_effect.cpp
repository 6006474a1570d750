/*
 * Wraps one child renderable and changes the GL state around its drawing. lua_init reads the
 * settings and builds the child, update advances the child and the texture motion, and render
 * applies the state, draws the child and undoes the state in reverse order. The two meet in
 * texcoord_translation, which update writes and render loads into the texture matrix.
 * texture_matrix_flag, settled once in lua_init, decides whether that matrix is touched.
 */
#include "renderable_effect.h"

#include <GL/glew.h>

#include <cmath>

#include "game_rn.h"
#include "util/log.h"
#include "util/luahelp.h"
#include "util/rstate.h"

namespace {

constexpr double two_pi = 6.283185307179586;

void read_vec3(lua_State* L, const char* name, double* out, double fallback) {
  const vecco<double, 3> v = luahelp::table_get_vec3(L, name, {{fallback, fallback, fallback}});
  for (int i = 0; i < 3; ++i) out[i] = v[i];
}

// The comparison is exact, so even a scale of 1.0001 turns the texture matrix on.
bool all_equal(const double* v, double value) { return v[0] == value && v[1] == value && v[2] == value; }

}  // namespace

int texgen_mode_from_name(const std::string& name) {
  if (name == "SPHERE_MAP") return GL_SPHERE_MAP;
  if (name == "REFLECTION_MAP") return GL_REFLECTION_MAP;
  if (name == "NORMAL_MAP") return GL_NORMAL_MAP;
  return 0;
}

// GL_ZERO is itself 0, so it can't be offered here while 0 stands for unset.
int blend_func_from_name(const std::string& name) {
  if (name == "ONE") return GL_ONE;
  if (name == "SRC_ALPHA") return GL_SRC_ALPHA;
  if (name == "ONE_MINUS_SRC_ALPHA") return GL_ONE_MINUS_SRC_ALPHA;
  if (name == "SRC_COLOR") return GL_SRC_COLOR;
  if (name == "ONE_MINUS_SRC_COLOR") return GL_ONE_MINUS_SRC_COLOR;
  return 0;
}

void renderable_effect::lua_init(lua_State* L) {
  // The script stream advances once for every effect, "seed" given or not.
  const int default_seed = game::draw_RN_seed();
  // Widening through int64_t extends the sign, so a seed of -1 becomes the largest 64-bit value.
  rng.seed(static_cast<uint64_t>(static_cast<int64_t>(luahelp::table_get_int(L, "seed", default_seed))));
  base = generate_renderable_from_table(L, "base", false);

  read_vec3(L, "texcoord_scale", texcoord_scale, 1);
  read_vec3(L, "texcoord_offset", texcoord_offset, 0);
  read_vec3(L, "texcoord_slide", texcoord_slide, 0);
  texcoord_wave_axis = luahelp::table_get_int(L, "texcoord_wave_axis", 0);
  texcoord_wave_rate = luahelp::table_get_number(L, "texcoord_wave_rate", 0);
  texcoord_wave_range = luahelp::table_get_number(L, "texcoord_wave_range", 0);
  // The table gives the phase in cycles: 0.25 becomes a quarter turn, about 1.571 radians.
  texcoord_wave_phase = luahelp::table_get_number(L, "texcoord_wave_phase", 0) * two_pi;
  if (texcoord_wave_axis < 0 || texcoord_wave_axis > 2) {
    // The axis indexes the three texture coordinates.
    log_line('!', "renderable effect lua init warning: texcoord_wave_axis ", texcoord_wave_axis,
             " is not 0, 1 or 2; ignoring the wave");
    // Axis 0 keeps the index into wave_offset valid, and a zero range keeps the wave from turning
    // on texture_matrix_flag below.
    texcoord_wave_axis = 0;
    texcoord_wave_range = 0;
  }
  jump_flag = luahelp::table_get_bool(L, "jump_flag", false);
  jump_time = luahelp::table_get_number(L, "jump_time", 0.65);
  texgen_mode_s = texgen_mode_from_name(luahelp::table_get_string(L, "texgen_mode_s", ""));
  texgen_mode_t = texgen_mode_from_name(luahelp::table_get_string(L, "texgen_mode_t", ""));
  blend_func_src = blend_func_from_name(luahelp::table_get_string(L, "blend_func_src", ""));
  blend_func_dst = blend_func_from_name(luahelp::table_get_string(L, "blend_func_dst", ""));
  disable_depth_mask = luahelp::table_get_bool(L, "disable_depth_mask", false);
  disable_depth_test = luahelp::table_get_bool(L, "disable_depth_test", false);
  sky_stencil_flag = luahelp::table_get_bool(L, "sky_stencil_flag", false);

  // Of the wave settings only the range counts, since rate and phase move nothing when it is 0.
  texture_matrix_flag = !all_equal(texcoord_scale, 1) || !all_equal(texcoord_offset, 0) ||
                        !all_equal(texcoord_slide, 0) || texcoord_wave_range != 0;
  jump_countdown = 0;  // the first update refreshes the translation
}

void renderable_effect::update(particle* body, double dt) {
  if (!base) return;
  base->update(body, dt);
  if (texture_matrix_flag) {
    for (int i = 0; i < 3; ++i) texcoord_offset[i] += texcoord_slide[i] * dt;
    // Wrapping keeps the phase small however long the effect runs. From phase 0, a rate of 0.5 and
    // a dt of 0.5 reach a quarter turn, where the offset equals the full range.
    texcoord_wave_phase = std::fmod(texcoord_wave_phase + two_pi * texcoord_wave_rate * dt, two_pi);
    wave_offset[texcoord_wave_axis] = std::sin(texcoord_wave_phase) * texcoord_wave_range;
  }
  if (jump_flag) {
    jump_countdown -= dt;
    // The slide and the wave above have already advanced, so the next jump lands where smooth
    // motion would have been by then.
    if (jump_countdown > 0) return;  // the translation holds between jumps
    // With a jump_time of 0.65 and a draw of 0.5 the next interval is 0.4875 s. Any overshoot of
    // the old countdown is dropped.
    jump_countdown = jump_time * (0.5 + 0.5 * rng.uniform());
  }
  for (int i = 0; i < 3; ++i) texcoord_translation[i] = texcoord_offset[i] + wave_offset[i];
}

void renderable_effect::render(particle* body, rstate* rs) {
  if (!base) return;
  if (rs->pass == 12) {
    base->render(body, rs);
    return;
  }
  if (texgen_mode_s) {
    glEnable(GL_TEXTURE_GEN_S);
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, texgen_mode_s);
  }
  if (texgen_mode_t) {
    glEnable(GL_TEXTURE_GEN_T);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, texgen_mode_t);
  }
  if (texture_matrix_flag) {
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    // GL applies the last call first, so coordinates are shifted and then scaled: 0.5 with
    // translation 0.25 and scale 2 gives 1.5.
    glScaled(texcoord_scale[0], texcoord_scale[1], texcoord_scale[2]);
    glTranslated(texcoord_translation[0], texcoord_translation[1], texcoord_translation[2]);
    // The child's own matrix calls must act on the modelview matrix, not on the texture matrix.
    glMatrixMode(GL_MODELVIEW);
  }
  // Both factors have to be named; one alone changes nothing. Enabling GL_BLEND is left to the
  // child, as renderable_cube does in its render.
  const bool blend_set = blend_func_src && blend_func_dst;
  if (blend_set) glBlendFunc(static_cast<GLenum>(blend_func_src), static_cast<GLenum>(blend_func_dst));
  if (disable_depth_mask) glDepthMask(GL_FALSE);
  if (disable_depth_test) glDisable(GL_DEPTH_TEST);
  if (sky_stencil_flag) begin_sky_stencil();

  base->render(body, rs);

  if (sky_stencil_flag) end_sky_stencil();
  // From here on fixed values are put back, not the ones found on entry, so whatever draws next
  // gets depth testing, depth writes and ordinary alpha blending.
  if (disable_depth_test) glEnable(GL_DEPTH_TEST);
  if (disable_depth_mask) glDepthMask(GL_TRUE);
  if (blend_set) glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  if (texture_matrix_flag) {
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
  }
  if (texgen_mode_t) glDisable(GL_TEXTURE_GEN_T);
  if (texgen_mode_s) glDisable(GL_TEXTURE_GEN_S);
}

// Without a child lo and hi stay as the caller set them.
void renderable_effect::get_bounds(vecco<double, 3>& lo, vecco<double, 3>& hi) {
  if (base) base->get_bounds(lo, hi);
}
