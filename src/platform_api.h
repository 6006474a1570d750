#pragma once
// Seam to a platform's achievement service. No service stands behind it on
// this system: every call succeeds and only writes what it was asked to the log.
#include <string>

class platform_api {
 public:
  virtual ~platform_api() = default;

  // 0 on success.
  int init();
  void update();
  void close();
  void reset_all_achievements();
  void set_achievement(const std::string& name);
  void set_achievement_stat(const std::string& name, int value, bool is_threshold);
};

// Created at start-up; null when its init failed or after shutdown.
extern platform_api* platform_api_instance;
