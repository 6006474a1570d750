/*
 * Writes a bottom-up RGB frame as a JPEG file through libjpeg. save_jpeg flips the rows into a
 * buffer of its own, installs the error handlers and feeds the compressor one row at a time. A
 * fatal libjpeg error jumps back into save_jpeg, which frees the compressor, deletes the partial
 * file and logs the failure.
 */
#include "util/jpeg_codec.h"

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include "util/log.h"

namespace {

struct jpeg_error_state {
  jpeg_error_mgr manager;  // first, so libjpeg's pointer is ours too
  std::jmp_buf back;
};

// libjpeg must never get control back from its error exit.
[[noreturn]] void jpeg_error_exit(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<jpeg_error_state*>(cinfo->err)->back, 1);
}

// The level is -1 for a warning and 0 or more for a trace message. The filter by trace level sits
// in the handler this replaces, so both kinds are logged.
void jpeg_emit_message(j_common_ptr, int level) { log_line('-', "jpeg emit message: ", level); }
void jpeg_output_message(j_common_ptr) {}
void jpeg_format_message(j_common_ptr, char*) {}
void jpeg_reset_error(j_common_ptr) {}

}  // namespace

void save_jpeg(const std::string& path, int width, int height, const unsigned char* pixels) {
  const size_t w = width > 0 ? static_cast<size_t>(width) : 0;
  const size_t h = height > 0 ? static_cast<size_t>(height) : 0;
  const size_t row_bytes = w * 3;
  // The frame buffer gives the bottom row first; the file starts at the top.
  std::vector<unsigned char> rows(row_bytes * h);
  // Source rows must be packed at width * 3 bytes without padding. With h = 3, row 0 goes to row 2
  // and row 2 to row 0.
  for (size_t i = 0; i < h; ++i)
    std::copy(pixels + i * row_bytes, pixels + (i + 1) * row_bytes, rows.begin() + (h - 1 - i) * row_bytes);

  jpeg_compress_struct cinfo{};
  jpeg_error_state errors;
  cinfo.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = jpeg_error_exit;
  errors.manager.emit_message = jpeg_emit_message;
  errors.manager.output_message = jpeg_output_message;
  errors.manager.format_message = jpeg_format_message;
  errors.manager.reset_error_mgr = jpeg_reset_error;

  // Assigned after setjmp and read after longjmp, so it needs volatile to keep a defined value
  // there. Null means there is no file to close or delete.
  std::FILE* volatile file = nullptr;
  // Has to be armed before jpeg_CreateCompress, which can already end in jpeg_error_exit.
  if (setjmp(errors.back)) {
    jpeg_destroy_compress(&cinfo);
    if (file) {
      std::fclose(file);
      std::remove(path.c_str());
    }
    log_line('*', "save jpeg fatal: error writing ", path);
    return;
  }
  jpeg_CreateCompress(&cinfo, JPEG_LIB_VERSION, sizeof(jpeg_compress_struct));
  cinfo.image_width = static_cast<JDIMENSION>(w);
  cinfo.image_height = static_cast<JDIMENSION>(h);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  cinfo.input_gamma = 1.0;
  jpeg_set_defaults(&cinfo);
  jpeg_default_colorspace(&cinfo);

  file = std::fopen(path.c_str(), "wb");
  if (!file) {
    log_line('*', "save jpeg fatal: can't open ", path, " for binary writing");
    jpeg_destroy_compress(&cinfo);
    return;
  }
  jpeg_stdio_dest(&cinfo, file);
  jpeg_start_compress(&cinfo, TRUE);
  // jpeg_write_scanlines advances next_scanline, which is what ends the loop.
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = rows.data() + static_cast<size_t>(cinfo.next_scanline) * row_bytes;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // Closing flushes buffered bytes and can still fail, so the file counts as written only when
  // this returns 0.
  if (std::fclose(file) != 0) {
    std::remove(path.c_str());
    log_line('*', "save jpeg fatal: error writing ", path);
  }
}
