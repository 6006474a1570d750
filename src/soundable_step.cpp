#include "soundable_step.h"

std::map<std::string, std::vector<step_soundable_layer>> step_soundable_profiles;

namespace {

struct pitch_variant {
  const char* suffix;
  double rate_factor;
};

const pitch_variant pitch_variants[] = {
    {"_low", 0.8 * 0.8}, {"_midlow", 0.8}, {"", 1.0}, {"_midhigh", 1.25}, {"_high", 1.25 * 1.25},
};

}  // namespace

void soundable_step::add_profile_layer(const std::string& profile, const std::string& layer, double rate,
                                       double rate_swing, double volume, double volume_swing) {
  for (const pitch_variant& v : pitch_variants)
    step_soundable_profiles[profile + v.suffix].push_back(
        {layer, rate * v.rate_factor, rate_swing, volume * 0.25, volume_swing});
}
