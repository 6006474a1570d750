#pragma once
// The explore mode (mode 1): the player walks the world. Each frame it steps
// the world and the script table `explore`, takes the camera's targets from
// that table, eases the camera, keeps the sound listener at the camera's
// eye, and draws the world with the scripts' lens effects and its UI on top.
// It hands keys and the mouse to the scripts and picks sprites for them.
// The game's rules live in the scripts.
#include <map>
#include <string>
#include <vector>

#include "automap2.h"
#include "explore_camera.h"
#include "lenseffect.h"
#include "lui/context.h"
#include "play.h"
#include "sprite.h"
#include "sstate.h"
#include "util/ref.h"
#include "util/rstate.h"
#include "util/vecco.h"

class play_explore : public play {
 public:
  void init(lua_State* L) override;
  void open() override;
  void close() override;
  void update(double dt) override;
  bool handle_event(const SDL_Event* e) override;
  void render() override;

  // Stores the effect under the name; an empty handle removes the name.
  void add_lenseffect(const std::string& name, const ref<lenseffect>& effect);
  bool has_lenseffect(const std::string& name) const { return lenseffects.count(name) != 0; }
  // A new automapper of the world's current area, from the text at the
  // altitude; without a current area the old one stays, after a fatal line.
  void set_automapper(const std::string& rep, double altitude);
  // "" without an automapper.
  std::string get_automapper_rep() const { return automapper ? automapper->get_rep() : std::string(); }
  // Moves the camera onto the settings of the `explore` table at once.
  void warp_camera();
  // The sprite of the current area under the mouse, or empty: through the
  // GL selection buffer with the picking switch set, else by colour id.
  ref<sprite> pick_sprite();
  ref<sprite> pick_sprite_select();
  ref<sprite> pick_sprite_color();

  // The walk over a selection buffer of `size` values holding `hits`
  // records (negative after an overflow): the name of the nearest record,
  // the later one among equals, or -1 when no record has a name.
  static int nearest_selection_name(const uint32_t* buffer, int size, int hits);

  std::map<std::string, ref<lenseffect>> lenseffects;  // never holds an empty handle
  std::vector<ref<lenseffect>> lenseffect_draw_list;   // by order, then name; rebuilt each update
  lua_State* L = nullptr;
  lui::context context;      // "explore_dt"
  ref<automap2> automapper;  // empty until the scripts ask for one
  camera_struct camera;
  rstate render_state;  // of the world passes, picking and unprojection
  sstate listener;
  vecco<double, 3> mouse_pos{{0, 0, 0}};  // window pixels of the last motion, y from the top
  vecco<double, 3> mouse_world_pos{{0, 0, 0}};
  bool open_flag = false;
  // Camera targets from the scripts.
  vecco<double, 3> view_center{{0, 0, 0}};
  double view_altitude = 0;
  double view_angle = 1.5707963267948966;
  double tilt_angle = 0;
  // The picking switch, from the option enhanced_flag: GL selection, not colour ids.
  bool select_picking = false;

  // The world's steps of one update beyond the first when the current area
  // keeps changing.
  static constexpr int most_area_repeats = 8;

 private:
  void grab_camera_vars();
  void step_world(double dt, double time_factor);
  void update_automapper(double dt);
  void set_render_state_from_camera();
  void update_mouse_world_pos();
  void call_mousemotion();
  void call_key(const char* function, int32_t keycode);
};

// The maker that init_playmodes uses for explore, and explore_mode as what it is.
play* make_play_explore();
play_explore* get_explore_mode();
