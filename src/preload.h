#pragma once
// The end of start-up: the samples and images of the two preload lists are
// loaded behind a loading bar and held for the whole run, and the player is
// warned about every corrupted save slot.
#include <vector>

#include "util/ref.h"
#include "util/sample.h"
#include "util/texture.h"

// Held from start-up to the first two steps of the shutdown.
extern std::vector<ref<sample>> preloaded_samples;
extern std::vector<ref<texture>> preloaded_textures;

// One frame of the loading bar at `fraction` (0 to 1) of the viewport's
// width, shown at once; leaves the GL clear colour at (0, 0, 0, 0).
void draw_loading_bar(double fraction);

// Loads "data/sound_files_preload.txt" and "data/image_files_preload.txt",
// then sets the loader's texture downscaler from the options.
void preload_assets();

// One corrupted-save screen for each invalid slot of the controller, in slot order.
void warn_about_corrupted_saveslots();
