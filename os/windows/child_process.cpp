// Windows starts no other program for wx-owl: the one that would, video recording through
// ffmpeg, is left out of the Windows build (WXOWL_VIDEO off), whose stand-in encoder only
// makes and drops a ChildProcess. Each call here says so rather than start anything.
#include "os/child_process.h"

namespace wxowl {

namespace {

constexpr const char* kNotHere = "this build starts no other program";

}  // namespace

struct ChildProcess::State {};

bool ProgramOnPath(const std::string&) { return false; }

ChildProcess::ChildProcess() : state_(std::make_unique<State>()) {}
ChildProcess::~ChildProcess() = default;

bool ChildProcess::Start(const std::vector<std::string>&, const std::vector<int>&, std::string& error,
                         const std::vector<GivenDescriptor>&) {
  error = kNotHere;
  return false;
}

ChildProcess::Written ChildProcess::Write(size_t, const void*, size_t, std::chrono::milliseconds) {
  return Written::Closed;
}

void ChildProcess::CloseInput(size_t) {}
bool ChildProcess::Running() { return false; }
std::optional<std::chrono::nanoseconds> ChildProcess::ProcessorTime() { return std::nullopt; }
std::optional<int> ChildProcess::WaitFor(std::chrono::milliseconds) { return -1; }
int ChildProcess::Wait() { return -1; }
void ChildProcess::Kill() {}
bool ChildProcess::HasErrorOutput() const { return false; }
std::string ChildProcess::ErrorOutput() const { return {}; }
void EndChildProcesses() {}

}  // namespace wxowl
