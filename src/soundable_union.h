#pragma once
// Several soundables run as one: every child sounds from the union's source.
#include <vector>

#include "soundable.h"

class soundable_union : public soundable {
 public:
  // Builds each table of "soundables"; one that cannot be built is skipped.
  void init(lua_State* L) override;
  void update(sstate* listener, double dt) override;
  // Every child is finished; an empty union is.
  bool is_finished() override;

  std::vector<ref<soundable>> children;
};
