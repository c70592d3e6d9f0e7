#include "hosts/session/real_time_session.h"

#include <cstdio>

#include "os/ending_signals.h"

namespace wxowl {

RealTimeSession::RealTimeSession(const FrontEndArgs& args) : args_(args), video_(std::make_unique<VgaAdapter>()) {
  if (args.Volume <= 0) return;
  audio_.emplace();
  audio_->SetGain(float(args.Volume / 100.0));
}

RealTimeSession::~RealTimeSession() {
  // SIGINT no longer reaches what is going away.
  if (interrupting_.load()) OnInterrupt({});
}

void RealTimeSession::Mute(bool muted) {
  if (audio_) audio_->SetGain(muted ? 0.0f : float(args_.Volume / 100.0));
}

void RealTimeSession::Start(Listener listener, SpeakerOutput* speaker, std::function<void()> endFrontEnd) {
  endFrontEnd_ = std::move(endFrontEnd);
  program_ = std::make_unique<ProgramThread>(args_.Entry, *video_, args_.CommandTail, args_.DriveFolder, speaker,
                                             std::move(listener));
  interrupting_.store(true);
  OnInterrupt([this] { CtrlC(); });
  program_->Start();
}

void RealTimeSession::CtrlC() {
  if (!program_->Finished() && !program_->BreakPending()) {
    program_->Break();
    return;
  }
  if (!program_->Finished()) {
    endedByCtrlC_.store(true);
    program_->Abort(255);
  }
  if (endFrontEnd_) endFrontEnd_();
}

int RealTimeSession::Finish() {
  // Ctrl-C keeps its meaning until the program has ended.
  const int status = program_->Join();
  if (interrupting_.exchange(false)) OnInterrupt({});
  return status;
}

void RealTimeSession::Stop() {
  if (!program_) return;
  if (!program_->Finished()) program_->Abort(255);
  Finish();
}

int RealTimeSession::FinishWindow(bool closed) {
  if (closed) program_->Abort(255);
  const int status = Finish();
  ReportFailure();
  ReportNoSound();
  return status;
}

void RealTimeSession::ReportFailure() const {
  if (const std::string line = FailureLine(); !line.empty()) std::printf("%s\n", line.c_str());
}

void RealTimeSession::ReportNoSound() const {
  if (!audio_) return;
  if (const std::string why = audio_->Failure(); !why.empty()) std::fprintf(stderr, "wx-owl: no sound (%s)\n", why.c_str());
}

}  // namespace wxowl
