#include "util/shadowmap.h"

double polygon_offset_factor = 0.75;
double polygon_offset_units = 0;
