#include "hosts/web/web_text.h"

#include "display/cp437.h"

namespace wxowl {

namespace {

constexpr int kColumns = 80, kRows = 25;

}  // namespace

std::string ScreenText(const VgaView& video) {
  std::string text;
  if (video.Graphics()) return text;
  for (int row = 0; row < kRows; ++row) {
    const size_t lineStart = text.size();
    size_t lineEnd = lineStart;  // just past the last character that shows
    for (int column = 0; column < kColumns; ++column) {
      const auto offset = uint16_t((row * kColumns + column) * 2);
      const uint8_t code = video.Text(offset), attribute = video.Text(uint16_t(offset + 1));
      const bool blank = code == 0 || code == ' ' || code == 0xFF || (attribute & 0x0F) == (attribute >> 4 & 0x07);
      AppendUtf8(text, blank ? U' ' : Cp437ToUnicode(code));
      if (!blank) lineEnd = text.size();
    }
    text.resize(lineEnd);
    if (row + 1 < kRows) text += '\n';
  }
  return text;
}

}  // namespace wxowl
