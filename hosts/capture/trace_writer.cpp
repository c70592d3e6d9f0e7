#include "hosts/capture/trace_writer.h"

#include <charconv>
#include <cstring>
#include <iterator>
#include <string_view>

#include "display/cp437.h"
#include "display/png_format.h"

namespace wxowl {

namespace {

// The names the trace gives the calls, in the order of EventOp.
constexpr std::string_view kEventNames[] = {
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

std::string_view EventName(EventOp op) { return kEventNames[size_t(op)]; }

uint32_t ShownMemoryCrc(const VgaView& video) {
  uint8_t bytes[VideoHardware::ShownPixels];
  size_t size = 0;
  if (video.Mode() == VideoHardware::GraphicsMode) {
    video.CopyShownPixels(bytes);
    size = VideoHardware::ShownPixels;
  } else {
    video.CopyTextPage(bytes);
    size = VideoHardware::TextPageBytes;
  }
  return Crc32(bytes, size);
}

namespace {

char* Put(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

char* PutNumber(char* out, int64_t n) { return std::to_chars(out, out + 20, n).ptr; }

char* PutHex8(char* out, uint32_t n) {
  for (int i = 7; i >= 0; --i, n >>= 4) out[i] = "0123456789abcdef"[n & 15];
  return out + 8;
}

// The most bytes a field can take: `,"name":` and its value.
size_t FieldBound(const EventField& f) {
  const size_t name = f.Name.size() + 4;
  switch (f.Type) {
    case EventField::Kind::Text: return name + 2 + 6 * f.Text.size();
    case EventField::Kind::Rgb: return name + 2 + 3 * 21;
    default: return name + 20;
  }
}

}  // namespace

char* PutMs(char* out, int64_t ns) {
  out = PutNumber(out, ns / 1'000'000);
  int64_t fraction = ns % 1'000'000;
  if (fraction == 0) return out;
  *out = '.';
  for (int i = 6; i >= 1; --i, fraction /= 10) out[i] = char('0' + fraction % 10);
  out += 6;
  while (*out == '0') --out;
  return out + 1;
}

char* PutJsonString(char* out, std::string_view text) {
  *out++ = '"';
  for (char ch : text) {
    const uint8_t c = uint8_t(ch);
    if (c == '"' || c == '\\') {
      *out++ = '\\';
      *out++ = char(c);
    } else if (c < 0x20) {
      out = Put(out, "\\u00");
      *out++ = "0123456789abcdef"[c >> 4];
      *out++ = "0123456789abcdef"[c & 15];
    } else {
      out = PutUtf8(out, c < 0x80 ? char32_t(c) : Cp437ToUnicode(c));
    }
  }
  *out++ = '"';
  return out;
}

bool TraceWriter::Open(const std::string& path) {
  if (!file_.Open(path, error_)) return false;
  // The lines gather in `pending_` and go out about a megabyte at a time.
  pending_.resize(kFlushBytes);
  return true;
}

void TraceWriter::Write(const ServiceEvent& event, int64_t timeNs, const VgaView& video) {
  if (!file_.IsOpen()) return;
  // `{"t":` and the time, `,"op":"` and the name, the screen checksum, `}` and the new line.
  size_t bound = 5 + 28 + 8 + 16 + 20 + 2;
  for (int i = 0; i < event.FieldCount; ++i) bound += FieldBound(event.Fields[i]);
  if (used_ + bound > pending_.size()) {
    Flush();
    if (bound > pending_.size()) pending_.resize(bound);
  }
  char* const start = pending_.data() + used_;
  char* out = Put(start, "{\"t\":");
  out = PutMs(out, timeNs);
  out = Put(out, ",\"op\":\"");
  out = Put(out, EventName(event.Op));
  *out++ = '"';
  for (int i = 0; i < event.FieldCount; ++i) {
    const EventField& f = event.Fields[i];
    out = Put(out, ",\"");
    out = Put(out, f.Name);
    out = Put(out, "\":");
    switch (f.Type) {
      case EventField::Kind::Int:
        out = PutNumber(out, f.Int);
        break;
      case EventField::Kind::Bool:
        out = Put(out, f.Int ? "true" : "false");
        break;
      case EventField::Kind::Text:
        out = PutJsonString(out, f.Text);
        break;
      case EventField::Kind::Rgb:
        *out++ = '[';
        out = PutNumber(out, f.Colour.R);
        *out++ = ',';
        out = PutNumber(out, f.Colour.G);
        *out++ = ',';
        out = PutNumber(out, f.Colour.B);
        *out++ = ']';
        break;
    }
  }
  if (event.Op == EventOp::DelayMs) {
    // Video memory changes a few times a show and the colours all the time: the checksum is
    // worked out again only after a write.
    const uint64_t writes = video.MemoryWrites();
    if (writes != crcWrites_) {
      crc_ = ShownMemoryCrc(video);
      crcWrites_ = writes;
    }
    out = Put(out, ",\"screen\":\"");
    out = PutHex8(out, crc_);
    *out++ = '"';
  }
  out = Put(out, "}\n");
  used_ += size_t(out - start);
}

void TraceWriter::Flush() {
  if (used_ != 0) file_.Write(pending_.data(), used_);
  used_ = 0;
}

bool TraceWriter::Close() {
  if (!file_.IsOpen()) return error_.empty();
  Flush();
  return file_.Commit(error_);
}

}  // namespace wxowl
