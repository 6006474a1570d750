#pragma once
// The optional expansion, chosen by the option "expansion_name".
#include <string>

struct expansion_record {
  std::string music_archive;  // "music.glob" without an expansion
  std::string key;            // "" without an expansion
  std::string save_version;
  double music_volume_factor;
  bool known;  // false: the name matched no expansion (and "None" is assumed)
};

expansion_record choose_expansion(const std::string& expansion_name);
