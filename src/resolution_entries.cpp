/*
 * Filters a display's modes into menu strings, keeping pointers to the accepted modes to spot
 * repeated sizes.
 */
#include "resolution_entries.h"

#include <algorithm>

#include "util/log.h"

namespace {

bool wide_enough(const display_mode& mode) {
  // Single precision, as the choice has always been made.
  float ratio = static_cast<float>(mode.width) / static_cast<float>(std::max(mode.height, 1));
  // 1280x1024 gives 1.25 and passes, while a portrait 1080x1920 gives about 0.56 and fails. A
  // height of 0 is divided as 1.
  return ratio >= 1.2f;
}

}  // namespace

std::vector<std::string> resolution_entries(const std::vector<display_mode>& modes) {
  std::vector<std::string> entries{"Auto"};
  std::vector<const display_mode*> accepted;
  for (const display_mode& mode : modes) {
    int bpp = mode.bits_per_pixel;
    // Only accepted modes count as seen, so a 16-bit mode skipped earlier does not block a 32-bit
    // one of the same size.
    bool duplicate = std::any_of(accepted.begin(), accepted.end(), [&mode](const display_mode* seen) {
      return seen->width == mode.width && seen->height == mode.height;
    });
    if ((bpp == 32 || bpp == 24) && mode.height > 599 && wide_enough(mode) && !duplicate) {
      log_line('-', "setoptions ctor: adding mode ", bpp, "bpp ", mode.width, "x", mode.height);
      accepted.push_back(&mode);
      entries.push_back(std::to_string(mode.width) + "x" + std::to_string(mode.height));
    } else {
      log_line('-', "setoptions ctor: skipping mode ", bpp, "bpp ", mode.width, "x", mode.height);
    }
  }
  return entries;
}
