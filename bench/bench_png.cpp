// PNG decoding into images against libpng alone, in one run:
//   (a) the loader's image path: load_png_from_memory_sdl_surface, then
//       image_from_sdl_surface (float RGBA)
//   (b) libpng's own decode of the same files into a byte buffer
// over six 1024 x 1024 files made once in memory, three RGB and three RGBA
// (about 20 MB of pixels). Prints the ratio a/b at the end, measured in
// paired runs so that load on a shared machine falls on both sides alike.
#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "paired_ratio.h"
#include "util/image.h"
#include "util/png_codec.h"

namespace {

struct corpus {
  std::vector<std::string> files;
  size_t pixel_bytes = 0;  // as stored in the files: 3 or 4 bytes a pixel
};

std::string encode(int width, int height, int type, const std::vector<unsigned char>& pixels) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) std::abort();
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<char*>(data), n);
      },
      nullptr);
  png_set_IHDR(png, info, width, height, 8, type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  const size_t channels = type == PNG_COLOR_TYPE_RGB ? 3 : 4;
  std::vector<png_bytep> rows(height);
  for (int y = 0; y < height; ++y) rows[y] = const_cast<png_bytep>(pixels.data()) + y * width * channels;
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Smooth gradients with a little noise and a soft alpha, like painted textures.
corpus& data() {
  static corpus c = [] {
    corpus made;
    std::mt19937 rng(7);
    const int size = 1024;
    for (int i = 0; i < 6; ++i) {
      const int type = i % 2 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB;
      const size_t channels = type == PNG_COLOR_TYPE_RGB ? 3 : 4;
      std::vector<unsigned char> pixels(static_cast<size_t>(size) * size * channels);
      for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
          for (size_t ch = 0; ch < channels; ++ch) {
            const double v = 128 + 60 * std::sin(x * 0.013 + ch + i) + 50 * std::cos(y * 0.021 + x * 0.002) +
                             static_cast<double>(rng() % 9);
            pixels[(static_cast<size_t>(y) * size + x) * channels + ch] =
                static_cast<unsigned char>(std::clamp(v, 0.0, 255.0));
          }
      made.files.push_back(encode(size, size, type, pixels));
      made.pixel_bytes += pixels.size();
    }
    return made;
  }();
  return c;
}

struct reader {
  const std::string* file;
  size_t at;
};

// libpng's plain decode: rows as stored, into one buffer.
void libpng_decode(const std::string& file, std::vector<unsigned char>& buffer) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) std::abort();
  reader r{&file, 0};
  png_set_read_fn(png, &r, [](png_structp p, png_bytep out, png_size_t n) {
    auto* src = static_cast<reader*>(png_get_io_ptr(p));
    if (src->file->size() - src->at < n) png_error(p, "short");
    std::memcpy(out, src->file->data() + src->at, n);
    src->at += n;
  });
  png_read_info(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const size_t row_bytes = png_get_rowbytes(png, info);
  buffer.resize(row_bytes * height);
  std::vector<png_bytep> rows(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = buffer.data() + y * row_bytes;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
}

ref<image> image_decode(const std::string& file) {
  SDL_Surface* surface = load_png_from_memory_sdl_surface(file.data(), file.size());
  if (!surface) std::abort();
  ref<image> img = image_from_sdl_surface(surface);
  SDL_FreeSurface(surface);
  if (!img) std::abort();
  return img;
}

void BM_a_png_to_image(benchmark::State& state) {
  corpus& c = data();
  for (auto _ : state)
    for (const std::string& f : c.files) benchmark::DoNotOptimize(image_decode(f).get());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.pixel_bytes));
}

void BM_b_libpng_to_buffer(benchmark::State& state) {
  corpus& c = data();
  std::vector<unsigned char> buffer;
  for (auto _ : state)
    for (const std::string& f : c.files) {
      libpng_decode(f, buffer);
      benchmark::DoNotOptimize(buffer.data());
    }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.pixel_bytes));
}

// Each file decoded both ways back to back, each into fresh memory.
void BM_ab_paired(benchmark::State& state) {
  corpus& c = data();
  double a = 0, b = 0;
  for (auto _ : state)
    for (const std::string& f : c.files) {
      std::vector<unsigned char> buffer;
      auto t0 = std::chrono::steady_clock::now();
      ref<image> img = image_decode(f);
      benchmark::DoNotOptimize(img.get());
      auto t1 = std::chrono::steady_clock::now();
      img.release();  // the loader keeps its images: releasing is not decoding
      auto t2 = std::chrono::steady_clock::now();
      libpng_decode(f, buffer);
      benchmark::DoNotOptimize(buffer.data());
      auto t3 = std::chrono::steady_clock::now();
      a += std::chrono::duration<double>(t1 - t0).count();
      b += std::chrono::duration<double>(t3 - t2).count();
    }
  state.counters["a_over_b"] = a / b;
}

BENCHMARK(BM_a_png_to_image)->Unit(benchmark::kMillisecond)->MinTime(2.0)->Apply(unpaired);
BENCHMARK(BM_b_libpng_to_buffer)->Unit(benchmark::kMillisecond)->MinTime(2.0)->Apply(unpaired);
BENCHMARK(BM_ab_paired)->Unit(benchmark::kMillisecond)->MinTime(2.0)->Apply(paired);

}  // namespace

int main(int argc, char** argv) {
  if (!benchmark_init(argc, argv)) return 1;
  std::cout << "corpus: " << data().files.size() << " files, " << data().pixel_bytes / (1 << 20)
            << " MB of pixels as stored\n";
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print("a_over_b", "png to image / libpng to buffer (a/b)", "at most 1.3");
  benchmark::Shutdown();
  return reporter.exit_code();
}
