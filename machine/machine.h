// The machine services over a host: the parts every host shares (keyboard buffer, console,
// random numbers, text files, Ctrl-Break, the failure stop, the event stream) live here;
// time, input arrival, sound and presentation are the host's.
#pragma once

#include <atomic>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "machine/drive_c.h"
#include "machine/events.h"
#include "machine/keyboard_buffer.h"
#include "interface/machine_services.h"
#include "vga/vga_adapter.h"

namespace wxowl {

class Machine;

// The program's entry point: each executable's main passes it to its host, which runs it
// until it ends through ExitProgram.
using ProgramEntry = void (*)(MachineServices&, VideoHardware&);

class MachineHost {
 public:
  // Program time of the current moment, for events, in milliseconds.
  virtual double NowMs() = 0;
  // Called at the start of every service: deliver input that is due, end the run if asked to.
  virtual void Checkpoint(Machine&) {}
  virtual void Delay(uint16_t ms) = 0;
  // The bus time a copy of this many video-memory bytes costs.
  virtual void PayCopy(uint32_t bytes) = 0;
  // Blocks until a key (or a Ctrl-Break) may have arrived.
  virtual void WaitForKey(Machine&) = 0;
  virtual void Speaker(bool on, uint16_t hz) = 0;
  virtual uint32_t RandomSeed() = 0;
  virtual void OnEvent(const ServiceEvent&) {}
  // The one-line report of a failed file operation, for standard output.
  virtual void ReportFailure(std::string_view line) = 0;

 protected:
  ~MachineHost() = default;
};

// The rate at which an ISA VGA card takes video-memory copies.
constexpr uint32_t kBusBytesPerSecond = 4'000'000;

class Machine final : public MachineServices, private VideoObserver {
 public:
  // `commandTail` is the program's command line after its name, words joined by spaces.
  Machine(MachineHost& host, VgaAdapter& video, DriveC& drive, std::string commandTail);
  ~Machine();

  // Thread-safe: the host's input side calls these.
  KeyboardBuffer& Keyboard() { return keyboard_; }
  void RequestBreak();
  bool BreakPending() const { return breakPending_.load(); }

  void DelayMs(uint16_t ms) override;
  bool KeyAvailable() override;
  uint8_t ReadKeyCode() override;
  void SpeakerOn(uint16_t hz) override;
  void SpeakerOff() override;
  void SeedRandom() override;
  uint16_t RandomBelow(uint16_t n) override;
  void PutText(std::string_view text) override;
  void EndLine() override;
  void PutNumber(int32_t value) override;
  void ClearConsole() override;
  void MoveCursor(int column, int row) override;
  std::string_view FirstArgument() override;
  [[noreturn]] void ExitProgram(int status) override;
  void BindFile(TextFile& file, std::string_view name) override;
  void CreateFile(TextFile& file) override;
  void AppendText(TextFile& file, std::string_view text) override;
  void CloseFile(TextFile& file) override;
  void DeleteFile(TextFile& file) override;
  int32_t DriveTotalBytes(uint8_t drive) override;
  int32_t DriveFreeBytes(uint8_t drive) override;

 private:
  void OnSetVideoMode(uint8_t mode) override;
  void OnSetDacEntry(uint8_t index, Rgb6 rgb) override;
  void OnSetCursorShape(uint8_t start, uint8_t end) override;
  void OnMovePixels(uint32_t count) override;

  void Emit(const ServiceEvent& event) { host_.OnEvent(event); }
  // Ends the run with 255 when a Ctrl-Break waits; `event` is the interrupted call.
  void CheckBreak(const ServiceEvent& event);
  [[noreturn]] void Fail(int error);
  void Flush(TextFile& file);

  MachineHost& host_;
  VgaAdapter& video_;
  DriveC& drive_;
  std::string commandTail_;
  std::string firstArgument_;
  KeyboardBuffer keyboard_;
  std::atomic<bool> breakPending_{false};
  std::mt19937 random_;
  int openHandles_[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
};

}  // namespace wxowl
