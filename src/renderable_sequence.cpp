/*
 * Keeps one child in current, the one that update advances and render draws, while a script of
 * steps decides when it changes. lua_init fills steps; update then counts timer down and moves
 * index along them. A replaced child gets no updates until its step comes round again.
 */
#include "renderable_sequence.h"

#include "util/log.h"
#include "util/luahelp.h"

void renderable_sequence::lua_init(lua_State* L) {
  noloop = luahelp::table_get_bool(L, "noloop_flag", false);
  luahelp::for_each_list_element(L, "steps", [&](int i) {
    if (lua_istable(L, -1)) {
      ref<renderable> shown = generate_renderable(L);
      if (!shown) {
        log_line('!', "renderable sequence init warning: couldn't initialize step ", i, ", skipping");
        return;
      }
      // The first show step is visible before the first update.
      if (!current) current = shown;
      steps.push_back({step_show, shown, 0});
    } else if (lua_isnumber(L, -1)) {
      steps.push_back({step_wait, ref<renderable>(), lua_tonumberx(L, -1, nullptr)});
    }
  });
  index = 0;
  timer = 0;
}

void renderable_sequence::update(particle* body, double dt) {
  if (current) current->update(body, dt);
  if (index >= static_cast<int>(steps.size())) return;
  if (timer >= 0) {
    timer -= dt;
    // After a wait of 0.25, updates of 0.1 leave 0.15, 0.05 and then -0.05, and that third update
    // already carries out the next step. The overshoot is dropped, not taken off the next wait.
    if (timer > 0) return;
  }
  const step& s = steps[index];
  if (s.kind == step_wait)
    timer = s.seconds;
  else
    current = s.shown;
  ++index;
  if (index == static_cast<int>(steps.size()) && !noloop) index = 0;
}

void renderable_sequence::render(particle* body, rstate* rs) {
  if (current) current->render(body, rs);
}

void renderable_sequence::get_bounds(vecco<double, 3>& lo, vecco<double, 3>& hi) {
  set_empty_box(lo, hi);
  for (auto& s : steps)
    if (s.kind == step_show) merge_child_box(*s.shown, lo, hi);
}
