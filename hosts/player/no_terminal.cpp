// wx-owl built without the terminal (WXOWL_TERMINAL=OFF): where no window opens, one line says
// so and nothing runs.
#include <cstdio>

#include "hosts/terminal/terminal_frontend.h"

namespace wxowl {

int RunTerminalFrontEnd(const FrontEndArgs&, bool asked) {
  std::fprintf(stderr, "wx-owl: %s this wx-owl is built without the terminal (WXOWL_TERMINAL=OFF)\n",
               asked ? "the show cannot play in a terminal here (WXOWL_FRONTEND=terminal):" : "no window can open here, and");
  return 1;
}

}  // namespace wxowl
