// A Machine on a plain host for tests that drive the services directly or watch a run from
// inside: virtual time moves only with DelayMs and video-memory copies, keys arrive at their
// given times (a blocking read with none left ends the run), and every event reaches the test
// the moment it happens.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/program.h"
#include "hosts/capture/capture_options.h"
#include "machine/machine.h"
#include "vga/vga_view.h"

namespace wxowl {

class RigHost final : public MachineHost {
 public:
  std::function<void(const ServiceEvent&)> Watch;
  std::vector<CaptureKey> Keys;  // in arrival order
  uint32_t Seed = 1;
  std::string Reported;  // what the failure stop wrote to standard output
  std::vector<uint16_t> Tones;  // what reached the speaker, 0 for off

  double NowMs() override { return double(now_) / 1e6; }
  void Checkpoint(Machine& machine) override {
    for (; next_ < Keys.size() && Keys[next_].Ms * 1'000'000 <= now_; ++next_)
      machine.Keyboard().Push(Keys[next_].Code, Keys[next_].Scan);
  }
  void Delay(uint16_t ms) override { now_ += int64_t(ms) * 1'000'000; }
  void PayCopy(uint32_t bytes) override { now_ += int64_t(bytes) * 250; }
  void WaitForKey(Machine&) override {
    if (next_ >= Keys.size()) throw ProgramEnd{-1};
    now_ = std::max(now_, Keys[next_].Ms * 1'000'000);
  }
  void Speaker(bool on, uint16_t hz) override { Tones.push_back(on ? hz : 0); }
  uint32_t RandomSeed() override { return Seed; }
  void OnEvent(const ServiceEvent& event) override {
    if (Watch) Watch(event);
  }
  void ReportFailure(std::string_view line) override {
    Reported += line;
    Reported += '\n';
  }

 private:
  int64_t now_ = 0;
  size_t next_ = 0;
};

struct Rig {
  std::unique_ptr<VgaAdapter> Video = std::make_unique<VgaAdapter>();
  RigHost Host;
  VgaView View() const { return VgaView(*Video); }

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

}  // namespace wxowl
