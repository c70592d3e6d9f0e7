#include "hosts/window/live_recording.h"

#include <cstdio>

#include "hosts/messages/shown_value.h"
#include "hosts/recorder/capture_folder.h"

namespace wxowl {

namespace {

// Frames waiting for the recording's thread: about a tenth of a second.
constexpr size_t kQueued = 8;

}  // namespace

LiveRecording::~LiveRecording() {
  if (worker_.joinable()) {
    Stop(lastMs_);
    worker_.join();
  }
}

void LiveRecording::SetTone(double programMs, uint16_t hz) {
  if (next_) next_->SetTone(programMs, hz);
  std::lock_guard lock(mutex_);
  hz_ = hz;
  if (active_) {
    queue_.push_back({Since(programMs), hz, false, {}, 0, 0});
    changed_.notify_all();
  }
}

bool LiveRecording::Start(double programMs, std::string& why) {
  if (worker_.joinable()) worker_.join();  // the last recording is done
  const std::string folder = CaptureFolder();
  OutputFile file;
  if (!OpenNextCapture(file, folder, ".mp4", why)) {
    why = file.Taken() ? "1000 recordings in " + ShownValue(folder) + " already"
                       : "cannot write in " + ShownValue(folder) + ": " + why;
    return false;
  }
  path_ = file.Path();
  recorder_ = std::make_unique<VideoRecorder>();
  // The recorder writes this very file, the name held empty until the video takes it.
  if (!recorder_->Open(std::move(file), DefaultVideoSettings(path_), why)) return false;
  std::lock_guard lock(mutex_);
  startMs_ = programMs;
  active_ = true;
  dirty_ = true;
  queue_.clear();
  if (hz_) queue_.push_back({0, hz_, false, {}, 0, 0});
  worker_ = std::thread(&LiveRecording::Work, this);
  return true;
}

void LiveRecording::Frame(const ScreenSnapshot& snapshot, bool changed, double programMs) {
  std::unique_lock lock(mutex_);
  if (!active_) return;
  lastMs_ = programMs;
  dirty_ = dirty_ || changed;
  size_t pictures = 0;
  for (const Item& item : queue_) pictures += item.Picture;
  if (pictures >= kQueued) return;
  const bool draw = dirty_;
  dirty_ = false;
  lock.unlock();
  // A copy: the snapshot moves on while the recording's thread works.
  std::vector<uint32_t> dots;
  if (draw) dots.assign(snapshot.Picture(), snapshot.Picture() + size_t(snapshot.Width()) * size_t(snapshot.Height()));
  lock.lock();
  queue_.push_back({Since(programMs), 0, true, std::move(dots), snapshot.Width(), snapshot.Height()});
  changed_.notify_all();
}

void LiveRecording::Stop(double programMs) {
  std::lock_guard lock(mutex_);
  if (!active_) return;
  // The end's moment, as a picture like the one before.
  queue_.push_back({Since(programMs), 0, true, {}, 0, 0});
  active_ = false;
  changed_.notify_all();
}

// Each picture stands from its moment to the next one's: the frames before a picture's moment
// show the one before it.
void LiveRecording::Work() {
  bool ok = true;
  std::vector<uint32_t> shown;
  int width = 0, height = 0;
  bool fresh = false;  // `shown` is not yet in a frame
  while (true) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !queue_.empty() || !active_; });
    if (queue_.empty()) break;
    Item item = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    if (!ok) continue;
    if (!item.Picture) {
      recorder_->SetTone(item.Ns, item.Hz);
      continue;
    }
    ok = recorder_->AdvanceTo(item.Ns, [&](int64_t) {
      const RecordedPicture picture = fresh ? RecordedPicture{shown.data(), width, height} : RecordedPicture{};
      fresh = false;
      return picture;
    });
    if (!item.Pixels.empty()) {
      shown = std::move(item.Pixels);
      width = item.Width;
      height = item.Height;
      fresh = true;
    }
  }
  std::string why;
  if (recorder_->Finish(why))
    std::fprintf(stderr, "wx-owl: recorded %s\n", ShownValue(path_).c_str());
  else
    std::fprintf(stderr, "wx-owl: cannot record %s: %s\n", ShownValue(path_).c_str(), why.c_str());
}

}  // namespace wxowl
