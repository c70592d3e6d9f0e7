// Console output as a stream of terminal text: each line as it is written, in the colours of
// its attribute, for a program that never leaves the text console (the /? utility).
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "machine/events.h"

namespace wxowl {

class ConsoleStream {
 public:
  // Receives the text of each event at once, as one piece.
  using Sink = std::function<void(std::string_view)>;

  // `colour`: whether to send SGR colour sequences; `clear`: whether ClearConsole clears the terminal.
  ConsoleStream(Sink sink, bool colour, bool clear) : sink_(std::move(sink)), colour_(colour), clear_(clear) {}
  // Writes to a stdio stream, flushed after every event.
  ConsoleStream(FILE* out, bool colour, bool clear);
  ~ConsoleStream();
  // Follows one event; `attribute` is the console attribute at that moment.
  void Follow(const ServiceEvent& event, uint8_t attribute);
  // Leaves the terminal's colours as they were.
  void Finish();
  // Ends the line being written, if any, so that what follows stands on a line of its own.
  void StartLine();

 private:
  void SetAttribute(uint8_t attribute);
  void NewLine();
  void Send();
  Sink sink_;
  bool colour_, clear_;
  std::string text_;  // what the event being followed writes
  int column_ = 1;
  int current_ = -1;
};

// The SGR sequence for a text attribute in the 16 colours of a terminal.
std::string AttributeSgr(uint8_t attribute);

}  // namespace wxowl
