#include "hosts/terminal/terminal_keys.h"

#include "display/cp437.h"

namespace wxowl {

namespace {

constexpr uint8_t kEsc = 0x1B;

// Scan codes of the PC keyboard for the keys terminals send as sequences.
constexpr uint8_t kF1 = 59, kF6 = 64, kF11 = 133, kF12 = 134;
constexpr uint8_t kHome = 71, kUp = 72, kPageUp = 73, kLeft = 75, kRight = 77, kEnd = 79, kDown = 80,
                  kPageDown = 81, kInsert = 82, kDelete = 83, kShiftTab = 15;

TerminalKey Code(uint8_t code) { return {code, 0, false}; }
TerminalKey Extended(uint8_t scan) { return {0, scan, false}; }

// The key a CSI or SS3 sequence's final letter names; 0 for none.
uint8_t LetterKey(char final) {
  switch (final) {
    case 'A': return kUp;
    case 'B': return kDown;
    case 'C': return kRight;
    case 'D': return kLeft;
    case 'H': return kHome;
    case 'F': return kEnd;
    case 'Z': return kShiftTab;
    case 'P': case 'Q': case 'R': case 'S': return uint8_t(kF1 + (final - 'P'));
    default: return 0;
  }
}

// The key of a "CSI n ~" sequence; 0 for none.
uint8_t TildeKey(int n) {
  switch (n) {
    case 1: case 7: return kHome;
    case 2: return kInsert;
    case 3: return kDelete;
    case 4: case 8: return kEnd;
    case 5: return kPageUp;
    case 6: return kPageDown;
    case 23: return kF11;
    case 24: return kF12;
    default:
      if (n >= 11 && n <= 15) return uint8_t(kF1 + n - 11);
      if (n >= 17 && n <= 21) return uint8_t(kF6 + n - 17);
      return 0;
  }
}

// The code page 437 code of a character above ASCII; 0 for none.
uint8_t Cp437Code(char32_t c) {
  for (int code = 128; code < 256; ++code)
    if (Cp437ToUnicode(uint8_t(code)) == c) return uint8_t(code);
  return 0;
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes, std::vector<TerminalKey>& keys) {
  for (char b : bytes) Byte(uint8_t(b), keys);
}

void KeyDecoder::Timeout(std::vector<TerminalKey>& keys) {
  // Only a lone Esc can be cut short by a pause; a started sequence is dropped.
  if (pending_.size() == 1) keys.push_back(Code(kEsc));
  pending_.clear();
}

void KeyDecoder::Byte(uint8_t b, std::vector<TerminalKey>& keys) {
  if (inString_) {
    // A reply string ends with BEL or with ST (Esc \).
    if (b == 0x07 || (stringEsc_ && b == '\\')) inString_ = false;
    stringEsc_ = b == kEsc;
    return;
  }
  if (!pending_.empty()) {
    pending_ += char(b);
    if (pending_.size() == 2) {
      if (b == '[' || b == 'O') return;
      pending_.clear();
      if (b == 'P' || b == ']' || b == '_' || b == '^' || b == 'X') {
        inString_ = true;
        stringEsc_ = false;
        return;
      }
      // Esc and then another key (Alt with a key, or Esc typed twice): both keys count.
      keys.push_back(Code(kEsc));
      Byte(b, keys);
      return;
    }
    const bool linuxFunctionKey = pending_[1] == '[' && pending_[2] == '[';
    const bool complete = pending_[1] == 'O' || (linuxFunctionKey ? pending_.size() == 4
                                                                   : pending_.size() > 2 && b >= 0x40 && b <= 0x7E);
    if (complete) {
      Sequence(keys);
      pending_.clear();
    } else if (pending_.size() > 32) {
      pending_.clear();
    }
    return;
  }
  if (utf8Left_ > 0) {
    if ((b & 0xC0) == 0x80) {
      utf8_ = utf8_ << 6 | (b & 0x3F);
      if (--utf8Left_ == 0) Character(utf8_, keys);
      return;
    }
    utf8Left_ = 0;
  }
  if (b == kEsc) {
    pending_ = char(kEsc);
  } else if (b >= 0xF0 && b <= 0xF7) {
    utf8_ = b & 0x07;
    utf8Left_ = 3;
  } else if (b >= 0xE0) {
    utf8_ = b & 0x0F;
    utf8Left_ = 2;
  } else if (b >= 0xC0) {
    utf8_ = b & 0x1F;
    utf8Left_ = 1;
  } else if (b < 0x80) {
    Character(b, keys);
  }
}

void KeyDecoder::Sequence(std::vector<TerminalKey>& keys) {
  const char final = pending_.back();
  if (pending_[1] == 'O') {
    if (final == 'M') keys.push_back(Code(13));  // Enter on the keypad
    if (const uint8_t scan = LetterKey(final)) keys.push_back(Extended(scan));
    return;
  }
  if (pending_[2] == '[') {
    // The Linux console's F1..F5.
    if (final >= 'A' && final <= 'E') keys.push_back(Extended(uint8_t(kF1 + (final - 'A'))));
    return;
  }
  const std::string_view params = std::string_view(pending_).substr(2, pending_.size() - 3);
  // Replies and private sequences (mouse reports, device attributes) are no keys.
  if (params.find_first_not_of("0123456789;") != std::string_view::npos) return;
  int first = 0;
  for (char c : params.substr(0, params.find(';'))) first = first * 10 + (c - '0');
  const uint8_t scan = final == '~' ? TildeKey(first) : LetterKey(final);
  if (scan) keys.push_back(Extended(scan));
}

void KeyDecoder::Character(char32_t c, std::vector<TerminalKey>& keys) {
  if (c == 3) {
    keys.push_back({0, 0, true});
  } else if (c == 0x7F) {
    keys.push_back(Code(8));  // the terminal's Backspace
  } else if (c == 0) {
    keys.push_back(Extended(3));  // Ctrl-@, as the PC gives it
  } else if (c < 0x80) {
    keys.push_back(Code(uint8_t(c)));
  } else if (const uint8_t code = Cp437Code(c)) {
    keys.push_back(Code(code));
  }
}

}  // namespace wxowl
