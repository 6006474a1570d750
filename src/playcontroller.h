#pragma once
// The one way the game reaches the platform for frame pacing, input and
// persistence. This base does nothing: it never waits, delivers no events
// and has no save slots.
#include <SDL.h>

#include <lua.hpp>
#include <vector>

#include "saveslot.h"

class playcontroller {
 public:
  virtual ~playcontroller() = default;
  virtual std::vector<saveslot_entry> get_saveslots() { return {}; }
  virtual void load_saveslot(int, lua_State*) {}
  // True when the slot's file was replaced; else `error` is the errno of
  // the failure, 0 when there is no such slot.
  virtual bool save_saveslot(int, lua_State*, int& error) {
    error = 0;
    return false;
  }
  virtual void del_saveslot(int) {}
  virtual int seed_random() { return 0; }
  virtual void start_timer() {}
  // The frame's length in seconds.
  virtual double wait_frame() { return 0.0; }
  // True with the event stored while events are queued.
  virtual bool poll_event(SDL_Event*) { return false; }
  // The SDL button mask, the point relative to the viewport.
  virtual int get_mouse_state(int* x, int* y) {
    *x = 0;
    *y = 0;
    return 0;
  }
  virtual bool is_key_down(int) { return false; }
  virtual int render_mode(int) { return 0; }
};

// The program's controller: made by control_open, deleted at shutdown.
extern playcontroller* playcontroller_instance;
