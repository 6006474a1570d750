#pragma once
// The play modes and their registry. The game is always in one of four modes
// (explore, build, title, story), each one object derived from `play`; the
// registry holds one object per mode and the id of the current one. The
// control loop gives the current mode its steps, its events and its render.
#include <SDL.h>

#include <lua.hpp>
#include <string>

#include "util/tracer.h"

class play {
 public:
  // Every mode counts as one instance of "play".
  TRACED_CLASS(play);

  // Never calls close and never calls into the scripts.
  virtual ~play() = default;
  virtual void init(lua_State*) {}
  virtual void open() {}
  virtual void close() {}
  virtual void update(double) {}
  // True when the mode consumed the event.
  virtual bool handle_event(const SDL_Event*) { return false; }
  virtual void render() {}
};

// The build mode changes nothing itself; terrains, block grids and
// renderables switch to their build visuals while its id is current. With
// the flag set the block-grid cut-away would use the truncated sum of the two.
class play_build : public play {
 public:
  bool cutaway_flag = false;
  double cutaway_base = 0.0;
  double cutaway_offset = 0.0;
};

enum playmode_id {
  playmode_none = 0,
  playmode_explore = 1,
  playmode_build = 2,
  playmode_title = 3,
  playmode_story = 4
};

// Owning pointers; null until the first init_playmodes and after free_playmodes.
extern play* explore_mode;
extern play_build* build_mode;
extern play* title_mode;
extern play* story_mode;
extern int cur_playmode;

play* make_play_explore();
play* make_play_title();
play* make_play_story();

// How init_playmodes makes the explore, title and story modes. A null maker
// leaves its mode absent: get_playmode then gives null for its id.
struct playmode_makers {
  play* (*explore)() = make_play_explore;
  play* (*title)() = make_play_title;
  play* (*story)() = make_play_story;
};
extern playmode_makers playmode_maker;

// "explore" 1, "build" 2, "title" 3, "story" 4, exactly; anything else 0.
int playmode_from_name(const std::string& name);
// Makes explore, build and story anew (the old ones are deleted without a
// close), the title once, and leaves the title current.
void init_playmodes(lua_State* L);
// Closes the current mode, makes the id current and opens its mode; an id
// without a mode leaves none current. The current id does nothing.
void switch_playmode(int id);
// The current mode's object; null for no mode or a mode not made.
play* get_playmode();
// Deletes every mode without closing it; no mode is current afterwards.
void free_playmodes();
