#include "hosts/terminal/terminal_keys.h"

#include <optional>
#include <utility>

#include "display/cp437.h"
#include "machine/bios_keys.h"

namespace wxowl {

namespace {

constexpr uint8_t kEsc = 0x1B;

// Keys of the PC keyboard by the scan codes they send (the grey cursor and editing keys as
// the window names them); their BIOS codes come from the one table all hosts share.
constexpr PcKey kF1{59}, kF6{64}, kF11{87}, kF12{88};
constexpr PcKey kHome{71, true}, kUp{72, true}, kPageUp{73, true}, kLeft{75, true}, kRight{77, true},
    kEnd{79, true}, kDown{80, true}, kPageDown{81, true}, kInsert{82, true}, kDelete{83, true}, kTab{15};

TerminalKey Code(uint8_t code) { return {code, 0, false}; }

// What the BIOS gives for `key` with these modifiers; nothing where it gives nothing.
void Push(std::optional<PcKey> key, KeyModifiers modifiers, std::vector<TerminalKey>& keys) {
  if (!key) return;
  if (const std::optional<BiosKey> bios = ToBiosKey(*key, modifiers)) keys.push_back({bios->Code, bios->Scan, false});
}

constexpr PcKey FunctionKey(int n) { return n < 10 ? PcKey{uint8_t(kF1.Scan + n)} : n == 10 ? kF11 : kF12; }

// The key a CSI or SS3 sequence's final letter names (Shift-Tab for Z, with Shift).
std::optional<PcKey> LetterKey(char final) {
  switch (final) {
    case 'A': return kUp;
    case 'B': return kDown;
    case 'C': return kRight;
    case 'D': return kLeft;
    case 'H': return kHome;
    case 'F': return kEnd;
    case 'Z': return kTab;
    case 'P': case 'Q': case 'R': case 'S': return FunctionKey(final - 'P');
    default: return std::nullopt;
  }
}

// The key of a "CSI n ~" sequence.
std::optional<PcKey> TildeKey(int n) {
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
      if (n >= 11 && n <= 15) return FunctionKey(n - 11);
      if (n >= 17 && n <= 21) return FunctionKey(n - 17 + (kF6.Scan - kF1.Scan));
      return std::nullopt;
  }
}

// The keys of the description's capabilities.
struct KeyCapability {
  const char* Name;
  PcKey Key;
  KeyModifiers Modifiers;
};
constexpr KeyCapability kKeyCapabilities[] = {
    {"kcuu1", kUp, {}},     {"kcud1", kDown, {}},     {"kcuf1", kRight, {}},  {"kcub1", kLeft, {}},
    {"khome", kHome, {}},   {"kend", kEnd, {}},       {"kich1", kInsert, {}}, {"kdch1", kDelete, {}},
    {"kpp", kPageUp, {}},   {"knp", kPageDown, {}},   {"kcbt", kTab, {.Shift = true}},
    {"kf1", FunctionKey(0), {}}, {"kf2", FunctionKey(1), {}}, {"kf3", FunctionKey(2), {}},
    {"kf4", FunctionKey(3), {}}, {"kf5", FunctionKey(4), {}}, {"kf6", FunctionKey(5), {}},
    {"kf7", FunctionKey(6), {}}, {"kf8", FunctionKey(7), {}}, {"kf9", FunctionKey(8), {}},
    {"kf10", FunctionKey(9), {}}, {"kf11", kF11, {}},  {"kf12", kF12, {}},
};

// The code page 437 code of a character above ASCII; 0 for none.
uint8_t Cp437Code(char32_t c) {
  for (int code = 128; code < 256; ++code)
    if (Cp437ToUnicode(uint8_t(code)) == c) return uint8_t(code);
  return 0;
}

}  // namespace

KeyDecoder::KeyDecoder(const std::vector<std::pair<std::string, std::string>>& described) {
  for (const auto& [name, bytes] : described)
    for (const KeyCapability& capability : kKeyCapabilities)
      if (name == capability.Name) described_.push_back({bytes, capability.Key, capability.Modifiers});
}

void KeyDecoder::Feed(std::string_view bytes, std::vector<TerminalKey>& keys) {
  for (char b : bytes) Byte(uint8_t(b), keys);
}

void KeyDecoder::Timeout(std::vector<TerminalKey>& keys) {
  // What began a described string and went no further is what the common forms make of it.
  if (held_) Replay(keys);
  // Only a lone Esc can be cut short by a pause; a started sequence is dropped.
  if (pending_.size() == 1) keys.push_back(Code(kEsc));
  pending_.clear();
}

bool KeyDecoder::TakeDescribed(std::vector<TerminalKey>& keys) {
  bool begun = false;
  for (const Described& key : described_) {
    if (key.Bytes == pending_) {
      Push(key.Key, key.Modifiers, keys);
      pending_.clear();
      held_ = false;
      return true;
    }
    begun = begun || key.Bytes.compare(0, pending_.size(), pending_) == 0;
  }
  if (begun) {
    held_ = true;
    return true;
  }
  if (held_) {
    Replay(keys);
    return true;
  }
  return false;
}

void KeyDecoder::Replay(std::vector<TerminalKey>& keys) {
  const std::string held = std::exchange(pending_, "");
  held_ = false;
  replaying_ = true;
  for (char b : held) Byte(uint8_t(b), keys);
  replaying_ = false;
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
    if (!replaying_ && !described_.empty() && TakeDescribed(keys)) return;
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
    Push(LetterKey(final), {final == 'Z'}, keys);
    return;
  }
  if (pending_[2] == '[') {
    // The Linux console's F1..F5.
    if (final >= 'A' && final <= 'E') Push(FunctionKey(final - 'A'), {}, keys);
    return;
  }
  const std::string_view params = std::string_view(pending_).substr(2, pending_.size() - 3);
  // Replies and private sequences (mouse reports, device attributes) are no keys.
  if (params.find_first_not_of("0123456789;") != std::string_view::npos) return;
  int first = 0;
  for (char c : params.substr(0, params.find(';'))) first = first * 10 + (c - '0');
  Push(final == '~' ? TildeKey(first) : LetterKey(final), {final == 'Z'}, keys);
}

void KeyDecoder::Character(char32_t c, std::vector<TerminalKey>& keys) {
  if (c == 3) {
    keys.push_back({0, 0, true});
  } else if (c == 0x1A) {
    keys.push_back({0, 0, false, true});
  } else if (c == 0x7F) {
    keys.push_back(Code(8));  // the terminal's Backspace
  } else if (c == 0) {
    Push(KeyOfCharacter('2'), {.Ctrl = true}, keys);  // Ctrl-@, as the PC gives it
  } else if (c < 0x80) {
    keys.push_back(Code(uint8_t(c)));
  } else if (const uint8_t code = Cp437Code(c)) {
    keys.push_back(Code(code));
  }
}

}  // namespace wxowl
