#pragma once
// Helpers for values that wrap around with period p > 0 (angles, times of day).

// fmod(a, p) for a > 0, else p - fmod(-a, p): so 0 wraps to p.
double wrap_mod(double a, double p);
// The distance of a and b over the period.
double wrapped_distance(double a, double b, double p);
// From a toward b by the fraction t, the short way round; in [0, p).
double wrapped_lerp(double a, double b, double t, double p);
// With period 1: toward whichever of b and c is nearer to a (c on a tie).
double wrapped_lerp_nearest(double a, double b, double c, double t);
