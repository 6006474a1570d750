/*
 * Checks PNG decoding and writing, the SDL surface loaders and the JPEG writer, mostly by round
 * trips and exact log lines. Small images are encoded in memory, passed through decode() and
 * compared as RGBA bytes; saved files are read back the same way, or with libjpeg for JPEG.
 * Failure cases check that outputs stay untouched and that no partial file remains. row_filters
 * reads the PNG chunks itself, because a decoded image no longer shows how its rows were filtered.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

// jpeglib.h needs FILE declared first.
#include <jpeglib.h>
#include <zlib.h>

#include "log_capture.h"
#include "packed_data.h"
#include "png_fixture.h"
#include "temp_folder.h"
#include "util/filesys.h"
#include "util/jpeg_codec.h"
#include "util/png_codec.h"

namespace {

struct decoded {
  int status = 0;
  // -1 is no possible size, so a test can tell that a failed load did not write to the width or
  // height.
  int width = -1;
  int height = -1;
  std::vector<unsigned char> pixels;
  std::string log;
};

decoded decode(const std::string& file) {
  decoded d;
  unsigned char* pixels = nullptr;
  log_capture captured;
  d.status = load_png_from_memory_raw_rgba32(file.data(), file.size(), &pixels, &d.width, &d.height);
  d.log = captured.text();
  if (pixels) {
    // The loader hands over a malloc'ed block of four bytes a pixel, which is copied and then
    // freed here. Widening to size_t first keeps the product out of int range limits.
    d.pixels.assign(pixels, pixels + static_cast<size_t>(d.width) * d.height * 4);
    std::free(pixels);
  }
  return d;
}

// Makes a single row whose bytes are in the file's own layout, not RGBA: at grey depth 4, for
// example, the one byte 0x12 holds two pixels.
png_fixture fixture(int type, int depth, int width, std::vector<unsigned char> bytes) {
  png_fixture f;
  f.color_type = type;
  f.bit_depth = depth;
  f.width = width;
  f.height = 1;
  f.bytes = std::move(bytes);
  return f;
}

TEST(PngDecode, EveryAcceptedColourTypeWidensToRgba) {
  struct {
    const char* what;
    png_fixture file;
    std::vector<unsigned char> expected;
  } cases[] = {
      {"grey levels become the alpha of white",
       fixture(PNG_COLOR_TYPE_GRAY, 8, 3, {0, 128, 255}),
       {255, 255, 255, 0, 255, 255, 255, 128, 255, 255, 255, 255}},
      {"grey with alpha", fixture(PNG_COLOR_TYPE_GRAY_ALPHA, 8, 2, {40, 200, 7, 9}), {40, 40, 40, 200, 7, 7, 7, 9}},
      {"rgb gets an opaque filler",
       fixture(PNG_COLOR_TYPE_RGB, 8, 2, {1, 2, 3, 4, 5, 6}),
       {1, 2, 3, 255, 4, 5, 6, 255}},
      {"rgba as it is", fixture(PNG_COLOR_TYPE_RGBA, 8, 1, {9, 8, 7, 6}), {9, 8, 7, 6}},
  };
  for (const auto& c : cases) {
    decoded d = decode(encode_png(c.file));
    EXPECT_EQ(d.status, 0) << c.what;
    EXPECT_EQ(d.width, c.file.width) << c.what;
    EXPECT_EQ(d.height, 1) << c.what;
    EXPECT_EQ(d.pixels, c.expected) << c.what;
    EXPECT_EQ(d.log, "") << c.what;
  }
}

TEST(PngDecode, InterlacedRowsComeOutTopFirst) {
  // Grey with alpha exercises the in-place widening over all rows of all passes.
  png_fixture f;
  f.color_type = PNG_COLOR_TYPE_GRAY_ALPHA;
  // 13 by 11 is no multiple of the 8 by 8 interlace pattern, so the passes have uneven widths and
  // heights.
  f.width = 13;
  f.height = 11;
  f.interlaced = true;
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) {
      // The largest grey is 120 + 10 = 130, so nothing wraps. Greys can repeat, as at (0,10) and
      // (1,0), but the alpha of 255 - y tells the rows apart.
      f.bytes.push_back(static_cast<unsigned char>(x * 10 + y));
      f.bytes.push_back(static_cast<unsigned char>(255 - y));
    }
  decoded d = decode(encode_png(f));
  ASSERT_EQ(d.status, 0);
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) {
      const unsigned char* p = &d.pixels[(y * f.width + x) * 4];
      const unsigned char g = static_cast<unsigned char>(x * 10 + y);
      ASSERT_EQ(std::vector<unsigned char>(p, p + 4),
                (std::vector<unsigned char>{g, g, g, static_cast<unsigned char>(255 - y)}))
          << x << "," << y;
    }
}

TEST(PngDecode, RefusesPalettesAndOtherDepths) {
  png_fixture palette = fixture(PNG_COLOR_TYPE_PALETTE, 8, 2, {0, 1});
  // The indices 0 and 1 need two palette entries for the file to be valid, so the refusal is about
  // the colour type alone.
  palette.palette = {{255, 0, 0}, {0, 255, 0}};
  struct {
    png_fixture file;
    std::string line;
  } cases[] = {
      {palette, "* load png from memory raw rgba32 fatal: color type 3 not supported (must be RGBA or RGB or GRAY)\n"},
      {fixture(PNG_COLOR_TYPE_RGBA, 16, 1, {0, 1, 0, 2, 0, 3, 0, 4}),
       "* load png from memory raw rgba32 fatal: bit depth 16 not supported (must be 8)\n"},
      {fixture(PNG_COLOR_TYPE_GRAY, 4, 2, {0x12}),
       "* load png from memory raw rgba32 fatal: bit depth 4 not supported (must be 8)\n"},
  };
  for (const auto& c : cases) {
    decoded d = decode(encode_png(c.file));
    EXPECT_EQ(d.status, -1);
    EXPECT_EQ(d.log, c.line);
    EXPECT_EQ(d.width, -1);  // outputs untouched
  }
}

const char* const truncated_lines =
    "! load png block io read fn warning: tried to read past end of buffer\n"
    "* load png from memory raw rgba32 fatal: error loading png file (setjmp failed); freed 0 bytes\n";

TEST(PngDecode, TruncatedDataFailsWithoutReadingPastTheBlock) {
  png_fixture f;
  f.width = 64;
  f.height = 64;
  // The product stays below 130 million, well inside an int. Varied bytes keep the compressed data
  // from shrinking to almost nothing.
  for (int i = 0; i < 64 * 64 * 4; ++i) f.bytes.push_back(static_cast<unsigned char>(i * 7919 >> 3));
  const std::string whole = encode_png(f);
  // The whole file must decode first, so that the failures below can only come from the cuts.
  ASSERT_EQ(decode(whole).status, 0);
  // Cut inside the image data; a heap copy of exactly that length lets the
  // sanitizer catch any read past it.
  for (size_t cut : {whole.size() / 2, whole.size() - 13, size_t(40)}) {
    // The closing IEND chunk is 12 bytes, so leaving off 13 also takes the last byte of the chunk
    // before it. The signature and IHDR fill 33 bytes, so a cut at 40 ends inside the next chunk's
    // length and type.
    std::string part = whole.substr(0, cut);
    decoded d = decode(part);
    EXPECT_EQ(d.status, -1) << cut;
    EXPECT_EQ(d.log, truncated_lines) << cut;
    EXPECT_EQ(d.width, -1);
  }
}

TEST(PngDecode, HeaderPromisingMorePixelsThanTheDataHoldsFailsAsTruncated) {
  // A 30000 x 30000 RGBA header with almost no data: refused before the
  // 3.6 GB block would be allocated, with the lines of a short read.
  png_fixture f;
  f.width = 16;
  f.height = 16;
  f.bytes.assign(16 * 16 * 4, 0);
  std::string file = encode_png(f);
  // IHDR width and height at bytes 16..23, then its CRC at 29..32.
  const unsigned char big[8] = {0, 0, 0x75, 0x30, 0, 0, 0x75, 0x30};
  file.replace(16, 8, reinterpret_cast<const char*>(big), 8);
  // The checksum covers the chunk's type and data, 4 + 13 = 17 bytes from offset 12, but not its
  // length. It has to match the new size, or libpng would refuse the header for its checksum
  // before the size mattered.
  const unsigned long crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(file.data() + 12), 17);
  for (int i = 0; i < 4; ++i) file[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
  decoded d = decode(file);
  EXPECT_EQ(d.status, -1);
  EXPECT_EQ(d.log, truncated_lines);
}

TEST(PngDecode, NotAPngFails) {
  // The text is longer than the 8-byte PNG signature, so the log has no short-read warning, only
  // the final error line.
  decoded d = decode("GIF89a this is not it");
  EXPECT_EQ(d.status, -1);
  EXPECT_EQ(d.log, "* load png from memory raw rgba32 fatal: error loading png file (setjmp failed); freed 0 bytes\n");
}

TEST(PngSurface, ColoursComeOutMultipliedByAlpha) {
  // Three alphas: half, full and none. At 128, 200 becomes 200 * 128 / 255, about 100; at 255 the
  // colour is unchanged, and at 0 it disappears.
  const std::string file = rgba_png(3, 1, {200, 100, 50, 128, 10, 20, 30, 255, 90, 80, 70, 0});
  SDL_Surface* s = load_png_from_memory_sdl_surface(file.data(), file.size());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->format->BitsPerPixel, 32);
  EXPECT_EQ(s->pitch, 12);
  const auto* p = static_cast<const unsigned char*>(s->pixels);
  // One step of difference is allowed for rounding in the blend.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(p[i], (std::vector<int>{100, 50, 25})[i], 1) << i;
  EXPECT_NEAR(p[3], 128, 1);  // SDL's blend rounds the alpha too
  EXPECT_EQ(std::vector<int>(p + 4, p + 8), (std::vector<int>{10, 20, 30, 255}));
  EXPECT_EQ(std::vector<int>(p + 8, p + 12), (std::vector<int>{0, 0, 0, 0}));
  SDL_FreeSurface(s);

  log_capture captured;
  EXPECT_EQ(load_png_from_memory_sdl_surface("xx", 2), nullptr);
  // The text is searched, not compared whole, since the decoder underneath may log its own line
  // first.
  EXPECT_NE(captured.text().find("* load png from memory sdl surface fatal: could not load png from data\n"),
            std::string::npos);
}

class PngFiles : public testing::Test {
 protected:
  temp_folder tmp_;
  // Members are initialised in the order they are declared, so tmp_ has to stay above this one.
  const std::string dir_ = tmp_.path();
};

TEST_F(PngFiles, ColoursAreClampedAndTruncatedToBytes) {
  const std::string path = dir_ + "shot.png";
  // Values are scaled by 255 and cut off, not rounded: 0.999 gives 254.7 and so 254, 0.5 gives
  // 127. Clamping must come before the conversion, because turning a float such as 1e30 into an
  // integer type that cannot hold it is undefined.
  std::vector<vecco<float, 4>> colors = {{{1.0f, 1.5f, -0.2f, 0.999f}}, {{0.5f, 0, 1e30f, -1e30f}}};
  log_capture captured;
  save_png_file_from_colors(path, 2, 1, colors);
  EXPECT_EQ(captured.text(), "");
  decoded d = decode(read_file_into_string(path));
  ASSERT_EQ(d.status, 0);
  EXPECT_EQ(d.pixels, (std::vector<unsigned char>{255, 255, 0, 254, 127, 0, 255, 0}));
}

TEST_F(PngFiles, WrongColourCountWritesNothing) {
  const std::string path = dir_ + "shot.png";
  log_capture captured;
  save_png_file_from_colors(path, 2, 2, std::vector<vecco<float, 4>>(3));
  EXPECT_EQ(captured.text(), "* save png file: W * H does not equal color data size\n");
  EXPECT_FALSE(path_exists(path));
}

TEST_F(PngFiles, FailedWritesLeaveNoFile) {
  // The lowest byte is red and the highest alpha, so 0xFF0000FF is opaque red and comes back as
  // 255, 0, 0, 255.
  const uint32_t pixels[4] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0};
  const std::string missing = dir_ + "nowhere/shot.png";
  log_capture captured;
  save_png_file(missing, 2, 2, pixels);
  // take() also empties the log, so the next comparison sees only the lines of the second failure.
  EXPECT_EQ(captured.take(), "* save png file: could not open ``" + missing + "'' for writing\n");
  EXPECT_FALSE(path_exists(missing));

  // libpng refuses a zero width; its error comes back to the writer, which removes the partial file.
  const std::string empty = dir_ + "empty.png";
  save_png_file(empty, 0, 2, pixels);
  EXPECT_EQ(captured.text(), "* save png file fatal: error writing ``" + empty + "''\n");
  EXPECT_FALSE(path_exists(empty));

  const std::string good = dir_ + "good.png";
  // The same pixels with a proper size must still be written after two failures, one of which left
  // libpng through its error path.
  save_png_file(good, 2, 2, pixels);
  decoded d = decode(read_file_into_string(good));
  ASSERT_EQ(d.status, 0);
  EXPECT_EQ(d.pixels, (std::vector<unsigned char>{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 0, 0, 0, 0}));
}

// The filter type of each row of an 8-bit RGBA file, from its inflated
// image data; empty when the file is not one.
std::vector<int> row_filters(const std::string& file) {
  std::string packed;
  uint32_t width = 0, height = 0;
  // Chunks start after the 8-byte signature. The loop needs 12 bytes for a chunk's length, type
  // and checksum, so an end too short for them is ignored.
  for (size_t at = 8; at + 12 <= file.size();) {
    auto word = [&](size_t i) {
      return uint32_t(uint8_t(file[i])) << 24 | uint32_t(uint8_t(file[i + 1])) << 16 |
             uint32_t(uint8_t(file[i + 2])) << 8 | uint32_t(uint8_t(file[i + 3]));
    };
    const uint32_t length = word(at);
    const std::string type = file.substr(at + 4, 4);
    if (type == "IHDR") {
      width = word(at + 8);
      height = word(at + 12);
    }
    // One zlib stream may be split over several IDAT chunks, so the pieces are joined before
    // inflating.
    if (type == "IDAT") packed += file.substr(at + 8, length);
    at += 12 + length;
  }
  // Each row starts with one filter byte, followed by four bytes a pixel.
  const size_t row = 1 + static_cast<size_t>(width) * 4;
  std::string rows(row * height, '\0');
  uLongf size = static_cast<uLongf>(rows.size());
  std::vector<int> filters;
  // With no IHDR found the size is zero and there is nothing to inflate into. Data that inflates
  // to more than the expected rows does not fit the buffer and also gives an empty result.
  if (rows.empty() || uncompress(reinterpret_cast<Bytef*>(&rows[0]), &size,
                                 reinterpret_cast<const Bytef*>(packed.data()), packed.size()) != Z_OK)
    return filters;
  for (size_t at = 0; at + row <= size; at += row) filters.push_back(uint8_t(rows[at]));
  return filters;
}

// Rows that libpng would filter, a gradient, go out unfiltered when asked,
// and decode to the same pixels.
TEST_F(PngFiles, UnfilteredRowsKeepThePixels) {
  const int side = 16;
  std::vector<uint32_t> pixels;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) pixels.push_back(uint32_t(x * 16) | uint32_t(y * 16) << 8 | 0xFF000000u);
  const std::string filtered = dir_ + "filtered.png", unfiltered = dir_ + "unfiltered.png";
  save_png_file(filtered, side, side, pixels.data());
  save_png_file(unfiltered, side, side, pixels.data(), png_rows::unfiltered);
  const std::vector<int> chosen = row_filters(read_file_into_string(filtered));
  // row_filters returns an empty list on failure, which would pass the inequality below, so the
  // count is checked first.
  ASSERT_EQ(chosen.size(), size_t(side));
  EXPECT_NE(chosen, std::vector<int>(side, 0));
  EXPECT_EQ(row_filters(read_file_into_string(unfiltered)), std::vector<int>(side, 0));
  EXPECT_EQ(decode(read_file_into_string(unfiltered)).pixels, decode(read_file_into_string(filtered)).pixels);
}

// The large images every start decodes before its first frame, as the build
// generated them: unfiltered rows decode several times faster.
TEST(GeneratedImages, TheStartUpsLargeImagesAreUnfiltered) {
  for (const char* name : {"data/fonts/simple.png", "data/fonts/title.png", "data/environment/backdrop_clouds.png"}) {
    SCOPED_TRACE(name);
    const std::vector<int> filters = row_filters(packed_file("data", name));
    // The minimum row count also catches a file that could not be read: an empty list would equal
    // the empty list it is compared with next.
    ASSERT_GE(filters.size(), size_t(512));
    EXPECT_EQ(filters, std::vector<int>(filters.size(), 0));
  }
}

// Everything written to the process's stderr while it lives.
class stderr_capture {
 public:
  explicit stderr_capture(const std::string& path) : path_(path) {
    // Text already buffered belongs to the old stderr and is pushed out before the descriptor
    // changes.
    std::fflush(stderr);
    // The duplicate keeps the original stderr open while descriptor 2 points at the file;
    // restore() copies it back.
    saved_ = dup(STDERR_FILENO);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, STDERR_FILENO);
    close(fd);
  }
  ~stderr_capture() { restore(); }
  std::string text() {
    // Reading ends the capture: stderr is flushed and put back first, so the file is complete and
    // later messages go to the usual place.
    restore();
    return read_file_into_string(path_);
  }

 private:
  void restore() {
    // saved_ drops to -1 after the first call, so the destructor does nothing once text() has
    // restored the stream.
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    saved_ = -1;
  }
  std::string path_;
  int saved_ = -1;
};

TEST_F(PngFiles, LibpngPrintsNothingOfItsOwn) {
  std::string bad_crc = rgba_png(2, 1, {1, 2, 3, 255, 4, 5, 6, 255});
  // IHDR's checksum sits at 8 + 4 + 4 + 13 = 29. Changing one byte of it gives a file with a good
  // signature that fails inside libpng's chunk reading.
  bad_crc[29] ^= 0x55;  // IHDR's checksum
  const uint32_t pixels[2] = {0, 0};
  stderr_capture errors(dir_ + "stderr.txt");
  {
    // Takes up the loaders' own log lines, so what reaches the file can only come from elsewhere,
    // such as libpng's default messages.
    log_capture quiet;
    for (const std::string& file : {std::string("GIF89a this is not it"), bad_crc}) {
      unsigned char* out = nullptr;
      int width = 0, height = 0;
      EXPECT_EQ(load_png_from_memory_raw_rgba32(file.data(), file.size(), &out, &width, &height), -1);
    }
    save_png_file(dir_ + "zero.png", 0, 2, pixels);
  }
  EXPECT_EQ(errors.text(), "");
}

TEST_F(PngFiles, SurfaceFromFile) {
  const std::string path = dir_ + "icon.png";
  std::ofstream(path, std::ios::binary) << rgba_png(2, 1, {1, 2, 3, 255, 4, 5, 6, 255});
  SDL_Surface* s = load_png_from_file_sdl_surface(path);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->w, 2);
  SDL_FreeSurface(s);

  const std::string missing = dir_ + "missing.png";
  log_capture captured;
  EXPECT_EQ(load_png_from_file_sdl_surface(missing), nullptr);
  EXPECT_EQ(captured.text(), "* load png from file sdl surface fatal: couldn't load ``" + missing + "''\n");
}

// Reads a JPEG back: its size and its scan lines, top first.
std::vector<std::vector<unsigned char>> read_jpeg(const std::string& path, int& width, int& height) {
  std::vector<std::vector<unsigned char>> lines;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  // A file that cannot be opened gives no lines and leaves width and height as the caller set
  // them.
  if (!f) return lines;
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  // The standard handler ends the process on a fatal error, so a file that libjpeg cannot read
  // stops the whole test program.
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, f);
  jpeg_read_header(&cinfo, TRUE);
  jpeg_start_decompress(&cinfo);
  width = static_cast<int>(cinfo.output_width);
  height = static_cast<int>(cinfo.output_height);
  while (cinfo.output_scanline < cinfo.output_height) {
    // The number of components is settled by jpeg_start_decompress, so a line's size can only be
    // worked out after that call.
    std::vector<unsigned char> line(cinfo.output_width * cinfo.output_components);
    JSAMPROW row = line.data();
    jpeg_read_scanlines(&cinfo, &row, 1);
    lines.push_back(line);
  }
  // All scan lines have to be read before this call, or libjpeg treats it as an error.
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  std::fclose(f);
  return lines;
}

TEST_F(PngFiles, JpegFramesStartWithTheUpperRow) {
  // 16 x 16 frame, bottom half black, top half white, as glReadPixels gives it (bottom first).
  std::vector<unsigned char> frame(16 * 16 * 3, 0);
  // Rows 8 to 15 start at byte 8 * 16 * 3 = 384. They are the upper half, since the frame begins
  // with its bottom row.
  std::fill(frame.begin() + 8 * 16 * 3, frame.end(), 255);
  const std::string path = dir_ + "frame1.jpg";
  log_capture captured;
  save_jpeg(path, 16, 16, frame.data());
  EXPECT_EQ(captured.text(), "");
  int w = 0, h = 0;
  auto lines = read_jpeg(path, w, h);
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(w, 16);
  // JPEG is lossy, so white and black are checked with some room instead of as exactly 255 and 0.
  EXPECT_GT(lines.front()[0], 240);
  EXPECT_LT(lines.back()[0], 15);
}

TEST_F(PngFiles, FailedJpegWritesLeaveNoFile) {
  // 2 * 2 pixels of three bytes make 12, enough for the first call; the second asks for a width of
  // 0.
  const unsigned char frame[12] = {};
  const std::string missing = dir_ + "nowhere/frame.jpg";
  log_capture captured;
  save_jpeg(missing, 2, 2, frame);
  EXPECT_EQ(captured.take(), "* save jpeg fatal: can't open " + missing + " for binary writing\n");

  // libjpeg refuses an empty image; its error exit must come back here, not return into libjpeg.
  const std::string empty = dir_ + "empty.jpg";
  save_jpeg(empty, 0, 2, frame);
  EXPECT_EQ(captured.text(), "* save jpeg fatal: error writing " + empty + "\n");
  EXPECT_FALSE(path_exists(empty));
}

}  // namespace
