#include "hosts/messages/shown_value.h"

#include <cstdint>

namespace wxowl {

namespace {

// The length of the UTF-8 sequence `text` starts with, or 0 when it starts with none (a stray
// continuation byte, a cut sequence, an overlong form, a surrogate, past U+10FFFF).
size_t SequenceLength(std::string_view text) {
  const uint8_t lead = uint8_t(text[0]);
  if (lead < 0x80) return 1;
  size_t length = 0;
  uint8_t low = 0x80, high = 0xBF;  // the second byte's range
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    const uint8_t byte = uint8_t(text[i]);
    if (byte < (i == 1 ? low : 0x80) || byte > (i == 1 ? high : 0xBF)) return 0;
  }
  return length;
}

void AppendHex(std::string& out, uint8_t byte) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out += "\\x";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 15];
}

}  // namespace

std::string ShownValue(std::string_view value) {
  std::string shown;
  int characters = 0;
  for (size_t at = 0; at < value.size();) {
    if (characters == kShownLongest) return shown + "...";
    ++characters;
    const uint8_t byte = uint8_t(value[at]);
    const size_t length = SequenceLength(value.substr(at));
    const bool c1 = byte == 0xC2 && length == 2 && uint8_t(value[at + 1]) < 0xA0;
    if (byte == '\\') {
      shown += "\\\\";
    } else if (byte == '\t' || byte == '\n' || byte == '\r') {
      shown += byte == '\t' ? "\\t" : byte == '\n' ? "\\n" : "\\r";
    } else if (byte < 0x20 || byte == 0x7F || length == 0 || c1) {
      for (size_t i = 0; i < (c1 ? 2 : 1); ++i) AppendHex(shown, uint8_t(value[at + i]));
      at += c1 ? 2 : 1;
      continue;
    } else {
      shown += value.substr(at, length);
    }
    at += length;
  }
  return shown;
}

}  // namespace wxowl
