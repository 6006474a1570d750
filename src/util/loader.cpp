#include "util/loader.h"

#include "util/filesys.h"
#include "util/log.h"

loader* loader_instance = nullptr;

int loader::set_transparent(bool transparent) {
  transparent_ = transparent;
  return 0;
}

ref<fileglob> loader::open_glob(const std::string& archive_path) {
  ref<fileglob> glob(new fileglob);
  if (glob->open(archive_path, transparent_) != 0) return ref<fileglob>();
  return glob;
}

int loader::set_dlc(const std::string& prefix, const std::string& archive_path) {
  log_line('-', "loader: set dlc ``", prefix, "'' filename ``", archive_path, "''");
  ref<fileglob> glob = open_glob(archive_path);
  if (!glob) {
    log_line('*', "loader set dlc fatal: couldn't open dlc glob ``", archive_path, "''");
    return -1;
  }
  dlc_set_ = true;
  dlc_prefix_ = prefix;
  dlc_glob_ = glob;
  return 0;
}

int loader::add_glob(const std::string& archive_path) {
  log_line('-', "loader: add glob ``", archive_path, "''");
  ref<fileglob> glob = open_glob(archive_path);
  if (!glob) {
    log_line('*', "loader add glob fatal: couldn't open glob ``", archive_path, "''");
    return -1;
  }
  globs_.push_back(glob);
  return 0;
}

bool loader::exists(const std::string& name) {
  if (dlc_set_ && dlc_glob_->exists(dlc_prefix_ + name)) return true;
  for (ref<fileglob>& glob : globs_)
    if (glob->exists(name)) return true;
  return false;
}

int loader::read(std::vector<char>& out, const std::string& name) {
  if (dlc_set_) {
    std::string dlc_name = dlc_prefix_ + name;
    if (dlc_glob_->exists(dlc_name)) return dlc_glob_->read(out, dlc_name);
    // While an expansion is set, its world replaces the base game's.
    if (name.compare(0, 6, "world/") == 0) {
      log_line('*', "loader read fatal: dlc is set, but couldn't find ``", dlc_name, "'' which is in world/");
      return -1;
    }
  }
  for (ref<fileglob>& glob : globs_)
    if (glob->exists(name)) return glob->read(out, name);
  log_line('*', "loader read fatal: couldn't find ``", name, "'' in any glob");
  return -1;
}

void loader::load_textfile_lines(const std::string& name, std::vector<std::string>& lines) {
  std::vector<char> bytes;
  if (read(bytes, name) != 0) {
    log_line('*', "load textfile lines fatal: couldn't load block for ``", name, "''");
    return;
  }
  std::string line;
  for (char c : bytes) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
}

void loader::reset() {
  dlc_set_ = false;
  dlc_prefix_.clear();
  dlc_glob_.release();
  globs_.clear();
}

void loader::guarantee_dir(const std::string& folder) {
  if (!transparent_ || path_exists(folder)) return;
  log_line('-', "loader guarantee dir: making area dir: ", folder);
  mkdir_recurse(folder);
}
