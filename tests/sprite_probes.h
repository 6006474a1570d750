#pragma once
// Sprite components and simulations that record, in one shared list, what
// the sprite and the area ask of them and in which order.
#include <functional>
#include <string>
#include <vector>

#include "mover.h"
#include "particle.h"
#include "renderable.h"
#include "simulation.h"
#include "soundable.h"
#include "util/rstate.h"

struct probe_calls {
  std::vector<std::string> calls;
  void add(const std::string& call) { calls.push_back(call); }
};

// Moves the body by `step` per call, after the optional hook.
class probe_mover : public mover {
 public:
  explicit probe_mover(probe_calls& log, vecco<double, 3> step = {{0, 0, 0}}) : log_(log), step_(step) {}
  void update(particle* body, double dt) override {
    log_.add("mover " + std::to_string(dt));
    if (hook) hook(body, dt);
    for (int i = 0; i < 3; ++i) body->p[i] += step_[i];
  }
  std::function<void(particle*, double)> hook;

 private:
  probe_calls& log_;
  vecco<double, 3> step_;
};

// Keeps the body as its update saw it, and what each draw saw of the render state.
class probe_renderable : public renderable {
 public:
  explicit probe_renderable(probe_calls& log, const std::string& label = "renderable") : log_(log), label_(label) {}
  void update(particle* body, double) override {
    log_.add(label_ + " update");
    seen_p = body->p;
    seen_prev_p = body->prev_p;
  }
  void render(particle*, rstate* rs) override {
    log_.add(label_ + " render " + std::to_string(rs->pick_name));
    drawn_with_second_unit = rs->second_unit_enabled();
  }
  vecco<double, 3> seen_p{{0, 0, 0}}, seen_prev_p{{0, 0, 0}};
  bool drawn_with_second_unit = false;

 private:
  probe_calls& log_;
  std::string label_;
};

class probe_soundable : public soundable {
 public:
  explicit probe_soundable(probe_calls& log) : log_(log) {}
  void update(sstate*, double) override { log_.add("soundable update"); }
  bool is_finished() override { return finished; }
  bool finished = false;

 private:
  probe_calls& log_;
};

class probe_simulation : public simulation {
 public:
  probe_simulation(probe_calls& log, const std::string& simulation_name, bool finish_in_own_step = false)
      : log_(log), finish_in_own_step_(finish_in_own_step) {
    name = simulation_name;
  }
  void update(double) override {
    log_.add("simulation " + name);
    if (finish_in_own_step_) finished = true;
  }

 private:
  probe_calls& log_;
  bool finish_in_own_step_;
};
