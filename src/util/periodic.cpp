/*
 * Reduces repeating values to one period and blends them there, moving one end up by a period
 * where that shortens the way.
 */
#include "util/periodic.h"

#include <algorithm>
#include <cmath>

double wrap_mod(double a, double p) { return a > 0 ? std::fmod(a, p) : p - std::fmod(-a, p); }

double wrapped_distance(double a, double b, double p) {
  double fb = std::fmod(b, p);
  return std::min(std::fabs(std::fmod(a + p, p) - fb), std::fabs(std::fmod(a, p) - fb));
}

double wrapped_lerp(double a, double b, double t, double p) {
  double d = wrap_mod(a, p), e = wrap_mod(b, p);
  double d2 = d, e2 = e;
  if (std::fabs(d - e) > std::fabs(p + d - e))
    d2 = p + d;
  else if (std::fabs(p + e - d) < std::fabs(e - d))
    e2 = p + e;
  // With p 1, d 0.9 and e 0.1, e2 is 1.1: halfway gives 1.0, which fmod folds to 0.
  double r = (1.0 - t) * d2 + t * e2;
  return std::fmod(std::fabs(r), p);
}

double wrapped_lerp_nearest(double a, double b, double c, double t) {
  if (wrapped_distance(a, b, 1.0) < wrapped_distance(a, c, 1.0)) return wrapped_lerp(a, b, t, 1.0);
  return wrapped_lerp(a, c, t, 1.0);
}
