#pragma once
// JPEG writing of frames read back from the frame buffer.
#include <string>

// Pixels: width x height RGB bytes, bottom row first, as glReadPixels gives
// them. A failure shows only in the log and leaves no file.
void save_jpeg(const std::string& path, int width, int height, const unsigned char* pixels);
