// Packs PNG pictures of the icon into one Windows icon file, each picture kept as a PNG, as
// Windows (since Vista) and Wine read them: the Windows program's icon resource.
//
//   make_ico OUT.ico ICON.png...
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

uint32_t BigEndian32(const std::vector<unsigned char>& bytes, size_t at) {
  return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
}

void Put16(std::string& out, uint32_t value) {
  out += char(value & 0xFF);
  out += char(value >> 8 & 0xFF);
}

void Put32(std::string& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_ico OUT.ico ICON.png...\n");
    return 2;
  }
  std::vector<std::vector<unsigned char>> pictures;
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    pictures.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const std::vector<unsigned char>& png = pictures.back();
    // The signature, then the IHDR chunk with the width and height.
    if (png.size() < 24 || std::memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8) != 0 ||
        std::memcmp(&png[12], "IHDR", 4) != 0 || BigEndian32(png, 16) < 1 || BigEndian32(png, 16) > 256 ||
        BigEndian32(png, 20) != BigEndian32(png, 16)) {
      std::fprintf(stderr, "make_ico: %s is no square PNG of 1 to 256 dots\n", argv[i]);
      return 1;
    }
  }
  // ICONDIR, one ICONDIRENTRY per picture, then the pictures themselves.
  std::string out;
  Put16(out, 0);
  Put16(out, 1);  // an icon, not a cursor
  Put16(out, uint32_t(pictures.size()));
  uint32_t offset = uint32_t(6 + 16 * pictures.size());
  for (const auto& png : pictures) {
    const uint32_t size = BigEndian32(png, 16);
    out += char(size == 256 ? 0 : size);  // 0 stands for 256
    out += char(size == 256 ? 0 : size);
    out += char(0);  // no palette
    out += char(0);
    Put16(out, 1);   // planes
    Put16(out, 32);  // bits per dot
    Put32(out, uint32_t(png.size()));
    Put32(out, offset);
    offset += uint32_t(png.size());
  }
  for (const auto& png : pictures) out.append(png.begin(), png.end());
  std::ofstream file(argv[1], std::ios::binary);
  file.write(out.data(), std::streamsize(out.size()));
  if (!file.flush()) {
    std::fprintf(stderr, "make_ico: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
