// The capture host's trace: one JSON object a line for every service call.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "machine/events.h"
#include "os/output_file.h"
#include "vga/vga_view.h"

namespace wxowl {

// The file is written under a hidden name and takes its own name at Close.
class TraceWriter {
 public:
  bool Open(const std::string& path);
  // `timeNs` is virtual time; DelayMs events carry the checksum of the shown memory.
  void Write(const ServiceEvent& event, int64_t timeNs, const VgaView& video);
  // False when a line could not be written or the file not finished, and then no file is
  // left; Error() tells why. Without Close the file is given up.
  bool Close();
  const std::string& Error() const { return error_; }

 private:
  static constexpr size_t kFlushBytes = 1 << 20;
  void Flush();

  OutputFile file_;
  std::vector<char> pending_;  // lines not yet written: the first used_ bytes
  size_t used_ = 0;
  std::string error_;
  uint64_t crcWrites_ = 0;  // the adapter's count of writes when crc_ was worked out
  uint32_t crc_ = 0;
};

// The name the trace gives a call, as "op".
std::string_view EventName(EventOp op);
// The CRC-32 of what the display shows: 64,000 pixels in mode 13h, else the 4,000-byte page.
uint32_t ShownMemoryCrc(const VgaView& video);
// Milliseconds with as many decimals as the nanoseconds need (at most 28 bytes), and text as
// a JSON string from code page 437 (at most 2 + 6 * text.size() bytes): each writes at `out`
// and returns the end of what it wrote.
char* PutMs(char* out, int64_t ns);
char* PutJsonString(char* out, std::string_view text);

}  // namespace wxowl
