// wx-owl's usage, for --help.
#pragma once

namespace wxowl {

extern const char kPlayerUsage[];

}  // namespace wxowl
