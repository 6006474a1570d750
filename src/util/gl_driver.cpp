#include "util/gl_driver.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

bool is_dri_driver(const char* path) {
  static constexpr char suffix[] = "_dri.so";
  const size_t length = std::strlen(path);
  return length >= sizeof suffix && std::strcmp(path + length - (sizeof suffix - 1), suffix) == 0;
}

// The vendor libraries that load the driver keep blocks of their own too
// (EGL's display records, when SDL runs on its offscreen driver).
bool is_mesa_vendor_library(const char* path) {
  const char* name = std::strrchr(path, '/');
  name = name ? name + 1 : path;
  return std::strncmp(name, "libEGL_mesa.so", 14) == 0 || std::strncmp(name, "libGLX_mesa.so", 14) == 0;
}

int collect_driver(dl_phdr_info* info, size_t, void* paths) {
  if (info->dlpi_name && (is_dri_driver(info->dlpi_name) || is_mesa_vendor_library(info->dlpi_name)))
    static_cast<std::vector<std::string>*>(paths)->push_back(info->dlpi_name);
  return 0;
}

}  // namespace

int keep_gl_driver_loaded() {
  // The loader's list is walked under its lock; dlopen comes after.
  std::vector<std::string> paths;
  dl_iterate_phdr(collect_driver, &paths);
  int count = 0;
  for (const std::string& path : paths) {
    // RTLD_NOLOAD only finds the loaded object; RTLD_NODELETE then holds it
    // past every later dlclose, so our own handle can go.
    if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE)) {
      dlclose(handle);
      ++count;
    }
  }
  return count;
}
