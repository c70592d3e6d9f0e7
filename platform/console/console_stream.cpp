#include "platform/console/console_stream.h"

#include <string_view>

namespace {

// Text colours are IRGB; ANSI numbers its colours BGR.
int AnsiColour(int k) { return (k & 1) << 2 | (k & 2) | (k & 4) >> 2; }

}  // namespace

std::string AttributeSgr(uint8_t attribute) {
  const int fg = attribute & 15, bg = (attribute >> 4) & 7;
  std::string sgr = "\x1b[0;";
  sgr += std::to_string(fg & 8 ? 90 + AnsiColour(fg & 7) : 30 + AnsiColour(fg));
  sgr += ';';
  sgr += std::to_string(40 + AnsiColour(bg));
  if (attribute & 0x80) sgr += ";5";
  sgr += 'm';
  return sgr;
}

ConsoleStream::~ConsoleStream() { Finish(); }

void ConsoleStream::SetAttribute(uint8_t attribute) {
  if (!colour_ || current_ == attribute) return;
  current_ = attribute;
  std::fputs(AttributeSgr(attribute).c_str(), out_);
}

void ConsoleStream::NewLine() {
  if (colour_ && current_ != -1) std::fputs("\x1b[0m", out_);
  current_ = -1;
  std::fputc('\n', out_);
  column_ = 1;
}

void ConsoleStream::Follow(const Event& event, uint8_t attribute) {
  const std::string_view op = event.Op;
  if (op == "PutText" || op == "PutNumber") {
    std::string text;
    if (op == "PutText")
      text = std::string(event.Find("text")->Text);
    else
      text = std::to_string(event.Find("value")->Int);
    for (char c : text) {
      SetAttribute(attribute);
      std::fputc(c, out_);
      // The console wraps after column 80 whatever the terminal's width.
      if (++column_ > 80) NewLine();
    }
  } else if (op == "EndLine") {
    NewLine();
  } else if (op == "ClearConsole") {
    if (clear_) std::fputs("\x1b[0m\x1b[H\x1b[2J", out_);
    current_ = -1;
    column_ = 1;
  } else if (op == "Break") {
    std::fputs("^C", out_);
    NewLine();
  } else {
    return;
  }
  std::fflush(out_);
}

void ConsoleStream::Finish() {
  if (colour_ && current_ != -1) std::fputs("\x1b[0m", out_);
  current_ = -1;
  std::fflush(out_);
}
