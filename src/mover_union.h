#pragma once
// Several movers run in a row on one body, each seeing what the ones before
// it wrote. Built from the list "movers" of mover tables.
#include <vector>

#include "mover.h"

class mover_union : public mover {
 public:
  void init(lua_State* L) override;
  void update(particle* body, double dt) override;

  std::vector<ref<mover>> children;
};
