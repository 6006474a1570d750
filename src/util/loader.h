#pragma once
// Turns a data-file name into bytes: first the expansion archive (whose
// entries carry the expansion's prefix), then the base archives in the order
// they were added.
#include <map>
#include <string>
#include <vector>

#include "util/fileglob.h"
#include "util/image.h"
#include "util/ref.h"
#include "util/sample.h"
#include "util/texture.h"

class loader {
 public:
  int set_transparent(bool transparent);
  void set_texture_downscaler(int downscaler) { texture_downscaler_ = downscaler; }
  int get_texture_downscaler() const { return texture_downscaler_; }
  int set_dlc(const std::string& prefix, const std::string& archive_path);
  int add_glob(const std::string& archive_path);

  bool exists(const std::string& name);
  // Whether `read` takes the name from an archive that holds it. Unlike
  // `exists` it keeps the expansion's rule for "world/" names, so a name it
  // denies is missing to `read`, however many base archives hold it.
  bool serves(const std::string& name);
  // In transparent mode, the loose file that a read of `name` opens (the
  // expansion's, while one is set); "" when reads come from archives.
  std::string transparent_path(const std::string& name) const;
  int read(std::vector<char>& out, const std::string& name);
  // Appends the file's lines, split at each newline byte; a last line without
  // one is appended when it is not empty.
  void load_textfile_lines(const std::string& name, std::vector<std::string>& lines);

  // Each name is decoded once and cached until clear_caches; a failure is
  // not cached. A cached texture keeps the flags of its first load.
  ref<image> load_image(const std::string& name);
  ref<texture> load_texture(const std::string& name, bool nearest, bool clamp);
  ref<sample> load_sample(const std::string& name);
  // Handles that callers hold stay alive.
  void clear_caches();

  // Back to the constructed state, but for the transparent flag and the downscaler.
  void reset();
  // In transparent mode, creates a missing folder (for saving world files).
  void guarantee_dir(const std::string& folder);
  std::string get_dlc_prefix() const { return dlc_prefix_; }

 private:
  // Opens an archive with the transparent flag; empty when it cannot be opened.
  ref<fileglob> open_glob(const std::string& archive_path);
  // The archive `read` takes the name from, with the entry name it has there;
  // null when none serves it.
  fileglob* find_serving(const std::string& name, std::string& entry);
  bool world_from_dlc_only(const std::string& name) const;

  bool transparent_ = false;
  bool dlc_set_ = false;
  std::string dlc_prefix_;
  ref<fileglob> dlc_glob_;
  int texture_downscaler_ = 1;
  std::vector<ref<fileglob>> globs_;
  std::map<std::string, ref<texture>> texture_cache_;
  std::map<std::string, ref<sample>> sample_cache_;
  std::map<std::string, ref<image>> image_cache_;
};

// The single loader; null before start-up creates it.
extern loader* loader_instance;
