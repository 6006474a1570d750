#pragma once
// The story mode (mode 4): scenes that the scripts build in the mode's UI
// context, driven by the script table `story`, over the world's sky (cleared
// every frame, its background shown on request), with at most one lens
// effect on top of everything. The world itself stands still; only its sky
// keeps moving.
#include "lenseffect.h"
#include "lui/context.h"
#include "play.h"
#include "util/ref.h"

class play_story : public play {
 public:
  void init(lua_State* L) override;
  void open() override;
  void close() override;
  void update(double dt) override;
  bool handle_event(const SDL_Event* e) override;
  void render() override;

  lua_State* L = nullptr;
  lui::context context;  // "story_dt"
  bool show_sky_flag = false;
  ref<::lenseffect> lenseffect;  // drawn above the UI; empty when none
};

// The maker that init_playmodes uses for story, and story_mode as what it is.
play* make_play_story();
play_story* get_story_mode();
