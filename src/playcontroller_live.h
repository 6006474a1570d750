#pragma once
// The SDL play controller: paces each frame to the option fps_lock, reads
// SDL's events, mouse and keyboard, and keeps the save slots in the user folder.
#include <cstdint>

#include "playcontroller.h"

class playcontroller_live : public playcontroller {
 public:
  std::vector<saveslot_entry> get_saveslots() override;
  void load_saveslot(int index, lua_State* L) override;
  bool save_saveslot(int index, lua_State* L, int& error) override;
  void del_saveslot(int index) override;
  // Seeds the script random stream with the calendar time and returns it.
  int seed_random() override;
  void start_timer() override;
  double wait_frame() override;
  bool poll_event(SDL_Event* e) override;
  int get_mouse_state(int* x, int* y) override;
  bool is_key_down(int scancode) override;
  int render_mode(int gl_mode) override;

  uint32_t last_ticks = 0;
  const uint8_t* key_state = nullptr;
  int key_count = 0;
};

// The shortest frame in milliseconds for an fps_lock value: 15 for 0 (or
// anything below 1), else 1000 / n clamped to 15..65.
int frame_period_ms(double fps_lock);
// A measured frame cut to a multiple of 4 ms, in seconds.
double frame_seconds(int32_t elapsed_ms);

// Start-up's step that makes playcontroller_instance; 0.
int control_open();
