#include "hosts/session/window_title.h"

namespace wxowl {

std::string WindowTitle(const std::string& recording, bool muted, bool ended, bool waitingForKey) {
  std::string title = "WX-OWL";
  if (!recording.empty()) title += " - recording " + recording;
  if (muted) title += " - muted";
  if (ended)
    title += " - ended, press a key or close";
  else if (waitingForKey)
    title += " - press a key";
  return title;
}

}  // namespace wxowl
