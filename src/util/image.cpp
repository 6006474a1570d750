/*
 * Turns an SDL surface into a float RGBA picture and looks single pixels up in it.
 * image_from_sdl_surface checks the depth, then hands vector::assign a begin and an end
 * surface_pixels, which step through the surface's bytes and convert each channel through a table
 * built on first use. Where SDL asks for a lock, it is held until the copy is complete.
 */
#include "util/image.h"

#include <array>
#include <cstddef>
#include <iterator>

#include "util/log.h"

vecco<float, 4> image::get_pixel(int32_t x, int32_t y) const {
  // The test has to precede the casts: a negative coordinate turned into size_t would index far
  // outside the vector. Pixel (2, 1) of an image 4 wide is element 2 + 4 * 1 = 6.
  if (x < 0 || y < 0 || x >= width || y >= height) return {{1, 1, 1, 1}};
  return pixels[static_cast<size_t>(x) + static_cast<size_t>(width) * static_cast<size_t>(y)];
}

namespace {

// Each byte value's float once, rather than a division per channel.
const std::array<float, 256>& byte_levels() {
  static const auto levels = [] {
    std::array<float, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = i / 255.0f;
    return t;
  }();
  return levels;
}

// Walks a surface's pixels in row order, yielding each as float RGBA, so the
// image's pixels are built in one pass without being zeroed first. Rows are
// stepped by the pitch: a 24-bit surface pads its rows to four bytes.
class surface_pixels {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = vecco<float, 4>;
  using difference_type = std::ptrdiff_t;
  using pointer = const value_type*;
  using reference = value_type;

  surface_pixels(const uint8_t* base, size_t pitch, size_t stride, size_t width, size_t index)
      : base_(base), pitch_(pitch), stride_(stride), width_(width), index_(index) {
    locate();
  }
  value_type operator*() const {
    const std::array<float, 256>& level = byte_levels();
    return {{level[p_[0]], level[p_[1]], level[p_[2]], stride_ == 4 ? level[p_[3]] : 1.0f}};
  }
  surface_pixels& operator++() {
    ++index_;
    // After a row's last pixel, adding the stride could land in the padding, so locate works the
    // address out afresh: at width 3, index 3 becomes row 1, column 0.
    if (++x_ == width_) {
      locate();
    } else {
      p_ += stride_;
    }
    return *this;
  }
  surface_pixels operator++(int) {
    surface_pixels before = *this;
    ++*this;
    return before;
  }
  // Only the position is compared, so both iterators must walk the same surface.
  bool operator==(const surface_pixels& other) const { return index_ == other.index_; }
  bool operator!=(const surface_pixels& other) const { return index_ != other.index_; }

 private:
  void locate() {
    // A zero width must not reach the division; begin and end are then both index 0 and no pixel
    // is read.
    const size_t y = width_ ? index_ / width_ : 0;
    x_ = width_ ? index_ % width_ : 0;
    p_ = base_ + y * pitch_ + x_ * stride_;
  }

  const uint8_t* base_;
  size_t pitch_, stride_, width_, index_;
  size_t x_ = 0;
  const uint8_t* p_ = nullptr;
};

}  // namespace

ref<image> image_from_sdl_surface(SDL_Surface* surface) {
  if (!surface) return ref<image>();
  const int bits = surface->format->BitsPerPixel;
  if (bits != 24 && bits != 32) {
    log_line('*', "image load fatal: unsupported BPP ", bits);
    return ref<image>();
  }
  ref<image> result(new image);
  image& img = *result;
  img.width = surface->w;
  img.height = surface->h;
  const size_t w = static_cast<size_t>(surface->w > 0 ? surface->w : 0);
  const size_t h = static_cast<size_t>(surface->h > 0 ? surface->h : 0);
  const bool locked = SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) == 0;
  const auto* base = static_cast<const uint8_t*>(surface->pixels);
  const size_t pitch = static_cast<size_t>(surface->pitch), stride = static_cast<size_t>(bits / 8);
  // The forward category lets assign count the pixels and allocate once. The end iterator, at
  // index w * h, addresses the row after the last and is never dereferenced.
  img.pixels.assign(surface_pixels(base, pitch, stride, w, 0), surface_pixels(base, pitch, stride, w, w * h));
  if (locked) SDL_UnlockSurface(surface);
  return result;
}
