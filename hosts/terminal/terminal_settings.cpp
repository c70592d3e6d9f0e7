#include "hosts/terminal/terminal_settings.h"

#include <string_view>

#include "hosts/messages/shown_value.h"
#include "hosts/terminal/picture.h"

namespace wxowl {

bool ReadTerminalSettings(const std::function<const char*(const char*)>& variable, char** environment,
                          const TerminalDescription& terminal, PresenterOptions& options, std::string& error) {
  options.Environment = environment;
  options.Controls = terminal.Controls;
  options.Depth = ChooseColourDepth(variable("COLORTERM"), terminal);
  const char* graphics = variable("WXOWL_TERMINAL_GRAPHICS");
  if (!ChoosePictureKind(graphics, environment, OnlyHalfBlocks(terminal), options.Picture)) {
    error = "WXOWL_TERMINAL_GRAPHICS must be half, quadrants, sextants, sixel or kitty, not " + ShownValue(graphics);
    return false;
  }
  const std::string_view repaint = variable("WXOWL_TERMINAL_REPAINT") ? variable("WXOWL_TERMINAL_REPAINT") : "";
  if (!repaint.empty() && repaint != "full" && repaint != "changed") {
    error = "WXOWL_TERMINAL_REPAINT must be full or changed, not " + ShownValue(repaint);
    return false;
  }
  options.FullRepaint = repaint == "full";
  return true;
}

}  // namespace wxowl
