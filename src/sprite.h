#pragma once
// A named object that lives in an area: the player, a creature, a door. Its
// body is a particle; a mover moves it, a renderable draws it and a
// soundable makes its sounds, each optional and replaceable at any time.
//
//   ref<sprite> s = sprite::create(a, "door", {{3, 4, 0}});
//   a->add_sprite(s);
//   ... area update: s->update(listener, dt); area render: s->render(rs) ...
#include <cstdint>
#include <string>

#include "mover.h"
#include "particle.h"
#include "renderable.h"
#include "soundable.h"
#include "util/ref.h"
#include "util/tracer.h"
#include "util/vecco.h"

class area;
class rstate;
class sstate;

class sprite {
 public:
  TRACED_CLASS(sprite);
  std::string name;
  ref<::particle> particle;  // set from open on
  ref<::mover> mover;
  ref<::renderable> renderable;
  ref<::soundable> soundable;
  int pickable = 0;  // nonzero: drawn in the pick pass
  int layer = 0;     // 0 drawn with the scene, 1 late, after the lens effects
  std::string step_soundable_profile;
  bool event_filter_flag = false;
  double event_filter_counter = 0;  // seconds of game time
  area* parent = nullptr;           // not owned; null while not open
  double radius = 0;                // culling radius
  double sway_timer = 0;            // seconds until the sway force halves again
  bool deleted = false;             // the area drops it at its next clean-up
  // How often open gave it another name. Beside `deleted`, which every
  // lookup reads: the area's index tells a rename since an entry by it.
  uint32_t renames = 0;

  sprite() = default;
  virtual ~sprite();
  sprite(const sprite&) = delete;
  sprite& operator=(const sprite&) = delete;

  static ref<sprite> create(area* parent, const std::string& name, const vecco<double, 3>& position);
  // Opens the sprite in the area with a fresh body at the position. The
  // name changes only here, so that a rename is counted.
  void open(area* parent, const std::string& name, const vecco<double, 3>& position);
  void close();

  // A new mover is run once with dt 0, so it can place the body at once.
  void set_mover(const ref<::mover>& m);
  void set_renderable(const ref<::renderable>& r);
  // The soundable hears from the sprite's body; an empty handle removes the sound.
  void set_soundable(const ref<::soundable>& s);
  bool is_soundable_finished() const;
  void set_pick(int pick) { pickable = pick; }
  void set_layer(int l) { layer = l; }
  void set_step_soundable_profile(const std::string& profile) { step_soundable_profile = profile; }
  void set_event_filter_counter(double seconds);

  void update(sstate* listener, double dt);
  // Draws nothing above the cut-away while the player is indoors, nor
  // outside the view.
  void render(rstate* rs);
};
