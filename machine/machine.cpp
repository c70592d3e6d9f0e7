#include "machine/machine.h"

#include <cstdio>
#include <cstring>

#include "machine/console.h"

namespace wxowl {

Machine::Machine(MachineHost& host, VgaAdapter& video, DriveC& drive, std::string commandTail)
    : host_(host), video_(video), drive_(drive), commandTail_(std::move(commandTail)) {
  video_.SetObserver(this);
  // The console writes in the colour it finds under the cursor, without blinking.
  const uint16_t cell = uint16_t(((video_.CursorRow() - 1) * 80 + video_.CursorColumn() - 1) * 2);
  ConsoleAttribute = video_.Text(uint16_t(cell + 1)) & 0x7F;
}

Machine::~Machine() {
  // Whatever is still open is closed without its buffered bytes, as at a DOS exit.
  for (int& handle : openHandles_)
    if (handle >= 0) DriveC::Abandon(handle);
  video_.SetObserver(nullptr);
}

void Machine::RequestBreak() {
  breakPending_.store(true);
  keyboard_.Wake();
}

void Machine::CheckBreak(const ServiceEvent& event) {
  host_.Checkpoint(*this);
  if (!breakPending_.exchange(false)) return;
  Emit(event);
  // DOS echoes the break as ^C and ends the line before it stops the program.
  ConsolePutChar(video_, '^', ConsoleAttribute);
  ConsolePutChar(video_, 'C', ConsoleAttribute);
  ConsoleNewLine(video_, ConsoleAttribute);
  Emit(ServiceEvent(EventOp::Break));
  ExitProgram(255);
}

void Machine::DelayMs(uint16_t ms) {
  host_.Checkpoint(*this);
  Emit(ServiceEvent(EventOp::DelayMs).Int("ms", ms));
  host_.Delay(ms);
}

bool Machine::KeyAvailable() {
  CheckBreak(ServiceEvent(EventOp::KeyAvailable));
  const bool available = keyboard_.Available();
  Emit(ServiceEvent(EventOp::KeyAvailable).Bool("result", available));
  return available;
}

uint8_t Machine::ReadKeyCode() {
  for (;;) {
    CheckBreak(ServiceEvent(EventOp::ReadKeyCode));
    uint8_t code = 0;
    if (keyboard_.Pop(code)) {
      Emit(ServiceEvent(EventOp::ReadKeyCode).Int("result", code));
      return code;
    }
    host_.WaitForKey(*this);
  }
}

void Machine::SpeakerOn(uint16_t hz) {
  host_.Checkpoint(*this);
  Emit(ServiceEvent(EventOp::SpeakerOn).Int("hz", hz));
  // The timer cannot divide the clock into tones of 18 Hz or less.
  if (hz > 18) host_.Speaker(true, hz);
}

void Machine::SpeakerOff() {
  host_.Checkpoint(*this);
  Emit(ServiceEvent(EventOp::SpeakerOff));
  host_.Speaker(false, 0);
}

void Machine::SeedRandom() {
  host_.Checkpoint(*this);
  random_.seed(host_.RandomSeed());
  Emit(ServiceEvent(EventOp::SeedRandom));
}

// A number in 0..n-1 from the generator's 32-bit outputs, by a rule of this program's own:
// std::uniform_int_distribution maps them as each standard library sees fit. An output in
// the last, incomplete block of n (x >= 2^32 - 2^32 mod n) is drawn again; the result is
// x mod n. The engine's seeding and outputs are the standard's, so one seed gives one show
// with every library. n == 0 draws nothing and gives 0.
uint16_t Machine::RandomBelow(uint16_t n) {
  host_.Checkpoint(*this);
  uint16_t result = 0;
  if (n > 0) {
    const uint64_t limit = (uint64_t(1) << 32) - (uint64_t(1) << 32) % n;
    uint64_t x = random_();
    while (x >= limit) x = random_();
    result = uint16_t(x % n);
  }
  Emit(ServiceEvent(EventOp::RandomBelow).Int("n", n).Int("result", result));
  return result;
}

void Machine::PutText(std::string_view text) {
  const ServiceEvent event = ServiceEvent(EventOp::PutText).Text("text", text);
  CheckBreak(event);
  for (char c : text) ConsolePutChar(video_, uint8_t(c), ConsoleAttribute);
  Emit(event);
}

void Machine::EndLine() {
  CheckBreak(ServiceEvent(EventOp::EndLine));
  ConsoleNewLine(video_, ConsoleAttribute);
  Emit(ServiceEvent(EventOp::EndLine));
}

void Machine::PutNumber(int32_t value) {
  const ServiceEvent event = ServiceEvent(EventOp::PutNumber).Int("value", value);
  CheckBreak(event);
  char digits[16];
  const int n = std::snprintf(digits, sizeof digits, "%d", int(value));
  for (int i = 0; i < n; ++i) ConsolePutChar(video_, uint8_t(digits[i]), ConsoleAttribute);
  Emit(event);
}

void Machine::ClearConsole() {
  CheckBreak(ServiceEvent(EventOp::ClearConsole));
  ConsoleClear(video_, ConsoleAttribute);
  Emit(ServiceEvent(EventOp::ClearConsole));
}

void Machine::MoveCursor(int column, int row) {
  host_.Checkpoint(*this);
  Emit(ServiceEvent(EventOp::MoveCursor).Int("column", column).Int("row", row));
  if (column >= 1 && column <= VideoHardware::TextColumns && row >= 1 && row <= VideoHardware::TextRows)
    video_.SetCursorPosition(column, row);
}

std::string_view Machine::FirstArgument() {
  host_.Checkpoint(*this);
  // The first run of characters above the space in the command tail.
  size_t begin = 0;
  while (begin < commandTail_.size() && uint8_t(commandTail_[begin]) <= ' ') ++begin;
  size_t end = begin;
  while (end < commandTail_.size() && uint8_t(commandTail_[end]) > ' ') ++end;
  firstArgument_ = commandTail_.substr(begin, end - begin);
  Emit(ServiceEvent(EventOp::FirstArgument).Text("result", firstArgument_));
  return firstArgument_;
}

void Machine::ExitProgram(int status) {
  Emit(ServiceEvent(EventOp::ExitProgram).Int("status", status));
  throw ProgramEnd{status};
}

void Machine::Fail(int error) {
  char line[48];
  std::snprintf(line, sizeof line, "Runtime error %d", error);
  // A one-line report: it starts a line of its own wherever the cursor waits.
  if (video_.CursorColumn() != 1) ConsoleNewLine(video_, ConsoleAttribute);
  for (const char* c = line; *c; ++c) ConsolePutChar(video_, uint8_t(*c), ConsoleAttribute);
  ConsoleNewLine(video_, ConsoleAttribute);
  host_.ReportFailure(line);
  ExitProgram(error);
}

void Machine::BindFile(TextFile& file, std::string_view name) {
  std::memset(&file, 0, sizeof file);
  const size_t n = std::min<size_t>(name.size(), TextFile::MaxName);
  std::memcpy(file.Name, name.data(), n);
  file.NameLength = uint8_t(n);
}

void Machine::Flush(TextFile& file) {
  if (file.Buffered == 0) return;
  const int err = drive_.Write(file.Handle, file.Buffer, file.Buffered);
  file.Buffered = 0;
  if (err) Fail(err);
}

void Machine::CreateFile(TextFile& file) {
  host_.Checkpoint(*this);
  const std::string_view name(file.Name, file.NameLength);
  Emit(ServiceEvent(EventOp::CreateFile).Text("name", name));
  if (file.Open) {
    file.Open = false;
    Flush(file);
    for (int& handle : openHandles_)
      if (handle == file.Handle) handle = -1;
    if (int err = drive_.Close(file.Handle)) Fail(err);
  }
  int handle = -1;
  if (int err = drive_.Create(name, handle)) Fail(err);
  bool kept = false;
  for (int& slot : openHandles_)
    if (slot < 0) {
      slot = handle;
      kept = true;
      break;
    }
  if (!kept) {
    DriveC::Abandon(handle);
    Fail(dos_error::TooManyOpenFiles);
  }
  file.Handle = handle;
  file.Open = true;
  file.Buffered = 0;
}

void Machine::AppendText(TextFile& file, std::string_view text) {
  host_.Checkpoint(*this);
  Emit(ServiceEvent(EventOp::AppendText).Text("text", text));
  // DOS error 103: the file is not open.
  if (!file.Open) Fail(dos_error::FileNotOpen);
  for (char c : text) {
    file.Buffer[file.Buffered++] = uint8_t(c);
    if (file.Buffered == TextFile::BufferSize) Flush(file);
  }
}

void Machine::CloseFile(TextFile& file) {
  host_.Checkpoint(*this);
  Emit(ServiceEvent(EventOp::CloseFile));
  if (!file.Open) Fail(dos_error::FileNotOpen);
  file.Open = false;
  for (int& handle : openHandles_)
    if (handle == file.Handle) handle = -1;
  const int handle = file.Handle;
  int err = 0;
  if (file.Buffered) err = drive_.Write(handle, file.Buffer, file.Buffered);
  file.Buffered = 0;
  const int closeErr = drive_.Close(handle);
  if (err || closeErr) Fail(err ? err : closeErr);
}

void Machine::DeleteFile(TextFile& file) {
  host_.Checkpoint(*this);
  Emit(ServiceEvent(EventOp::DeleteFile));
  if (int err = drive_.Delete(std::string_view(file.Name, file.NameLength))) Fail(err);
}

int32_t Machine::DriveTotalBytes(uint8_t drive) {
  host_.Checkpoint(*this);
  const int32_t result = drive == 3 ? drive_.TotalBytes() : -1;
  Emit(ServiceEvent(EventOp::DriveTotalBytes).Int("drive", drive).Int("result", result));
  return result;
}

int32_t Machine::DriveFreeBytes(uint8_t drive) {
  host_.Checkpoint(*this);
  const int32_t result = drive == 3 ? drive_.FreeBytes() : -1;
  Emit(ServiceEvent(EventOp::DriveFreeBytes).Int("drive", drive).Int("result", result));
  return result;
}

void Machine::OnSetVideoMode(uint8_t mode) { Emit(ServiceEvent(EventOp::SetVideoMode).Int("mode", mode)); }

void Machine::OnSetDacEntry(uint8_t index, Rgb6 rgb) {
  Emit(ServiceEvent(EventOp::SetDacEntry).Int("index", index).Colour("rgb", rgb));
}

void Machine::OnSetCursorShape(uint8_t start, uint8_t end) {
  Emit(ServiceEvent(EventOp::SetCursorShape).Int("start", start).Int("end", end));
}

void Machine::OnMovePixels(uint32_t count) { host_.PayCopy(count); }

}  // namespace wxowl
