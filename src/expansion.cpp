/*
 * Maps the option's exact, case-sensitive text to a settings record, with the base game as
 * fallback.
 */
#include "expansion.h"

expansion_record choose_expansion(const std::string& expansion_name) {
  if (expansion_name == "Duskwend") return {"duskwend_i_music.glob", "duskwend_i", "4008", 0.75, true};
  bool known = expansion_name.empty() || expansion_name == "None";
  return {"music.glob", "", "2002", 1.0, known};
}
