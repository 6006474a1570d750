/*
 * Derives the data folder from the running executable's path and the player's folder from the home
 * folder, and keeps both in shared strings. find_data_and_user_folders has to run first, because
 * the other steps build on the base folder and the missing-home flag it sets.
 */
#include "folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "util/filesys.h"
#include "util/log.h"

std::string data_folder;
std::string data_folder_status;
std::string user_folder_base;
std::string user_folder;
std::string world_prefix;
std::string music_prefix;

namespace {
bool home_missing = false;
}  // namespace

std::string install_base_of(const std::string& exe_path) {
  std::string base = string_through_last(exe_path, '/');
  // Without dropping this slash the second cut would end at the same place. A lone "/" is kept, so
  // /prog gives "/".
  if (base.size() > 1 && base.back() == '/') base.pop_back();
  return string_through_last(base, '/');
}

std::string home_folder() {
  // A HOME that is set but empty is returned as it is, without asking the password database.
  if (const char* home = std::getenv("HOME")) return home;
  if (const struct passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "";
}

void find_data_and_user_folders() {
  data_folder_status = "linux release version";
  char link[1024] = {0};
  ssize_t n = readlink("/proc/self/exe", link, 1000);
  // readlink writes no terminating zero, so its returned length bounds the string; a failure gives
  // an empty path.
  std::string exe = n > 0 ? std::string(link, static_cast<size_t>(n)) : std::string();
  std::string base = install_base_of(exe);
  data_folder = base + "share/marrowvale/";
  if (path_exists(data_folder + "data.glob")) {
    data_folder_status += "; using share/marrowvale from base exec path ``" + base + "''";
  } else {
    data_folder_status += "; data.glob not found, using base path";
    data_folder = "";
  }
  std::string home = home_folder();
  home_missing = home.empty();
  // No home: files of the player land in the working folder.
  user_folder_base = home_missing ? "" : home + "/.marrowvale/";
}

void make_user_folder_base() {
  // An empty base stands for the working folder, which needs no creating.
  if (!user_folder_base.empty()) mkdir_recurse(user_folder_base);
}

void log_folder_warnings() {
  if (home_missing) log_line('!', "find data and user folders warning: no home folder; using the working folder");
}

void open_user_folder(const std::string& save_version) {
  // Version "2002" gives ".marrowvale/2002/" under the home folder, or the relative "2002/"
  // without a home.
  user_folder = user_folder_base + save_version + "/";
  if (!path_exists(user_folder)) mkdir_recurse(user_folder);
  log_line('-', "open user folder: user folder: ", user_folder);
}

std::string get_user_folder_base() { return user_folder_base; }
std::string get_user_folder() { return user_folder; }
std::string get_data_folder() { return data_folder; }
std::string get_world_prefix() { return world_prefix; }
std::string get_music_prefix() { return music_prefix; }
