#include "renderable_compile.h"

#include <GL/glew.h>

#include "util/log.h"
#include "util/rstate.h"

void renderable_compile::lua_init(lua_State* L) {
  base = generate_renderable_from_table(L, "base", false);
  if (!base) {
    log_line('*', "renderable compile lua init fatal: couldn't generate base renderable");
    return;
  }
  list = ref<displaylist>(new displaylist);
  list->create();
  needs_record = true;
}

void renderable_compile::render(particle* body, rstate* rs) {
  if (!base || !list) return;
  if (rs->pass == 12 && !rs->select_flag) {
    // Colour picking: the base draws its own pick colours.
    base->render(body, rs);
    return;
  }
  if (needs_record) {
    GLint outer = 0;
    glGetIntegerv(GL_LIST_INDEX, &outer);
    if (outer != 0) {
      // Inside an enclosing compile's recording: GL lists do not nest, so the
      // base draws into that recording and this one waits.
      base->render(body, rs);
      return;
    }
    list->begin();
    base->render(body, rs);
    list->end();
    needs_record = false;
  }
  glCallList(static_cast<GLuint>(list->list));
}

void renderable_compile::get_bounds(vecco<double, 3>& lo, vecco<double, 3>& hi) {
  if (base) base->get_bounds(lo, hi);
}
