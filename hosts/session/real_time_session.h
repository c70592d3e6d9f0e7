// The program's run in real time, as every front-end of wx-owl has it: the adapter, the
// program on its own thread, the speaker through the sound card, one rule for Ctrl-C, and the
// reports at the end of the run. A front-end adds what it shows, the keys it reads and when
// its reports are said.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "hosts/session/front_end_args.h"
#include "hosts/sound/speaker_audio.h"
#include "machine/events.h"
#include "machine/program_thread.h"
#include "vga/vga_adapter.h"

namespace wxowl {

class RealTimeSession {
 public:
  using Listener = std::function<void(const ServiceEvent&, const Machine&)>;

  // The sound card is opened at the first tone; silence chosen by the user (volume 0) gives the
  // program no speaker at all, so nothing opens and nothing is said about sound.
  explicit RealTimeSession(const FrontEndArgs& args);
  ~RealTimeSession();
  RealTimeSession(const RealTimeSession&) = delete;
  RealTimeSession& operator=(const RealTimeSession&) = delete;

  VgaAdapter& Video() { return *video_; }
  // The sound card as the program's speaker, or null for silence.
  SpeakerOutput* Speaker() { return audio_ ? &*audio_ : nullptr; }
  // From any thread: the sound card silent, or back at the volume asked for.
  void Mute(bool muted);

  // Starts the program. `listener` sees every event on the program thread; `speaker` is what
  // the program's speaker drives (Speaker(), something in between, or null); `endFrontEnd`
  // is called, from any thread, when Ctrl-C ends the front-end. SIGINT is Ctrl-C from now on.
  void Start(Listener listener, SpeakerOutput* speaker, std::function<void()> endFrontEnd);
  ProgramThread& Program() { return *program_; }

  // Ctrl-C or Ctrl-Break, from a key or from SIGINT on any thread. The first is Ctrl-Break,
  // which the program takes at its next console output or key poll; a second while the first
  // is pending ends the run at once with status 255 and the front-end with it; once the
  // program has ended, Ctrl-C ends the front-end.
  void CtrlC();
  // Whether a second Ctrl-C ended the run, without the program's own ^C.
  bool EndedByCtrlC() const { return endedByCtrlC_.load(); }

  // Waits for the program's end and gives its exit status; SIGINT ends the process again.
  int Finish();
  // Ends the program at once (status 255) unless it has ended, and waits for it.
  void Stop();
  // Stops the program when it goes: held after what the listener uses, by a front-end that
  // makes those after the session, so that they never go while the program runs.
  class StopFirst {
   public:
    explicit StopFirst(RealTimeSession& session) : session_(session) {}
    ~StopFirst() { session_.Stop(); }
    StopFirst(const StopFirst&) = delete;
    StopFirst& operator=(const StopFirst&) = delete;

   private:
    RealTimeSession& session_;
  };

  // The end-of-run reports, each where and when its front-end chooses: the line of a failed
  // file operation (empty: none), said on standard output; why the sound card could not be
  // opened, said on standard error.
  std::string FailureLine() const { return program_ ? program_->FailureLine() : std::string(); }
  void ReportFailure() const;
  void ReportNoSound() const;
  // A window's end: the program ended at once with 255 when the window was closed mid-run,
  // as Ctrl-Break would, waited for, and both reports said; gives the exit status.
  int FinishWindow(bool closed);

 private:
  const FrontEndArgs args_;
  std::optional<SpeakerAudio> audio_;
  std::unique_ptr<VgaAdapter> video_;
  std::function<void()> endFrontEnd_;
  std::atomic<bool> endedByCtrlC_{false}, interrupting_{false};
  std::unique_ptr<ProgramThread> program_;  // last: it runs on the adapter and the speaker
};

}  // namespace wxowl
