// The program in a browser tab, on the page's one thread: every wait of the program (a delay,
// a key read) hands the thread back to the browser until its deadline or its key, so that
// the page draws, plays and takes keys in between. The page calls in for frames and keys.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "display/screen_snapshot.h"
#include "machine/drive_c.h"
#include "machine/machine.h"
#include "machine/program_clock.h"
#include "machine/speaker_engine.h"
#include "vga/vga_adapter.h"

namespace wxowl {

class WebHost final : private MachineHost {
 public:
  WebHost(ProgramEntry entry, DriveC& drive, std::string commandTail);

  // Runs the program to its end and gives its exit status.
  int Run();
  const std::string& FailureLine() const { return failureLine_; }

  // From the page, between the program's waits.
  void PushKey(uint8_t code, uint8_t scan);
  void Break();
  // Ends the run as its present wait is over (the page cuts the wait short), for a run that
  // starts over; Run() then gives kStopped.
  void Stop() { stopped_ = true; }
  static constexpr int kStopped = -1;
  // Takes the adapter's picture at page time `pageMs`; true when it differs from the last.
  bool Frame(double pageMs);
  // The last picture taken, for the page to draw: its dots change less often than a frame
  // (the show animates its colour registers), so each part has a count that moves when it
  // changes, and the page copies only what moved.
  struct Picture {
    int32_t Width = 0, Height = 0;
    int32_t Indexed = 0;         // the graphics mode: Dots are colour numbers, one byte a dot
    uint32_t DotsCount = 0;      // moves when Dots change
    uint32_t PaletteCount = 0;   // moves when Palette changes (the graphics mode only)
    const uint8_t* Dots = nullptr;     // colour numbers, or RGBA bytes in the text mode
    const uint8_t* Palette = nullptr;  // the 256 colours as RGBA bytes
  };
  const Picture& Shown() const { return picture_; }
  // The last picture's dots as RGBA bytes, row by row, in either mode.
  const uint8_t* Rgba();
  // Renders the speaker up to the present and hands the page every whole block.
  void PumpSound();
  // What the text page shows, as text (ScreenText).
  std::string Text() const;

 private:
  double NowMs() override;
  void Delay(uint16_t ms) override;
  void PayCopy(uint32_t bytes) override;
  void WaitForKey(Machine&) override;
  void Speaker(bool on, uint16_t hz) override;
  uint32_t RandomSeed() override;
  void ReportFailure(std::string_view line) override { failureLine_ = line; }

  ProgramEntry entry_;
  VgaAdapter video_;
  Machine machine_;
  const double startMs_;
  ProgramClock clock_{0};
  SpeakerEngine engine_;
  std::vector<float> block_;
  ScreenSnapshot snapshot_;
  Picture picture_;
  std::vector<uint8_t> numbers_;   // the colour numbers as of the last change of DotsCount
  std::vector<uint32_t> palette_;  // Palette's bytes
  std::vector<uint32_t> rgba_;     // the dots as RGBA
  std::string failureLine_;
  bool stopped_ = false;
};

}  // namespace wxowl
