// The program on its own thread in real time, for the front-ends: their main thread feeds
// it keys, breaks and aborts, and presents the video hardware while the program runs.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "machine/drive_c.h"
#include "machine/events.h"
#include "machine/machine.h"
#include "machine/real_time.h"
#include "machine/speaker_output.h"
#include "vga/vga_adapter.h"

namespace wxowl {

class ProgramThread final : private MachineHost {
 public:
  // `speaker` may be null (silence); `listener`, if set, sees every event on the program thread.
  ProgramThread(ProgramEntry entry, VgaAdapter& video, std::string commandTail, std::optional<std::string> driveFolder,
                SpeakerOutput* speaker, std::function<void(const ServiceEvent&, const Machine&)> listener = {});
  ~ProgramThread();

  void Start();
  bool Finished() const { return finished_.load(); }
  // Waits for the program's end and gives its exit status.
  int Join();

  // Thread-safe, from the front-end's thread.
  bool PushKey(uint8_t code, uint8_t scan = 0);
  void Break();
  // Ends the run at once with this status; the program thread stops at its next service call.
  void Abort(int status);
  bool BreakPending() const { return machine_.BreakPending(); }
  // The program clock's time now, as the speaker's changes are stamped.
  double ClockMs() const { return time_.NowMs(); }
  // The report line of a failed file operation, once the program has ended with one.
  std::string FailureLine() const;

 private:
  double NowMs() override { return time_.NowMs(); }
  void Checkpoint(Machine&) override;
  void Delay(uint16_t ms) override;
  void PayCopy(uint32_t bytes) override;
  void WaitForKey(Machine&) override;
  void Speaker(bool on, uint16_t hz) override;
  uint32_t RandomSeed() override;
  void OnEvent(const ServiceEvent& event) override;
  void ReportFailure(std::string_view line) override;
  [[noreturn]] void Aborted();

  ProgramEntry entry_;
  VgaAdapter& video_;
  DriveC drive_;
  RealTime time_;
  Machine machine_;
  SpeakerOutput* speaker_;
  std::function<void(const ServiceEvent&, const Machine&)> listener_;
  std::thread thread_;
  std::atomic<bool> finished_{false};
  std::atomic<int> abortStatus_{-1};
  int status_ = 0;
  mutable std::mutex failureMutex_;
  std::string failureLine_;
};

}  // namespace wxowl
