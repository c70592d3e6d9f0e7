// A Machine on a plain host for tests that drive the services directly or watch a run from
// inside: time stands still but for DelayMs, keys are pushed by the test, no key ever comes
// to a blocking read, and every event reaches the test the moment it happens.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/program.h"
#include "assets/fonts.h"
#include "platform/machine.h"

class RigHost final : public Host {
 public:
  std::function<void(const Event&)> Watch;
  std::string Reported;  // what the failure stop wrote to standard output

  double NowMs() override { return 0; }
  void Delay(uint16_t) override {}
  void PayCopy(uint32_t) override {}
  void WaitForKey(Machine&) override { throw ProgramEnd{-1}; }
  void Speaker(bool, uint16_t) override {}
  uint32_t RandomSeed() override { return 1; }
  void OnEvent(const Event& event) override {
    if (Watch) Watch(event);
  }
  void ReportFailure(std::string_view line) override {
    Reported += line;
    Reported += '\n';
  }
};

struct Rig {
  std::unique_ptr<VideoHardware> Video = std::make_unique<VideoHardware>(RomFont8x8, TextFont8x16);
  RigHost Host;

  // Character and attribute of a cell, 1-based.
  char Char(int column, int row) const { return char(Video->Text(uint16_t(((row - 1) * 80 + column - 1) * 2))); }
  uint8_t Attr(int column, int row) const { return Video->Text(uint16_t(((row - 1) * 80 + column - 1) * 2 + 1)); }
  std::string Row(int row) const {
    std::string text;
    for (int column = 1; column <= 80; ++column) text += Char(column, row);
    return text;
  }

  // The whole program, from its start to its exit status.
  int Run(DriveC& drive, const std::string& commandTail) {
    Machine machine(Host, *Video, drive, commandTail);
    try {
      RunProgram(machine, *Video);
    } catch (const ProgramEnd& end) {
      return end.Status;
    }
    return -2;
  }
};
