/*
 * Takes a nonempty DISPLAY or WAYLAND_DISPLAY as the sign of a desktop.
 */
#include "os/desktop.h"

#include <cstdlib>

namespace wxowl {

bool HasDesktop() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

}  // namespace wxowl
