#include "hosts/capture/screen_json.h"

#include <cstdio>

#include "display/cp437.h"

namespace wxowl {

std::string ScreenJson(const VgaView& video) {
  uint8_t page[VideoHardware::TextPageBytes];
  video.CopyTextPage(page);
  Rgb6 dac[256];
  video.CopyDac(dac);

  std::string out = "{\"mode\":" + std::to_string(video.Mode());
  const CursorState cursor = video.Cursor();
  out += ",\"cursor\":{\"column\":" + std::to_string(cursor.Column) + ",\"row\":" + std::to_string(cursor.Row) +
         ",\"visible\":" + (cursor.Visible() ? "true" : "false") + "}";
  out += ",\"text\":[";
  for (int row = 0; row < 25; ++row) {
    out += row ? ",\"" : "\"";
    for (int column = 0; column < 80; ++column) {
      const uint8_t c = page[(row * 80 + column) * 2];
      const char32_t u = c == 0 ? U' ' : Cp437ToUnicode(c);
      if (u == U'"' || u == U'\\') out += '\\';
      AppendUtf8(out, u);
    }
    out += '"';
  }
  out += "],\"attr\":[";
  for (int row = 0; row < 25; ++row) {
    out += row ? ",\"" : "\"";
    for (int column = 0; column < 80; ++column) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02x", page[(row * 80 + column) * 2 + 1]);
      out += hex;
    }
    out += '"';
  }
  out += "],\"dac\":[";
  for (int i = 0; i < 256; ++i) {
    out += i ? ",[" : "[";
    out += std::to_string(dac[i].R) + ',' + std::to_string(dac[i].G) + ',' + std::to_string(dac[i].B) + ']';
  }
  out += "]}\n";
  return out;
}

}  // namespace wxowl
