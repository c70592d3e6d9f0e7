#include "hosts/console/console_stream.h"

#include "display/cp437.h"

namespace wxowl {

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

ConsoleStream::ConsoleStream(FILE* out, bool colour, bool clear)
    : ConsoleStream(
          [out](std::string_view text) {
            std::fwrite(text.data(), 1, text.size(), out);
            std::fflush(out);
          },
          colour, clear) {}

ConsoleStream::~ConsoleStream() { Finish(); }

void ConsoleStream::SetAttribute(uint8_t attribute) {
  if (!colour_ || current_ == attribute) return;
  current_ = attribute;
  text_ += AttributeSgr(attribute);
}

void ConsoleStream::NewLine() {
  if (colour_ && current_ != -1) text_ += "\x1b[0m";
  current_ = -1;
  text_ += '\n';
  column_ = 1;
}

void ConsoleStream::Send() {
  if (!text_.empty()) sink_(text_);
  text_.clear();
}

void ConsoleStream::Follow(const ServiceEvent& event, uint8_t attribute) {
  const EventOp op = event.Op;
  if (op == EventOp::PutText || op == EventOp::PutNumber) {
    std::string text;
    if (op == EventOp::PutText)
      text = std::string(event.Find("text")->Text);
    else
      text = std::to_string(event.Find("value")->Int);
    for (char c : text) {
      SetAttribute(attribute);
      // Characters above ASCII are code page 437's.
      if (uint8_t(c) < 0x80)
        text_ += c;
      else
        AppendUtf8(text_, Cp437ToUnicode(uint8_t(c)));
      // The console wraps after column 80 whatever the terminal's width.
      if (++column_ > 80) NewLine();
    }
  } else if (op == EventOp::EndLine) {
    NewLine();
  } else if (op == EventOp::ClearConsole) {
    if (clear_) text_ += "\x1b[0m\x1b[H\x1b[2J";
    current_ = -1;
    column_ = 1;
  } else if (op == EventOp::Break) {
    text_ += "^C";
    NewLine();
  }
  Send();
}

void ConsoleStream::Finish() {
  if (colour_ && current_ != -1) text_ += "\x1b[0m";
  current_ = -1;
  Send();
}

void ConsoleStream::StartLine() {
  if (column_ != 1) NewLine();
  Send();
}

}  // namespace wxowl
