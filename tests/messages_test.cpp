// Outside values as the messages repeat them: nothing that a terminal would act on, nothing
// that is not UTF-8, and no more of a value than its first kShownLongest characters.
#include <gtest/gtest.h>

#include <string>

#include "hosts/messages/shown_value.h"

namespace wxowl {
namespace {

TEST(ShownValue, ControlsAndBrokenUtf8AreEscapedAndLongValuesCut) {
  const std::pair<std::string, std::string> cases[] = {
      {"loud", "loud"},
      {"", ""},
      {"/tmp/a b/c.png", "/tmp/a b/c.png"},
      {"\x1b[31mx", "\\x1b[31mx"},
      {"a\tb\nc\rd", "a\\tb\\nc\\rd"},
      {std::string("\0\x07\x7f", 3), "\\x00\\x07\\x7f"},
      {"C:\\dos", "C:\\\\dos"},
      // UTF-8 stays, but for the C1 controls (a CSI, U+009B) that some terminals act on.
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\xa6\x89", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\xa6\x89"},
      {"\xc2\x9b" "31m", "\\xc2\\x9b31m"},
      {"\xc2\xa0", "\xc2\xa0"},
      // Not UTF-8: a stray continuation, a lead byte cut short, an overlong slash, a surrogate,
      // past U+10FFFF, a byte no sequence starts with.
      {"\x80", "\\x80"},
      {"\xc3", "\\xc3"},
      {"\xe2\x82x", "\\xe2\\x82x"},
      {"\xc0\xaf", "\\xc0\\xaf"},
      {"\xe0\x80\xaf", "\\xe0\\x80\\xaf"},
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"\xff", "\\xff"},
  };
  for (const auto& [value, shown] : cases) EXPECT_EQ(ShownValue(value), shown) << value;

  // Long values: the first kShownLongest characters, whole (a cut never splits a character or an
  // escape), and "...".
  const std::string longest(kShownLongest, 'x');
  EXPECT_EQ(ShownValue(longest), longest);
  EXPECT_EQ(ShownValue(std::string(100000, 'x')), longest + "...");
  std::string accents;
  for (int i = 0; i < 2 * kShownLongest; ++i) accents += "\xc3\xa9";
  std::string longestAccents;
  for (int i = 0; i < kShownLongest; ++i) longestAccents += "\xc3\xa9";
  EXPECT_EQ(ShownValue(accents), longestAccents + "...");
  EXPECT_EQ(ShownValue(std::string(kShownLongest - 1, 'x') + "\x1b\x1b"), std::string(kShownLongest - 1, 'x') + "\\x1b...");
}

}  // namespace
}  // namespace wxowl
