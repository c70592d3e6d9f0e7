#include "hosts/capture/trace_writer.h"

#include <zlib.h>

#include <iterator>

#include "display/cp437.h"

namespace wxowl {

namespace {

// The names the trace gives the calls, in the order of EventOp.
constexpr const char* kEventNames[] = {
    "FirstArgument",
    "SetVideoMode",
    "SetDacEntry",
    "SetCursorShape",
    "DelayMs",
    "KeyAvailable",
    "ReadKeyCode",
    "SpeakerOn",
    "SpeakerOff",
    "SeedRandom",
    "RandomBelow",
    "PutText",
    "EndLine",
    "PutNumber",
    "ClearConsole",
    "MoveCursor",
    "CreateFile",
    "AppendText",
    "CloseFile",
    "DeleteFile",
    "DriveTotalBytes",
    "DriveFreeBytes",
    "ExitProgram",
    "Break",
};
static_assert(std::size(kEventNames) == size_t(EventOp::Break) + 1);

}  // namespace

const char* EventName(EventOp op) { return kEventNames[size_t(op)]; }

uint32_t ShownMemoryCrc(const VgaView& video) {
  uint8_t bytes[VideoHardware::ShownPixels];
  uInt size = 0;
  if (video.Mode() == VideoHardware::GraphicsMode) {
    video.CopyShownPixels(bytes);
    size = VideoHardware::ShownPixels;
  } else {
    video.CopyTextPage(bytes);
    size = VideoHardware::TextPageBytes;
  }
  return uint32_t(crc32(crc32(0, nullptr, 0), bytes, size));
}

void AppendMs(std::string& out, int64_t ns) {
  out += std::to_string(ns / 1'000'000);
  int64_t fraction = ns % 1'000'000;
  if (fraction == 0) return;
  char digits[16];
  std::snprintf(digits, sizeof digits, ".%06lld", static_cast<long long>(fraction));
  std::string_view text(digits);
  while (text.back() == '0') text.remove_suffix(1);
  out += text;
}

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (char ch : text) {
    const uint8_t c = uint8_t(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      AppendUtf8(out, c < 0x80 ? char32_t(c) : Cp437ToUnicode(c));
    }
  }
  out += '"';
}

TraceWriter::~TraceWriter() { Close(); }

bool TraceWriter::Open(const std::string& path) {
  file_ = std::fopen(path.c_str(), "w");
  if (file_) std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
  return file_ != nullptr;
}

void TraceWriter::Write(const ServiceEvent& event, int64_t timeNs, const VgaView& video) {
  if (!file_) return;
  line_.clear();
  line_ += "{\"t\":";
  AppendMs(line_, timeNs);
  line_ += ",\"op\":\"";
  line_ += EventName(event.Op);
  line_ += '"';
  for (int i = 0; i < event.FieldCount; ++i) {
    const EventField& f = event.Fields[i];
    line_ += ",\"";
    line_ += f.Name;
    line_ += "\":";
    switch (f.Type) {
      case EventField::Kind::Int:
        line_ += std::to_string(f.Int);
        break;
      case EventField::Kind::Bool:
        line_ += f.Int ? "true" : "false";
        break;
      case EventField::Kind::Text:
        AppendJsonString(line_, f.Text);
        break;
      case EventField::Kind::Rgb:
        line_ += '[' + std::to_string(f.Colour.R) + ',' + std::to_string(f.Colour.G) + ',' +
                 std::to_string(f.Colour.B) + ']';
        break;
    }
  }
  if (event.Op == EventOp::DelayMs) {
    char crc[24];
    std::snprintf(crc, sizeof crc, ",\"screen\":\"%08x\"", ShownMemoryCrc(video));
    line_ += crc;
  }
  line_ += "}\n";
  std::fwrite(line_.data(), 1, line_.size(), file_);
}

bool TraceWriter::Close() {
  if (!file_) return true;
  const bool ok = std::fclose(file_) == 0;
  file_ = nullptr;
  return ok;
}

}  // namespace wxowl
