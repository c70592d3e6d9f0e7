// The capture host's trace: one JSON object a line for every service call.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "machine/events.h"
#include "vga/vga_view.h"

namespace wxowl {

class TraceWriter {
 public:
  TraceWriter() = default;
  ~TraceWriter();
  TraceWriter(const TraceWriter&) = delete;
  TraceWriter& operator=(const TraceWriter&) = delete;

  bool Open(const std::string& path);
  // `timeNs` is virtual time; DelayMs events carry the checksum of the shown memory.
  void Write(const ServiceEvent& event, int64_t timeNs, const VgaView& video);
  bool Close();

 private:
  FILE* file_ = nullptr;
  std::string line_;
};

// The name the trace gives a call, as "op".
const char* EventName(EventOp op);
// The CRC-32 of what the display shows: 64,000 pixels in mode 13h, else the 4,000-byte page.
uint32_t ShownMemoryCrc(const VgaView& video);
// Milliseconds with as many decimals as the nanoseconds need.
void AppendMs(std::string& out, int64_t ns);
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace wxowl
