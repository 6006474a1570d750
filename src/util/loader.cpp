/*
 * Finds named data files in a set of archives and turns them into bytes, text lines, images,
 * textures or samples. find_serving picks the archive and the entry name, read fetches the bytes,
 * and the image, texture and sample loaders decode them and cache successful results by name. The
 * transparent flag is handed to an archive at the moment it is opened, so set_transparent must run
 * before set_dlc and add_glob to affect them.
 */
#include "util/loader.h"

#include <GL/glew.h>

#include <cstdlib>

#include "util/filesys.h"
#include "util/log.h"
#include "util/png_codec.h"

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

// The archive is opened before any member changes, so a failure leaves an earlier expansion in
// force. It also means that dlc_set_ implies a usable dlc_glob_, which exists and find_serving
// dereference without a check. The caches are left alone: a name already loaded keeps its earlier
// result until clear_caches.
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

// While an expansion is set, its world replaces the base game's: world files
// come from its archive alone.
bool loader::world_from_dlc_only(const std::string& name) const {
  // Tests the name as the caller gave it, before the prefix is added. compare stops at the end of
  // a short name, so "world" just fails to match.
  return dlc_set_ && name.compare(0, 6, "world/") == 0;
}

std::string loader::transparent_path(const std::string& name) const {
  if (!transparent_) return "";
  if (dlc_set_) {
    const std::string dlc_name = dlc_prefix_ + name;
    // A world name gives the expansion's path even when no such file exists, because a read would
    // not fall back to the base file either.
    if (path_exists(dlc_name) || world_from_dlc_only(name)) return dlc_name;
  }
  return name;
}

// With prefix "x/", "font/a" is tried as "x/font/a" in the expansion and then as "font/a" in each
// base archive, while "world/a" is tried as "x/world/a" alone. The entry is set even when null is
// returned, and read quotes it in its message. The pointer is borrowed: it lasts only while the
// loader holds that archive.
fileglob* loader::find_serving(const std::string& name, std::string& entry) {
  if (dlc_set_) {
    entry = dlc_prefix_ + name;
    if (dlc_glob_->exists(entry)) return dlc_glob_.get();
    if (world_from_dlc_only(name)) return nullptr;
  }
  entry = name;
  for (ref<fileglob>& glob : globs_)
    if (glob->exists(name)) return glob.get();
  return nullptr;
}

bool loader::serves(const std::string& name) {
  std::string entry;
  return find_serving(name, entry) != nullptr;
}

int loader::read(std::vector<char>& out, const std::string& name) {
  std::string entry;
  if (fileglob* glob = find_serving(name, entry)) return glob->read(out, entry);
  if (world_from_dlc_only(name))
    log_line('*', "loader read fatal: dlc is set, but couldn't find ``", entry, "'' which is in world/");
  else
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
  // The bytes "a\n\nb" give "a", "" and "b", while "a\n" gives only "a". A carriage return is kept
  // as part of its line.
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

ref<image> loader::load_image(const std::string& name) {
  auto cached = image_cache_.find(name);
  if (cached != image_cache_.end()) return cached->second;
  std::vector<char> bytes;
  if (read(bytes, name) != 0) {
    log_line('*', "loader load image fatal: couldn't load block ``", name, "''");
    return ref<image>();
  }
  SDL_Surface* surface = load_png_from_memory_sdl_surface(bytes.data(), bytes.size());
  if (!surface) {
    log_line('*', "loader load image fatal: couldn't load image from block ``", name, "''; not a png file?");
    return ref<image>();
  }
  ref<image> result = image_from_sdl_surface(surface);
  // The image holds converted copies of the pixels, so the surface can go whether or not the
  // conversion succeeded.
  SDL_FreeSurface(surface);
  if (!result) {
    log_line('*', "load image fatal: couldn't create image from SDL surface ``", name, "''");
    return ref<image>();
  }
  image_cache_[name] = result;
  return result;
}

ref<texture> loader::load_texture(const std::string& name, bool nearest, bool clamp) {
  auto cached = texture_cache_.find(name);
  if (cached != texture_cache_.end()) return cached->second;
  std::vector<char> bytes;
  if (read(bytes, name) != 0) {
    log_line('*', "loader load texture fatal: couldn't load block ``", name, "''");
    return ref<texture>();
  }
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  if (load_png_from_memory_raw_rgba32(bytes.data(), bytes.size(), &pixels, &width, &height) != 0) {
    log_line('*', "loader load texture fatal: couldn't load texture ``", name, "''");
    return ref<texture>();
  }
  ref<texture> result = create_texture(pixels, width, height, GL_RGBA, nearest, clamp);
  // The decoded buffer is released here whatever create_texture returned, and with free, not
  // delete.
  std::free(pixels);
  if (result) texture_cache_[name] = result;
  return result;
}

ref<sample> loader::load_sample(const std::string& name) {
  auto cached = sample_cache_.find(name);
  if (cached != sample_cache_.end()) return cached->second;
  std::vector<char> bytes;
  if (read(bytes, name) != 0) {
    log_line('*', "load sample fatal: couldn't load block for ``", name, "''");
    return ref<sample>();
  }
  ref<sample> result = sample_from_wav_memory(bytes.data(), bytes.size(), name);
  if (!result) return ref<sample>();
  result->sample_tracer_record.set_label(name);
  sample_cache_[name] = result;
  return result;
}

void loader::clear_caches() {
  texture_cache_.clear();
  sample_cache_.clear();
  image_cache_.clear();
}

// The caches must go together with the archives: otherwise a name loaded from the dropped archives
// would still be answered from the cache after new ones are added.
void loader::reset() {
  dlc_set_ = false;
  dlc_prefix_.clear();
  dlc_glob_.release();
  globs_.clear();
  clear_caches();
}

void loader::guarantee_dir(const std::string& folder) {
  if (!transparent_ || path_exists(folder)) return;
  log_line('-', "loader guarantee dir: making area dir: ", folder);
  mkdir_recurse(folder);
}
