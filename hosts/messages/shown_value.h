// An outside value (a setting, an argument, a name) as a one-line message may repeat it.
#pragma once

#include <string>
#include <string_view>

namespace wxowl {

// `value` safe to write to a terminal: control characters (C0, DEL and C1), bytes that are
// not UTF-8 and the backslash written as escapes (\t, \n, \r, \\, \xHH for each other byte),
// and anything past kShownLongest characters cut, with "..." after it.
constexpr int kShownLongest = 200;
std::string ShownValue(std::string_view value);

}  // namespace wxowl
