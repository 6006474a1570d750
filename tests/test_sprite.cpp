/*
 * Checks a sprite without the game around it: its life from open to close, what one update does to
 * its body and parts, and when render draws it. Within an update the mover moves the body first,
 * and the renderable and the soundable follow with the new pose. Probes write their calls into a
 * shared log, which is how that order is seen. A sprite opened in an area has to be closed or
 * finished before it goes, or its destructor logs a warning.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "area.h"
#include "log_capture.h"
#include "sprite.h"
#include "sprite_probes.h"

namespace {

using vec3 = vecco<double, 3>;

// Without an area the sprite does not count as open, so its destructor logs nothing and the test
// needs no finish.
ref<sprite> make(area* parent = nullptr) { return sprite::create(parent, "door", {{3, 4, -1}}); }

// Closed quietly, so the end of a test logs nothing about it.
void finish(const ref<sprite>& s) { s->parent = nullptr; }

TEST(Sprite, OpenGivesAFreshBodyAtThePosition) {
  area a;
  ref<sprite> s = make(&a);
  EXPECT_EQ(s->parent, &a);
  EXPECT_EQ(s->name, "door");
  ASSERT_TRUE(s->particle);
  EXPECT_EQ(s->particle->p[0], 3);
  EXPECT_EQ(s->particle->p[2], -1);
  EXPECT_EQ(s->particle->radius, 1.0);
  EXPECT_EQ(s->pickable, 0);
  EXPECT_EQ(s->layer, 0);
  EXPECT_FALSE(s->deleted);

  // Opening again starts the body over.
  const ref<particle> old = s->particle;
  // old keeps the first body alive, so the new one cannot land at the same address. The values set
  // here differ from a fresh body's, which makes the reset visible.
  old->v = {{1, 1, 1}};
  old->face_angle = 2;
  s->radius = 5;
  s->open(&a, "gate", {{7, 8, 0}});
  EXPECT_NE(s->particle, old);
  EXPECT_EQ(s->particle->v[0], 0);
  EXPECT_EQ(s->particle->face_angle, 0);
  EXPECT_EQ(s->particle->p[0], 7);
  EXPECT_EQ(s->name, "gate");
  EXPECT_EQ(s->radius, 0);
  finish(s);
}

TEST(Sprite, CloseTwiceAndDestroyingAnOpenSpriteAreReported) {
  area a;
  log_capture log;
  {
    ref<sprite> s = make(&a);
    // close clears parent, and a null parent is what makes a sprite count as closed.
    s->close();
    EXPECT_EQ(s->parent, nullptr);
    s->close();
    EXPECT_EQ(log.take(), "* sprite close fatal: sprite ``door'' isn't open\n");
  }
  EXPECT_EQ(log.take(), "");
  { ref<sprite> s = make(&a); }
  EXPECT_EQ(log.take(), "! sprite dtor warning: sprite ``door'' is still open\n");
}

TEST(Sprite, EventFilterCountsDownWithTheGameTime) {
  // Three steps of 0.4 overshoot 1.0 by 0.2; the counter stops at 0 instead of going negative, and
  // the flag falls with it. A step of 0 changes nothing.
  struct step_case {
    double counter;
    std::vector<double> steps;
    double left;
    bool flag;
  } cases[] = {
      {1.0, {0.4}, 0.6, true},
      {1.0, {0.4, 0.4}, 0.2, true},
      {1.0, {0.4, 0.4, 0.4}, 0, false},
      // A step of exactly what is left.
      {0.5, {0.5}, 0, false},
      {0.5, {0}, 0.5, true},
  };
  for (const step_case& c : cases) {
    ref<sprite> s = make();
    s->set_event_filter_counter(c.counter);
    EXPECT_TRUE(s->event_filter_flag);
    for (double dt : c.steps) s->update(nullptr, dt);
    EXPECT_NEAR(s->event_filter_counter, c.left, 1e-12) << c.counter << " " << c.steps.size();
    EXPECT_EQ(s->event_filter_flag, c.flag) << c.counter << " " << c.steps.size();
  }
}

TEST(Sprite, SwayForceHalvesEveryTenthOfASecond) {
  ref<sprite> s = make();
  s->particle->sway_f = {{8, -16, 1}};
  // The timer starts at 0 and each halving adds 0.1: after a step of 0.25 it takes three, which
  // turn 8 into 1 and leave 0.05.
  s->update(nullptr, 0.25);
  EXPECT_DOUBLE_EQ(s->particle->sway_f[0], 1);
  EXPECT_DOUBLE_EQ(s->particle->sway_f[1], -2);
  EXPECT_DOUBLE_EQ(s->particle->sway_f[2], 0.125);
  EXPECT_NEAR(s->sway_timer, 0.05, 1e-12);
  s->update(nullptr, 0.04);
  EXPECT_DOUBLE_EQ(s->particle->sway_f[0], 1);
  // However the time is cut: two more steps of 0.01 reach the next tenth.
  for (int i = 0; i < 2; ++i) s->update(nullptr, 0.01);
  EXPECT_DOUBLE_EQ(s->particle->sway_f[0], 0.5);
}

TEST(Sprite, AnEndlessStepEndsWithTheForceGone) {
  // 1e12 seconds would be 1e13 halvings, and infinity or NaN would never be counted down, so
  // update cannot take the tenths one at a time. The timer still has to end in its usual range.
  for (double dt : {1e12, std::numeric_limits<double>::infinity(), std::nan("")}) {
    ref<sprite> s = make();
    s->particle->sway_f = {{8, 8, 8}};
    s->update(nullptr, dt);
    EXPECT_EQ(s->particle->sway_f[0], 0) << dt;
    EXPECT_GT(s->sway_timer, 0) << dt;
    EXPECT_LE(s->sway_timer, 0.1) << dt;
  }
}

TEST(Sprite, OneStepMovesThenRecordsThePoseThenUpdatesTheParts) {
  probe_calls log;
  ref<sprite> s = make();
  auto* r = new probe_renderable(log);
  s->set_renderable(ref<renderable>(r));
  s->set_soundable(ref<soundable>(new probe_soundable(log)));
  // Each call of the probe moves the body by 1 in x, and the hook turns it by 1. The call on
  // installing makes 3 into 4 and 0.5 into 1.5, and the frame after it goes on to 5 and 2.5.
  auto* m = new probe_mover(log, {{1, 0, 0}});
  s->particle->face_angle = 0.5;
  m->hook = [](particle* body, double) { body->face_angle += 1; };
  s->set_mover(ref<mover>(m));
  // The new mover ran once with dt 0 before any frame.
  ASSERT_EQ(log.calls, (std::vector<std::string>{"mover 0.000000"}));
  EXPECT_EQ(s->particle->p[0], 4);
  log.calls.clear();

  s->update(nullptr, 0.1);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"mover 0.100000", "renderable update", "soundable update"}));
  // The previous pose is the one before this step's mover ran.
  EXPECT_EQ(s->particle->prev_p[0], 4);
  EXPECT_EQ(s->particle->p[0], 5);
  EXPECT_DOUBLE_EQ(s->particle->prev_face_angle, 1.5);
  EXPECT_DOUBLE_EQ(s->particle->face_angle, 2.5);
  EXPECT_EQ(r->seen_prev_p[0], 4);
  EXPECT_EQ(r->seen_p[0], 5);
}

TEST(Sprite, SoundableHearsFromTheBody) {
  probe_calls log;
  ref<sprite> s = make();
  EXPECT_TRUE(s->is_soundable_finished());
  auto* sound = new probe_soundable(log);
  s->set_soundable(ref<soundable>(sound));
  EXPECT_EQ(sound->source_particle, s->particle);
  EXPECT_FALSE(s->is_soundable_finished());
  sound->finished = true;
  EXPECT_TRUE(s->is_soundable_finished());
  s->set_soundable(ref<soundable>());
  EXPECT_TRUE(s->is_soundable_finished());
}

// A renderable whose box reaches (-1, -2, -2) to (2, 0, 0).
class boxed_renderable : public renderable {
 public:
  void get_bounds(vecco<double, 3>& lo, vecco<double, 3>& hi) override {
    lo = {{-1, -2, -2}};
    hi = {{2, 0, 0}};
  }
};

TEST(Sprite, TheRadiusComesFromTheRenderablesBoxOnce) {
  probe_calls log;
  ref<sprite> s = make();
  s->set_renderable(ref<renderable>(new boxed_renderable));
  EXPECT_DOUBLE_EQ(s->radius, 3);
  // A renderable that reports nothing has radius 0.
  s->set_renderable(ref<renderable>(new probe_renderable(log)));
  EXPECT_EQ(s->radius, 0);
}

TEST(Sprite, AnEmptyRenderableKeepsTheRadius) {
  probe_calls log;
  ref<sprite> s = make();
  s->set_renderable(ref<renderable>(new probe_renderable(log)));
  // The probe left the radius at 0, so a value is set by hand that a recomputation would
  // overwrite.
  s->radius = 2.5;
  s->set_renderable(ref<renderable>());
  EXPECT_FALSE(s->renderable);
  EXPECT_EQ(s->radius, 2.5);
}

// The planes of a view that sees everything with x > 0 (one plane a x + d, d = 0).
rstate view_of_positive_x() {
  rstate rs;
  // A plane with a zero normal has the value 1000 at every point, so it hides nothing; only plane
  // 3, set below, cuts the view.
  for (auto& plane : rs.planes) {
    plane[0] = 0;
    plane[1] = 0;
    plane[2] = 0;
    plane[3] = 1000;
  }
  rs.planes[3][0] = 1;
  rs.planes[3][3] = 0;
  return rs;
}

TEST(Sprite, DrawsOnlyInsideTheViewAndBelowTheCutAway) {
  probe_calls log;
  area a;
  rstate rs = view_of_positive_x();
  ref<sprite> s = sprite::create(&a, "lamp", {{1, 0, -2.5}});
  // Nothing to draw.
  s->render(&rs);
  EXPECT_TRUE(log.calls.empty());
  s->set_renderable(ref<renderable>(new probe_renderable(log)));
  // This has to come after set_renderable, which takes the radius from the renderable and would
  // put it back to 0.
  s->radius = 0.5;

  // At x = -0.49 a sphere of radius 0.5 still reaches over the plane; at -0.5 it only touches it
  // and is culled. Smaller z is higher, so indoors -2.5 is under the ceiling of -3.0, while -3.0
  // and -3.5 are cut away.
  struct draw_case {
    double x, z;
    bool inside;
    bool drawn;
  } cases[] = {
      {1, -2.5, false, true},
      {-0.49, -2.5, false, true},
      // Exactly the radius behind a plane is culled.
      {-0.5, -2.5, false, false},
      {1, -2.5, true, true},
      // At or above the ceiling while the player is indoors.
      {1, -3.0, true, false},
      {1, -3.5, true, false},
      {1, -3.0, false, true},
  };
  for (const draw_case& c : cases) {
    log.calls.clear();
    s->particle->p = {{c.x, 0, c.z}};
    a.player_inside = c.inside;
    a.inside_altitude = -3.0;
    s->render(&rs);
    EXPECT_EQ(log.calls.size(), c.drawn ? 1u : 0u) << c.x << " " << c.z << " " << c.inside;
  }
  finish(s);
}

}  // namespace
