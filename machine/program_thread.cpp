#include "machine/program_thread.h"

#include <chrono>

#include "os/threads.h"

namespace wxowl {

ProgramThread::ProgramThread(ProgramEntry entry, VgaAdapter& video, std::string commandTail, std::optional<std::string> driveFolder,
                             SpeakerOutput* speaker, std::function<void(const ServiceEvent&, const Machine&)> listener)
    : entry_(entry),
      video_(video),
      drive_(std::move(driveFolder)),
      machine_(*this, video, drive_, std::move(commandTail)),
      speaker_(speaker),
      listener_(std::move(listener)) {}

ProgramThread::~ProgramThread() {
  if (thread_.joinable()) {
    Abort(255);
    thread_.join();
  }
}

void ProgramThread::Start() {
  thread_ = std::thread([this] {
    // Named, so that profiles and the benchmark tell it apart from the host's threads.
    NameThisThread("program");
    try {
      entry_(machine_, video_);
    } catch (const ProgramEnd& end) {
      status_ = end.Status;
    }
    if (speaker_) speaker_->SetTone(time_.NowMs(), 0);
    finished_.store(true);
    video_.Settle();
  });
}

int ProgramThread::Join() {
  if (thread_.joinable()) thread_.join();
  return status_;
}

bool ProgramThread::PushKey(uint8_t code, uint8_t scan) { return machine_.Keyboard().Push(code, scan); }

void ProgramThread::Break() { machine_.RequestBreak(); }

void ProgramThread::Abort(int status) {
  int expected = -1;
  abortStatus_.compare_exchange_strong(expected, status);
  time_.Interrupt();
  machine_.Keyboard().Wake();
}

std::string ProgramThread::FailureLine() const {
  std::lock_guard lock(failureMutex_);
  return failureLine_;
}

void ProgramThread::Aborted() { throw ProgramEnd{abortStatus_.load()}; }

void ProgramThread::Checkpoint(Machine&) {
  if (abortStatus_.load() >= 0) Aborted();
}

void ProgramThread::Delay(uint16_t ms) {
  const RealTime::Clock::time_point deadline = time_.Deadline(ms);
  video_.Settle(deadline);
  if (!time_.SleepUntil(deadline)) Aborted();
}

void ProgramThread::PayCopy(uint32_t bytes) {
  if (time_.Owe(bytes))
    Delay(0);
  else
    Checkpoint(machine_);
}

void ProgramThread::WaitForKey(Machine&) {
  video_.Settle();
  // An abort wakes the wait; the checkpoint of the key read that follows ends the run.
  machine_.Keyboard().Wait();
}

void ProgramThread::Speaker(bool on, uint16_t hz) {
  if (speaker_) speaker_->SetTone(time_.NowMs(), on ? hz : 0);
}

uint32_t ProgramThread::RandomSeed() {
  // The time of day, as the BIOS clock would give it.
  return uint32_t(std::chrono::system_clock::now().time_since_epoch().count());
}

void ProgramThread::OnEvent(const ServiceEvent& event) {
  // The disk's calls take their time with no delay around them (the utility writes its scratch
  // file without pause): what the program has shown before them is whole.
  switch (event.Op) {
    case EventOp::CreateFile:
    case EventOp::AppendText:
    case EventOp::CloseFile:
    case EventOp::DeleteFile:
    case EventOp::DriveTotalBytes:
    case EventOp::DriveFreeBytes:
      video_.Settle();
      break;
    default:
      break;
  }
  if (listener_) listener_(event, machine_);
}

void ProgramThread::ReportFailure(std::string_view line) {
  std::lock_guard lock(failureMutex_);
  failureLine_ = line;
}

}  // namespace wxowl
