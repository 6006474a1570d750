/*
 * Answers achievement calls without a service: init reports success, update and close do nothing,
 * and the three achievement calls each write one log line.
 */
#include "platform_api.h"

#include "util/log.h"

platform_api* platform_api_instance = nullptr;

int platform_api::init() { return 0; }

void platform_api::update() {}

void platform_api::close() {}

void platform_api::reset_all_achievements() { log_line('-', "platform api: reset all achievements"); }

void platform_api::set_achievement(const std::string& name) {
  log_line('-', "platform api: set achievement ``", name, "''");
}

void platform_api::set_achievement_stat(const std::string& name, int value, bool is_threshold) {
  log_line('-', "platform api: set achievement stat ``", name, "'' to ", value, ", is threshold? ",
           is_threshold ? 1 : 0);
}
