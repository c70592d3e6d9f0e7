// wxowl.js and wxowl.wasm, wx-owl in a browser: the program on the page's thread, its command
// line from the page's query string. The page (web_library.js, page*.js) calls the functions below.
#include <emscripten.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/program.h"
#include "display/screen_fit.h"
#include "hosts/web/web_drive.h"
#include "hosts/web/web_host.h"
#include "hosts/web/web_keys.h"
#include "hosts/web/web_page.h"
#include "machine/command_line.h"

using namespace wxowl;

namespace {

std::string commandTail;
// The machine of the latest run; it stays after the run, for its last screen.
std::unique_ptr<WebHost> host;
bool running = false;

}  // namespace

extern "C" {

// Runs the program from its start on a fresh machine (drive C and its files stay), to its end.
// The page calls it for the first run and for every run again, after the last has ended.
EMSCRIPTEN_KEEPALIVE void wxowl_run() {
  static WebDrive drive;
  host = std::make_unique<WebHost>(RunProgram, drive, commandTail);
  running = true;
  const int status = host->Run();
  running = false;
  wxowl_ended(status, host->FailureLine().c_str());
}

// Ends the run as its present wait is over; the page then cuts the wait short.
EMSCRIPTEN_KEEPALIVE void wxowl_stop() {
  if (running) host->Stop();
}

// Where the page writes the KeyboardEvent.code of a key before wxowl_key.
EMSCRIPTEN_KEEPALIVE char* wxowl_key_name() {
  static char name[32];
  return name;
}

// A key went down, named in wxowl_key_name; `flags` bit 0 Shift, 1 Ctrl, 2 Alt, 3 Caps Lock,
// 4 Num Lock. True when the program takes it.
EMSCRIPTEN_KEEPALIVE bool wxowl_key(int flags) {
  if (!running) return false;
  const std::string_view name = wxowl_key_name();
  const KeyModifiers m{bool(flags & 1), bool(flags & 2), bool(flags & 4), bool(flags & 8), bool(flags & 16)};
  // Ctrl+C and Ctrl+Break (the Pause key, on some keyboards Scroll Lock, with Ctrl).
  if (m.Ctrl && (name == "KeyC" || name == "Pause" || name == "ScrollLock")) {
    host->Break();
    return true;
  }
  const std::optional<PcKey> key = KeyOfCode(name);
  const std::optional<BiosKey> bios = key ? ToBiosKey(*key, m) : std::nullopt;
  if (!bios) return false;
  host->PushKey(bios->Code, bios->Scan);
  return true;
}

// Takes the picture; true when it changed. Then the picture (WebHost::Picture: width,
// height, indexed, the two counts, the dots and the palette, seven 32-bit words) and, for a
// page that draws RGBA, its dots as RGBA bytes.
EMSCRIPTEN_KEEPALIVE bool wxowl_frame(double pageMs) { return host && host->Frame(pageMs); }
EMSCRIPTEN_KEEPALIVE const WebHost::Picture* wxowl_picture() { return &host->Shown(); }
EMSCRIPTEN_KEEPALIVE const uint8_t* wxowl_rgba() { return host->Rgba(); }

// The picture's 4:3 box in a canvas of this size, as the window places it: X, Y, W, H.
EMSCRIPTEN_KEEPALIVE const int* wxowl_fit(int width, int height, int sourceWidth) {
  static FitRect box;
  box = FitPicture(width, height, sourceWidth);
  return &box.X;
}

EMSCRIPTEN_KEEPALIVE void wxowl_pump_sound() {
  if (host) host->PumpSound();
}

// What the text page shows, as lines of UTF-8 text (ScreenText), NUL-terminated; valid until
// the next call.
EMSCRIPTEN_KEEPALIVE const char* wxowl_text() {
  static std::string text;
  text = host ? host->Text() : std::string();
  return text.c_str();
}

}  // extern "C"

// Keeps the command line for every run; the page starts the runs (wxowl_run).
int main(int argc, char** argv) {
  commandTail = CommandTail(std::vector<std::string>(argv + 1, argv + argc));
  return 0;
}
