#pragma once
// The screen resolutions the setup launcher offers for a display's modes.
#include <string>
#include <vector>

#include "display_modes.h"

// "Auto", then "<w>x<h>" for each mode of 24 or 32 bits per pixel, at least
// 600 high and at least 1.2 times as wide as high, once per size, in the
// order of the list. Logs each mode as added or skipped.
std::vector<std::string> resolution_entries(const std::vector<display_mode>& modes);
