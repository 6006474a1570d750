#pragma once
// A transparent loader over a temporary working folder, the script random
// stream, and writers for the environment images the sky and the time of day
// load ("data/environment/..."), drawn by the test itself.
#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "game_rn.h"
#include "log_capture.h"
#include "temp_folder.h"
#include "util/filesys.h"
#include "util/image.h"
#include "util/loader.h"
#include "util/png_fixture.h"

using rgba8 = std::array<uint8_t, 4>;

class environment_folder {
 public:
  environment_folder() {
    if (!game::RN) game::init_RN();
    log_capture quiet;
    loader_.set_transparent(true);
    loader_.add_glob("data.glob");
    old_loader_ = loader_instance;
    loader_instance = &loader_;
  }
  ~environment_folder() { loader_instance = old_loader_; }
  environment_folder(const environment_folder&) = delete;
  environment_folder& operator=(const environment_folder&) = delete;

  void write_file(const std::string& name, const std::string& bytes) {
    mkdir_for_file(name);
    std::ofstream(name, std::ios::binary) << bytes;
  }
  // Pixels row after row, top row first.
  void write_png(const std::string& name, int width, int height, const std::vector<rgba8>& pixels) {
    std::vector<unsigned char> bytes;
    for (const rgba8& p : pixels) bytes.insert(bytes.end(), p.begin(), p.end());
    write_file(name, rgba_png(width, height, bytes));
  }
  void write_row(const std::string& name, const std::vector<rgba8>& row) {
    write_png(name, static_cast<int>(row.size()), 1, row);
  }
  // Daylight images of two columns: night (0 to 0.5 of the day) and day.
  void write_daylight(const rgba8& night_diffuse, const rgba8& day_diffuse, const rgba8& night_ambient,
                      const rgba8& day_ambient) {
    write_row("data/environment/daylight_diffuse.png", {night_diffuse, day_diffuse});
    write_row("data/environment/daylight_ambient.png", {night_ambient, day_ambient});
  }
  void write_sky_images(const std::vector<rgba8>& color_row, const std::vector<rgba8>& alpha_row) {
    write_row("data/environment/sky_color.png", color_row);
    write_row("data/environment/sky_alpha.png", alpha_row);
  }
  void write_stars(int size, const rgba8& color) {
    write_png("data/environment/stars.png", size, size, std::vector<rgba8>(size * size, color));
  }

  const std::string& path() const { return tmp_.path(); }

 private:
  temp_folder tmp_;
  scoped_working_folder working_{tmp_.path()};
  loader loader_;
  loader* old_loader_ = nullptr;
};

// An image made in memory, row after row; channels as bytes.
inline ref<image> make_image(int width, int height, const std::vector<rgba8>& pixels) {
  ref<image> img(new image);
  img->width = width;
  img->height = height;
  for (const rgba8& p : pixels) img->pixels.push_back({{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f}});
  return img;
}
