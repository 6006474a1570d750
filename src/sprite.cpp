#include "sprite.h"

#include <cmath>

#include "area.h"
#include "util/log.h"
#include "util/rstate.h"

sprite::~sprite() {
  if (parent) log_line('!', "sprite dtor warning: sprite ``", name, "'' is still open");
  step_soundable_profile.clear();
  soundable.release();
  renderable.release();
  mover.release();
  particle.release();
}

ref<sprite> sprite::create(area* parent, const std::string& name, const vecco<double, 3>& position) {
  ref<sprite> s(new sprite);
  s->open(parent, name, position);
  return s;
}

void sprite::open(area* a, const std::string& sprite_name, const vecco<double, 3>& position) {
  parent = a;
  if (name != sprite_name) ++renames;
  name = sprite_name;
  particle = ref<::particle>(new ::particle);
  particle->p = position;
  radius = 0;
}

void sprite::close() {
  if (!parent) {
    log_line('*', "sprite close fatal: sprite ``", name, "'' isn't open");
    return;
  }
  parent = nullptr;
}

void sprite::set_mover(const ref<::mover>& m) {
  mover = m;
  if (mover && particle) mover->update(particle.get(), 0.0);
}

void sprite::set_renderable(const ref<::renderable>& r) {
  renderable = r;
  // Computed once: the bounds of most kinds never change.
  if (renderable) radius = get_renderable_radius(*renderable);
}

void sprite::set_soundable(const ref<::soundable>& s) {
  soundable = s;
  if (soundable) soundable->set_particle(particle);
}

bool sprite::is_soundable_finished() const { return soundable ? soundable->is_finished() : true; }

void sprite::set_event_filter_counter(double seconds) {
  event_filter_flag = true;
  event_filter_counter = seconds;
}

void sprite::update(sstate* listener, double dt) {
  event_filter_counter -= dt;
  if (event_filter_counter < 0) {
    event_filter_counter = 0;
    event_filter_flag = false;
  } else {
    event_filter_flag = event_filter_counter > 0;
  }

  const vecco<double, 3> kept_p = particle->p;
  const double kept_face_angle = particle->face_angle;

  if (mover) mover->update(particle.get(), dt);

  // The sway force halves once every 0.1 s of game time, however the frames cut it.
  sway_timer -= dt;
  if (!(sway_timer > -2000)) {
    // Twenty thousand halvings or more (or a step that is not a number):
    // every finite force is 0 by then, and an endless step cannot spin here.
    for (int i = 0; i < 3; ++i) particle->sway_f[i] = 0;
    sway_timer = std::isfinite(sway_timer) ? 0.1 + std::fmod(sway_timer, 0.1) : 0.1;
  }
  while (sway_timer <= 0) {
    for (int i = 0; i < 3; ++i) particle->sway_f[i] *= 0.5;
    sway_timer += 0.1;
  }

  particle->prev_p = kept_p;
  particle->prev_face_angle = kept_face_angle;

  if (renderable) renderable->update(particle.get(), dt);
  if (soundable) soundable->update(listener, dt);
}

void sprite::render(rstate* rs) {
  if (!renderable) return;
  const vecco<double, 3>& p = particle->p;
  // z grows downward: at or above the ceiling while the player is indoors.
  if (parent && parent->player_inside && parent->inside_altitude >= p[2]) return;
  for (const double* plane : rs->planes)
    if (plane[0] * p[0] + plane[1] * p[1] + plane[2] * p[2] + plane[3] <= -radius) return;
  renderable->render(particle.get(), rs);
}
