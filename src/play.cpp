/*
 * Owns the mode objects and tracks the current one by its id, which mode_of maps to an object.
 * init_playmodes builds the objects and makes the title current, switch_playmode closes one mode
 * and opens another, and free_playmodes deletes them all. The globals below are the shared state,
 * so a mode pointer kept elsewhere can dangle after a repeated init or a free.
 */
#include "play.h"

play* explore_mode = nullptr;
play_build* build_mode = nullptr;
play* title_mode = nullptr;
play* story_mode = nullptr;
int cur_playmode = playmode_none;
playmode_makers playmode_maker;

namespace {

play* mode_of(int id) {
  switch (id) {
    case playmode_explore:
      return explore_mode;
    case playmode_build:
      return build_mode;
    case playmode_title:
      return title_mode;
    case playmode_story:
      return story_mode;
    default:
      return nullptr;
  }
}

template <typename Mode>
void remake(Mode*& slot, Mode* (*make)(), lua_State* L) {
  delete slot;
  slot = make ? make() : nullptr;
  if (slot) slot->init(L);
}

play_build* make_build() { return new play_build; }

}  // namespace

int playmode_from_name(const std::string& name) {
  if (name == "explore") return playmode_explore;
  if (name == "build") return playmode_build;
  if (name == "title") return playmode_title;
  if (name == "story") return playmode_story;
  return playmode_none;
}

void init_playmodes(lua_State* L) {
  remake(explore_mode, playmode_maker.explore, L);
  remake(build_mode, make_build, L);
  remake(story_mode, playmode_maker.story, L);
  // The title object survives a repeated init; if its maker gave null before, it is tried again.
  if (!title_mode && playmode_maker.title) {
    title_mode = playmode_maker.title();
    if (title_mode) title_mode->init(L);
  }
  if (cur_playmode == playmode_title) return;
  // The mode that was current has been replaced: the new object of that id
  // gets the close, as a freshly made mode.
  if (cur_playmode == playmode_explore || cur_playmode == playmode_build || cur_playmode == playmode_story)
    if (play* mode = mode_of(cur_playmode)) mode->close();
  cur_playmode = playmode_title;
  if (title_mode) title_mode->open();
}

void switch_playmode(int id) {
  if (id == cur_playmode) return;
  if (play* mode = mode_of(cur_playmode)) mode->close();
  // The id changes between the two calls: close still sees the old mode through get_playmode, and
  // open already sees the new one.
  cur_playmode = id;
  if (play* mode = mode_of(id)) mode->open();
}

play* get_playmode() { return mode_of(cur_playmode); }

void free_playmodes() {
  // Cleared first, so get_playmode gives null while the modes are being deleted.
  cur_playmode = playmode_none;
  delete explore_mode;
  explore_mode = nullptr;
  delete build_mode;
  build_mode = nullptr;
  delete title_mode;
  title_mode = nullptr;
  delete story_mode;
  story_mode = nullptr;
}
