/*
 * Checks how the install base is cut from an executable's path and where the home folder comes
 * from when HOME is unset.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "folders.h"

namespace {

TEST(Folders, InstallBaseOfTheExecutable) {
  EXPECT_EQ(install_base_of("/opt/game/bin/prog"), "/opt/game/");
  EXPECT_EQ(install_base_of("/prog"), "/");
  EXPECT_EQ(install_base_of(""), "");
}

TEST(Folders, HomeWithoutHomeVariableComesFromThePasswordDatabase) {
  const char* saved = std::getenv("HOME");
  // Copied because the pointer from getenv may no longer be valid after unsetenv.
  std::string kept = saved ? saved : "";
  unsetenv("HOME");
  std::string home = home_folder();
  if (saved) setenv("HOME", kept.c_str(), 1);
  const struct passwd* pw = getpwuid(getuid());
  EXPECT_EQ(home, pw && pw->pw_dir ? pw->pw_dir : "");
}

}  // namespace
