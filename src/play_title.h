#pragma once
// The title screen (mode 3), driven by the script table `title_ui`. It is
// the mode every reset returns to, and the one through which a reload hands
// the chosen slot back to the scripts. The world is neither stepped nor
// drawn while it is current.
#include "lui/context.h"
#include "play.h"
#include "sky.h"
#include "util/ref.h"

class play_title : public play {
 public:
  void init(lua_State* L) override;
  void open() override;
  void close() override;
  void update(double dt) override;
  bool handle_event(const SDL_Event* e) override;
  void render() override;
  // title_ui.continue(index + 1): scripts count slots from 1.
  void continue_saveslot(int index);

  lua_State* L = nullptr;
  lui::context context;  // "title_dt"
  ref<::sky> sky;        // the title's own, apart from the world's

 private:
  void call_title(const char* function);
};

// The maker that init_playmodes uses for the title.
play* make_play_title();
// continue_saveslot on the title mode, when there is one.
void continue_title_saveslot(int index);
