#include "hosts/session/player_settings.h"

#include <charconv>
#include <string_view>

#include "hosts/messages/shown_value.h"

namespace wxowl {

namespace {

bool Number(std::string_view text, int low, int high, int& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size() && value >= low && value <= high;
}

bool Sound(std::string_view text, int& volume) {
  if (text == "off") {
    volume = 0;
    return true;
  }
  if (text == "on") {
    volume = 100;
    return true;
  }
  return Number(text, 0, 100, volume);
}

// WIDTHxHEIGHT in pixels, or N for N times 320x240.
bool WindowSize(std::string_view text, int& width, int& height) {
  constexpr int kLargest = 16384;
  const size_t x = text.find('x');
  if (x == std::string_view::npos) {
    int times = 0;
    if (!Number(text, 1, kLargest / 320, times)) return false;
    width = 320 * times;
    height = 240 * times;
    return true;
  }
  return Number(text.substr(0, x), 1, kLargest, width) && Number(text.substr(x + 1), 1, kLargest, height);
}

}  // namespace

bool ReadPlayerSettings(const std::function<const char*(const char*)>& variable, FrontEndArgs& args,
                        std::string& error) {
  auto given = [&](const char* name) { return std::string_view(variable(name) ? variable(name) : ""); };
  if (const std::string_view sound = given("WXOWL_SOUND"); !sound.empty() && !Sound(sound, args.Volume)) {
    error = "WXOWL_SOUND must be off, on or a volume from 0 to 100, not " + ShownValue(sound);
    return false;
  }
  if (const std::string_view full = given("WXOWL_FULLSCREEN"); !full.empty()) {
    if (full != "0" && full != "1") {
      error = "WXOWL_FULLSCREEN must be 1 or 0, not " + ShownValue(full);
      return false;
    }
    args.Fullscreen = full == "1";
  }
  if (const std::string_view size = given("WXOWL_WINDOW_SIZE");
      !size.empty() && !WindowSize(size, args.WindowWidth, args.WindowHeight)) {
    error = "WXOWL_WINDOW_SIZE must be WIDTHxHEIGHT or a whole number of times 320x240, not " + ShownValue(size);
    return false;
  }
  return true;
}

}  // namespace wxowl
