// wx-owl built without the window (WXOWL_WINDOW=OFF): no window ever opens, and the show
// plays in the terminal.
#include "hosts/window/window_frontend.h"

namespace wxowl {

int RunWindowFrontEnd(const FrontEndArgs&, std::string& whyNot) {
  whyNot = "this wx-owl is built without the window (WXOWL_WINDOW=OFF)";
  return kNoWindow;
}

}  // namespace wxowl
