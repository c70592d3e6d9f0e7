// The DOS and BIOS services the program uses: delays, keyboard, speaker, random numbers,
// console text, text files, drive sizes, the command line and the exit. All synchronous.
#pragma once

#include <cstdint>
#include <string_view>

namespace wxowl {

// A text-file variable: a name bound once, an open flag and a 128-byte write buffer.
// It lives in the program's own state, so it starts zeroed like every other global.
struct TextFile {
  static constexpr int MaxName = 79;
  static constexpr int BufferSize = 128;
  char Name[MaxName + 1];
  uint8_t NameLength;
  bool Open;
  uint8_t Buffer[BufferSize];
  uint8_t Buffered;
  int32_t Handle;
};

// Thrown by ExitProgram and by a host that ends the run; caught where the run started.
struct ProgramEnd {
  int Status;
};

class MachineServices {
 public:
  // The attribute of console output; callers set it directly.
  uint8_t ConsoleAttribute = 0;

  virtual void DelayMs(uint16_t ms) = 0;
  virtual bool KeyAvailable() = 0;
  virtual uint8_t ReadKeyCode() = 0;

  virtual void SpeakerOn(uint16_t hz) = 0;
  virtual void SpeakerOff() = 0;

  virtual void SeedRandom() = 0;
  virtual uint16_t RandomBelow(uint16_t n) = 0;

  virtual void PutText(std::string_view text) = 0;
  virtual void EndLine() = 0;
  virtual void PutNumber(int32_t value) = 0;
  virtual void ClearConsole() = 0;
  virtual void MoveCursor(int column, int row) = 0;

  virtual std::string_view FirstArgument() = 0;
  [[noreturn]] virtual void ExitProgram(int status) = 0;

  virtual void BindFile(TextFile& file, std::string_view name) = 0;
  virtual void CreateFile(TextFile& file) = 0;
  virtual void AppendText(TextFile& file, std::string_view text) = 0;
  virtual void CloseFile(TextFile& file) = 0;
  virtual void DeleteFile(TextFile& file) = 0;

  // Drive 3 is C. Signed byte counts; -1 for an invalid or unready drive.
  virtual int32_t DriveTotalBytes(uint8_t drive) = 0;
  virtual int32_t DriveFreeBytes(uint8_t drive) = 0;

 protected:
  ~MachineServices() = default;
};

}  // namespace wxowl
