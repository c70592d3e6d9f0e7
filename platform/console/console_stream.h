// Console output as a stream of terminal text: each line as it is written, in the colours of
// its attribute, for a program that never leaves the text console (the /? utility).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/events.h"

class ConsoleStream {
 public:
  // `colour`: whether to send SGR colour sequences; `clear`: whether ClearConsole clears the terminal.
  ConsoleStream(FILE* out, bool colour, bool clear) : out_(out), colour_(colour), clear_(clear) {}
  ~ConsoleStream();
  // Follows one event; `attribute` is the console attribute at that moment.
  void Follow(const Event& event, uint8_t attribute);
  void Finish();

 private:
  void SetAttribute(uint8_t attribute);
  void NewLine();
  FILE* out_;
  bool colour_, clear_;
  int column_ = 1;
  int current_ = -1;
};

// The SGR sequence for a text attribute in the 16 colours of a terminal.
std::string AttributeSgr(uint8_t attribute);
