#pragma once
// Several UI renderables drawn as one, in list order (later ones on top).
#include <vector>

#include "lui/renderable.h"
#include "util/ref.h"

namespace lui {

class renderable_union : public renderable {
 public:
  // Builds the children from the list "renderables"; a child that fails is left out.
  void lua_init(lua_State* L) override;
  void control(const std::map<std::string, std::string>& params) override;
  void update(double dt) override;
  void render() override;
  // The largest width and the largest height of the children.
  rpos get_size() override;

  std::vector<ref<renderable>> children;
};

}  // namespace lui
