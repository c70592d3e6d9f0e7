// Terminal input as the PC keyboard gives it: characters as their codes, and keys without a
// character (cursor, function and editing keys) as 0 and their scan code. The strings the
// terminal's description gives its keys come first; the forms common to terminals (ECMA-48's
// CSI and SS3 sequences, the Linux console's function keys) stand for the rest. The keypad is
// left in its normal mode, not the transmit mode the description's strings may be those of:
// its cursor keys then send the CSI forms, which need no description.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "machine/bios_keys.h"

namespace wxowl {

struct TerminalKey {
  uint8_t Code = 0;
  uint8_t Scan = 0;     // with Code 0: the key's scan code
  bool Break = false;   // Ctrl-C, which the PC takes as Ctrl-Break
  bool Suspend = false;  // Ctrl-Z, which suspends a terminal program
  friend bool operator==(const TerminalKey&, const TerminalKey&) = default;
};

class KeyDecoder {
 public:
  // `described`: the key strings of the terminal's description by capability name ("kcuu1",
  // "kf1", ...), as TerminalDescription has them.
  explicit KeyDecoder(const std::vector<std::pair<std::string, std::string>>& described = {});

  // Decodes bytes as they arrive; a sequence split across reads is completed by the next.
  void Feed(std::string_view bytes, std::vector<TerminalKey>& keys);
  // True while an Esc waits to learn whether a sequence follows it.
  bool EscapePending() const { return !pending_.empty(); }
  // No more bytes came in time: what is pending was typed as it stands (a lone Esc).
  void Timeout(std::vector<TerminalKey>& keys);

 private:
  void Byte(uint8_t b, std::vector<TerminalKey>& keys);
  // Whether the sequence so far is a described key's (pushed) or the start of one (held).
  bool TakeDescribed(std::vector<TerminalKey>& keys);
  // What was held, fed again to the common forms.
  void Replay(std::vector<TerminalKey>& keys);
  void Sequence(std::vector<TerminalKey>& keys);
  void Character(char32_t c, std::vector<TerminalKey>& keys);

  struct Described {
    std::string Bytes;
    PcKey Key;
    KeyModifiers Modifiers;
  };
  std::vector<Described> described_;
  bool held_ = false;       // the sequence so far began a described string, so far
  bool replaying_ = false;  // what was held, fed to the common forms
  std::string pending_;     // an escape sequence so far, from its Esc
  bool inString_ = false;  // inside a terminal's reply string (DCS, OSC, APC), skipped whole
  bool stringEsc_ = false;
  char32_t utf8_ = 0;
  int utf8Left_ = 0;
};

}  // namespace wxowl
