// The two tools PNG files are made with, from the library each build has: libpng and zlib
// (png_libpng.cpp), or stb_image_write where those are missing (png_stb.cpp, the Windows build).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace wxowl {

// What is to be encoded: rows of `RowBytes` bytes, RGB or indices into `Palette`.
struct PngPicture {
  int Width = 0, Height = 0;
  const uint8_t* Pixels = nullptr;
  size_t RowBytes = 0;
  const uint8_t* Palette = nullptr;  // 256 colours of three bytes, or none for RGB
};

// The picture as a whole PNG file in `out`; false when it could not be encoded. A palette
// picture's rows go unfiltered at the fastest level: indices compress well as they are.
bool EncodePicture(const PngPicture& picture, std::vector<uint8_t>& out);

// The CRC-32 of PNG's chunks (and zlib's, and the trace's checksums of video memory).
uint32_t Crc32(const uint8_t* bytes, size_t size);

}  // namespace wxowl
