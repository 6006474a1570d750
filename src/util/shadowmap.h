#pragma once
// Depth-offset settings of the shadow pass, copied from the options at start-up.
extern double polygon_offset_factor;
extern double polygon_offset_units;
