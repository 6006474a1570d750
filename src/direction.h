#pragma once
// The sides of an area, or compass directions: 0 n, 1 e, 2 s, 3 w, 4 u, 5 d.
// x grows toward the east and y toward the south, so w is the edge x = 0 and
// n the edge y = 0; e and s lie at the largest coordinate of their axis.
#include <string>

// The index of the one-letter name ("n" ... "d", case-sensitive); -1 for any other text.
int direction_from_name(const std::string& name);
// Indexes outside 0 to 5 give -1 from these three.
int opposite_direction(int direction);
// The axis that varies along the edge: 0 x, 1 y, 2 z.
int direction_axis(int direction);
// The axis that is fixed on the edge.
int direction_cross_axis(int direction);
// True for e and s only.
bool direction_is_max_side(int direction);
