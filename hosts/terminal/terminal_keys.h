// Terminal input as the PC keyboard gives it: characters as their codes, and keys without a
// character (cursor, function and editing keys) as 0 and their scan code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wxowl {

struct TerminalKey {
  uint8_t Code = 0;
  uint8_t Scan = 0;     // with Code 0: the key's scan code
  bool Break = false;   // Ctrl-C, which the PC takes as Ctrl-Break
  friend bool operator==(const TerminalKey&, const TerminalKey&) = default;
};

class KeyDecoder {
 public:
  // Decodes bytes as they arrive; a sequence split across reads is completed by the next.
  void Feed(std::string_view bytes, std::vector<TerminalKey>& keys);
  // True while an Esc waits to learn whether a sequence follows it.
  bool EscapePending() const { return !pending_.empty(); }
  // No more bytes came in time: what is pending was typed as it stands (a lone Esc).
  void Timeout(std::vector<TerminalKey>& keys);

 private:
  void Byte(uint8_t b, std::vector<TerminalKey>& keys);
  void Sequence(std::vector<TerminalKey>& keys);
  void Character(char32_t c, std::vector<TerminalKey>& keys);

  std::string pending_;     // an escape sequence so far, from its Esc
  bool inString_ = false;  // inside a terminal's reply string (DCS, OSC, APC), skipped whole
  bool stringEsc_ = false;
  char32_t utf8_ = 0;
  int utf8Left_ = 0;
};

}  // namespace wxowl
