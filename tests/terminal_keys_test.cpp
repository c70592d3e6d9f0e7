// The terminal's keys: what terminals send, decoded to the codes a PC's BIOS gives.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/terminal/terminal_keys.h"

namespace wxowl {

namespace {

std::vector<TerminalKey> Decode(std::initializer_list<std::string_view> pieces) {
  KeyDecoder decoder;
  std::vector<TerminalKey> keys;
  for (std::string_view piece : pieces) decoder.Feed(piece, keys);
  decoder.Timeout(keys);
  return keys;
}

TerminalKey Key(uint8_t code) { return {code, 0, false}; }
TerminalKey Scan(uint8_t scan) { return {0, scan, false}; }

TEST(TerminalKeys, DecodesWhatTerminalsSendToThePcCodes) {
  struct Case {
    std::string Bytes;
    std::vector<TerminalKey> Keys;
  };
  const Case cases[] = {
      {"a", {Key('a')}},
      {"\r", {Key(13)}},
      {"\t", {Key(9)}},
      {"\x7f", {Key(8)}},
      {"\x08", {Key(8)}},
      {"\x1b", {Key(27)}},
      {"\x1b[A", {Scan(72)}},
      {"\x1b[B", {Scan(80)}},
      {"\x1b[C", {Scan(77)}},
      {"\x1b[D", {Scan(75)}},
      {"\x1bOA", {Scan(72)}},  // cursor keys in application mode
      {"\x1b[H", {Scan(71)}},
      {"\x1b[F", {Scan(79)}},
      {"\x1b[1~", {Scan(71)}},
      {"\x1b[4~", {Scan(79)}},
      {"\x1b[2~", {Scan(82)}},
      {"\x1b[3~", {Scan(83)}},
      {"\x1b[5~", {Scan(73)}},
      {"\x1b[6~", {Scan(81)}},
      {"\x1bOP", {Scan(59)}},
      {"\x1bOS", {Scan(62)}},
      {"\x1b[15~", {Scan(63)}},
      {"\x1b[17~", {Scan(64)}},
      {"\x1b[21~", {Scan(68)}},
      {"\x1b[23~", {Scan(133)}},  // F11 and F12 have scan codes of their own
      {"\x1b[24~", {Scan(134)}},
      {"\x1b[11~", {Scan(59)}},  // rxvt's F1
      {"\x1b[[A", {Scan(59)}},   // the Linux console's F1
      {"\x1b[[E", {Scan(63)}},
      {"\x1b[1;5A", {Scan(72)}},  // Ctrl-Up: the modifier is dropped
      {"\x1b[1;2P", {Scan(59)}},
      {"\x03", {{0, 0, true}}},
      {"\x1bx", {Key(27), Key('x')}},  // Alt-x
      {"\x1b\x1b", {Key(27), Key(27)}},
      {"\xc3\xa9", {Key(0x82)}},  // é is 82h in code page 437
      {"\xe2\x96\x91", {Key(0xB0)}},
      {"\xe2\x82\xac", {}},  // the euro sign is not in code page 437
      {"\x1b[?62;22c", {}},  // a device-attributes reply
      {"\x1b[<0;10;5M", {}},  // a mouse report
      {"\x1b_Gi=1;OK\x1b\\q", {Key('q')}},  // a kitty graphics reply, then a key
      {"\x1bP1$r0m\x1b\\z", {Key('z')}},
      {"\x1b]11;rgb:0000/0000/0000\x07w", {Key('w')}},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode({c.Bytes}), c.Keys) << "bytes: " << c.Bytes.substr(1);
}

TEST(TerminalKeys, SequencesSplitAcrossReadsAndTheLoneEsc) {
  EXPECT_EQ(Decode({"\x1b", "[", "2", "1~"}), std::vector<TerminalKey>{Scan(68)});
  EXPECT_EQ(Decode({"\xc3", "\xa9"}), std::vector<TerminalKey>{Key(0x82)});

  KeyDecoder decoder;
  std::vector<TerminalKey> keys;
  decoder.Feed("\x1b", keys);
  EXPECT_TRUE(keys.empty());
  EXPECT_TRUE(decoder.EscapePending());
  decoder.Timeout(keys);  // nothing followed it in time: the Esc key itself
  EXPECT_EQ(keys, std::vector<TerminalKey>{Key(27)});
  EXPECT_FALSE(decoder.EscapePending());
  keys.clear();
  decoder.Feed("k", keys);
  EXPECT_EQ(keys, std::vector<TerminalKey>{Key('k')});
}


}  // namespace

}  // namespace wxowl
