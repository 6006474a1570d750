/*
 * Keeps one shared map from names to colours; get_color hands out a copy, so registering a name
 * again leaves colours fetched earlier as they were.
 */
#include "lui/color.h"

#include <map>

#include "util/log.h"

namespace lui {

namespace {

std::map<std::string, fcolor> registered_colors;

}  // namespace

void register_color(const std::string& name, const fcolor& color) { registered_colors[name] = color; }

fcolor get_color(const std::string& name) {
  auto found = registered_colors.find(name);
  if (found != registered_colors.end()) return found->second;
  log_line('!', "lui get color warning: couldn't find color ``", name, "'' in registered colors map, returning white");
  return {1, 1, 1, 1};
}

}  // namespace lui
