#include "soundable_sequence.h"

#include "util/log.h"
#include "util/luahelp.h"

void soundable_sequence::init(lua_State* L) {
  noloop_flag = luahelp::table_get_bool(L, "noloop_flag", false);
  luahelp::for_each_list_element(L, "steps", [&](int i) {
    if (lua_istable(L, -1)) {
      ref<soundable> child = generate_soundable(L);
      if (!child) {
        log_line('!', "soundable sequence init warning: couldn't initialize step ", i, ", skipping");
        return;
      }
      steps.push_back({true, child, 0});
      // The first sound is current from the start, through any waits before it.
      if (!current) current = child;
    } else if (lua_type(L, -1) == LUA_TNUMBER || lua_type(L, -1) == LUA_TSTRING) {
      int is_number = 0;
      const double seconds = lua_tonumberx(L, -1, &is_number);
      if (is_number) steps.push_back({false, ref<soundable>(), seconds});
    }
  });
  index = 0;
  wait_counter = 0;
}

void soundable_sequence::update(sstate* listener, double dt) {
  if (current) {
    pass_source_to(*current);
    current->update(listener, dt);
  }
  if (index >= steps.size()) return;
  // Once below 0 the counter rests there: the steps after a wait follow one
  // a frame until the next wait.
  if (wait_counter >= 0) {
    wait_counter -= dt;
    if (wait_counter > 0) return;
  }
  const step& s = steps[index];
  if (s.is_sound)
    current = s.sound;
  else
    wait_counter = s.wait;
  ++index;
  if (index >= steps.size() && !noloop_flag) index = 0;
}

bool soundable_sequence::is_finished() { return noloop_flag && index >= steps.size(); }
