/*
 * Moves a point that a spring pulls back to the origin while a body's force, noise and a drifting
 * breeze push it about. init reads the constants from a Lua table and passes them to setup, which
 * seeds the generator and fills the noise ring; update then limits the time step and runs step,
 * which sums the forces and lets sway_move apply them. The free functions keep no state of their
 * own and change the vectors and timers handed to them.
 */
#include "swaysim.h"

#include "particle.h"
#include "util/log.h"
#include "util/luahelp.h"

namespace {

// Odd on purpose of the pairing: noise_vector takes two values a call, so a second pass round the
// ring pairs them differently.
constexpr int ring_size = 101;

}  // namespace

vecco<double, 3> sway_initial_breeze(rngen& random, double breeze_factor) {
  vecco<double, 3> b;
  for (int i = 0; i < 3; ++i) b[i] = 2 * random.uniform() - 1;
  // A zero vector has no direction that could be scaled.
  if (b.length() == 0) return {{1, 0, 0}};
  b.set_length(breeze_factor);
  return b;
}

// The pull grows with the square of the offset: with snapspeed 100 and snapback 1, an offset of
// 0.1 gives 1 and one of 0.5 gives 25. At the origin the force stays zero, as there is no
// direction to scale.
vecco<double, 3> sway_spring(const vecco<double, 3>& position, double snapspeed, double snapback) {
  const double offset = position.length();
  vecco<double, 3> spring{{-position[0], -position[1], -position[2]}};
  if (offset != 0) spring.set_length(snapspeed * (snapback * offset) * (snapback * offset));
  return spring;
}

// Works in ticks of 0.1, however long the frames are. A tick keeps three quarters of the breeze
// and adds a random vector of a quarter of breeze_factor, so the wind turns gradually. From a
// timer of 0, a dt of 0.05 runs one tick and leaves 0.05.
void sway_drift_breeze(rngen& random, vecco<double, 3>& breeze, double& timer, double breeze_factor, double dt) {
  timer -= dt;
  while (timer < 0) {
    vecco<double, 3> r;
    for (int i = 0; i < 3; ++i) r[i] = 2 * random.uniform() - 1;
    const double r_length = r.length();
    if (r_length != 0)
      for (int i = 0; i < 3; ++i) r[i] = r[i] * breeze_factor / r_length * 0.25;
    else
      r = {{0.25, 0, 0}};
    for (int i = 0; i < 3; ++i) breeze[i] = 0.75 * breeze[i] + r[i];
    timer += 0.1;
  }
}

// Velocity is updated before position, so the new force already acts on this move. The speed limit
// comes after the move and so shows from the next one.
void sway_move(vecco<double, 3>& position, vecco<double, 3>& velocity, const vecco<double, 3>& force, double dt,
               double max_speed, double max_distance, double dampening, double& dampening_timer) {
  for (int i = 0; i < 3; ++i) velocity[i] += force[i] * dt;
  for (int i = 0; i < 3; ++i) position[i] += velocity[i] * dt;
  if (velocity.length() > max_speed) velocity.set_length(max_speed);
  if (position.length() > max_distance) position.set_length(max_distance);

  dampening_timer -= dt;
  // Damping is applied per 0.1 of time and not per frame: a factor of 0.9 leaves about 0.35 of the
  // velocity after ten ticks.
  while (dampening_timer < 0) {
    for (int i = 0; i < 3; ++i) velocity[i] *= dampening;
    dampening_timer += 0.1;
  }
}

swaysim::swaysim() : acceleration{{0, 0, 0}}, position{{0, 0, 0}}, velocity{{0, 0, 0}}, breeze{{0, 0, 0}} {}

void swaysim::init(lua_State* L, int seed) {
  const double m = luahelp::table_get_number(L, "mass", 1);
  const double back = luahelp::table_get_number(L, "snapback", 1);
  const double speed = luahelp::table_get_number(L, "snapspeed", 100);
  const double damp = luahelp::table_get_number(L, "dampening", 0.9);
  const double noise = luahelp::table_get_number(L, "noise_factor", 0.1);
  const double wind = luahelp::table_get_number(L, "breeze_factor", 0);
  const double top_speed = luahelp::table_get_number(L, "max_speed", 100);
  const double reach = luahelp::table_get_number(L, "max_distance", 0.5);
  setup(seed, m, back, speed, damp, noise, wind, top_speed, reach);
}

void swaysim::setup(int seed, double m, double back, double speed, double damp, double noise, double wind,
                    double top_speed, double reach) {
  mass = m;
  snapback = back;
  snapspeed = speed;
  dampening = damp;
  noise_factor = noise;
  breeze_factor = wind;
  max_speed = top_speed;
  max_distance = reach;
  random.seed(static_cast<uint64_t>(static_cast<int64_t>(seed)));

  // The draws follow a fixed order, breeze first and then the ring; changing it would change the
  // motion that a given seed produces.
  breeze = sway_initial_breeze(random, breeze_factor);
  dampening_timer = 0;
  breeze_timer = 0;
  noise_ring.clear();
  for (int i = 0; i < ring_size; ++i) noise_ring.push_back(2 * random.uniform() - 1);
  ring_index = 0;
}

// A frame of 0.5 advances the simulation by only 0.1, which keeps a long pause from becoming one
// huge jump.
void swaysim::update(particle* body, double dt) { step(body, dt < 0.1 ? dt : 0.1); }

// The noise lies in the x-y plane. At index 100 it pairs the last value with the first and moves
// on to index 1.
vecco<double, 3> swaysim::noise_vector(double length) {
  const double x = noise_ring[ring_index % ring_size];
  const double y = noise_ring[(ring_index + 1) % ring_size];
  ring_index = (ring_index + 2) % ring_size;
  if (x == 0 && y == 0) return {{length, 0, 0}};
  vecco<double, 3> n{{x, y, 0}};
  n.set_length(length);
  return n;
}

void swaysim::step(particle* body, double dt) {
  if (!body) {
    log_line('*', "simulation sway update fatal: no body particle for simulation");
    return;
  }
  // An update before setup has no ring to draw noise from.
  if (noise_ring.size() != ring_size) return;

  const vecco<double, 3> spring = sway_spring(position, snapspeed, snapback);
  sway_drift_breeze(random, breeze, breeze_timer, breeze_factor, dt);

  for (int i = 0; i < 3; ++i) acceleration[i] = body->sway_f[i] / mass;
  const double push_length = acceleration.length();
  // Uses the length before the limit below: an acceleration of 10 with noise_factor 0.1 gives
  // noise of length 1, though the push itself is cut to 2. Without a push there is no noise.
  const vecco<double, 3> noise = noise_vector(push_length * noise_factor);
  vecco<double, 3> push = acceleration;
  if (push_length > 2) push.set_length(2);

  vecco<double, 3> force;
  for (int i = 0; i < 3; ++i) force[i] = spring[i] + push[i] + noise[i] + breeze[i];
  sway_move(position, velocity, force, dt, max_speed, max_distance, dampening, dampening_timer);
}
