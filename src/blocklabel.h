#pragma once
// Small integer ids for every kind of surface a point can stand on or be in,
// shared by the terrain and block surfaces, which store ids, not names.
// One registry for the whole program; an id is its record's position and
// stays valid until exit. Entry 0 is air.
#include <string>

struct blocklabel {
  static constexpr int kind_air = 0;
  static constexpr int kind_terrain = 1;     // name: the terrain's
  static constexpr int kind_block_type = 2;  // name: "<grid>/<type>"
  static constexpr int kind_barrier = 3;     // name: the barrier label

  int kind = kind_air;
  std::string name;
  bool air = false;  // counts as empty space when looking down for ground

  // The id of the (kind, name) pair, registered with `air` on first sight;
  // the air flag of a later call does not change the record.
  static int get_label_id(int kind, const std::string& name, bool air);
  // False, after a fatal line, for an id the registry never gave out.
  static bool is_label_air(int id);
  // A copy of the record; for an unknown id kind -1 with an empty name.
  static blocklabel get_label(int id);
};
