#include "tests/x11_window_search.h"

#include <X11/Xutil.h>

#include <cstring>

namespace wxowl {

Window FindWindowByTitle(Display* x, Window from, const char* title) {
  char* name = nullptr;
  if (XFetchName(x, from, &name) && name) {
    const bool match = std::strncmp(name, title, std::strlen(title)) == 0;
    XFree(name);
    if (match) return from;
  }
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (XQueryTree(x, from, &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count && !found; ++i) found = FindWindowByTitle(x, children[i], title);
    if (children) XFree(children);
  }
  return found;
}

}  // namespace wxowl
