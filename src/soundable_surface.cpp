// The ground under a soundable: the name of the step sound of the terrain,
// block type or barrier sprite it stands on in the current area.
#include <string>
#include <vector>

#include "area.h"
#include "blockgrid.h"
#include "blocklabel.h"
#include "soundable.h"
#include "terrain.h"
#include "util/stringutil.h"
#include "world.h"

std::string soundable::surface_name() const {
  const area* a = cur_world ? cur_world->cur_area.get() : nullptr;
  if (!a) return "";
  vecco<double, 3> below = source_position();
  below[2] += 0.1;  // z grows downward
  const blocklabel label = blocklabel::get_label(a->get_block_label(below, true));
  switch (label.kind) {
    case blocklabel::kind_terrain: {
      const ref<terrain> t = a->find_terrain(label.name);
      return t ? t->step_sample : "";
    }
    case blocklabel::kind_block_type: {
      const std::vector<std::string> parts = split_string(label.name, "/");
      if (parts.size() < 2) return "";
      const ref<blockgrid> grid = a->find_blockgrid(parts[0]);
      if (!grid) return "";
      // A grid without that type, or without types at all, has no sound for it.
      const int type = grid->find_type(parts[1]);
      if (type < 0 || static_cast<size_t>(type) >= grid->types.size()) return "";
      return grid->types[static_cast<size_t>(type)].step_sample;
    }
    case blocklabel::kind_barrier: {
      const ref<sprite> owner = a->find_sprite(label.name);
      return owner ? owner->step_soundable_profile : "";
    }
    default:
      return "";
  }
}
