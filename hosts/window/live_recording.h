// Ctrl+Alt+F5's recording: what the window shows and the speaker plays, through the video
// recorder to a numbered MP4 file in the capture folder.
//
// It stands between the program and the sound card, passing every speaker change on and
// keeping those made while it records. The frames are scaled and encoded on a thread of its
// own, so the window never waits for ffmpeg; a frame that finds that thread behind is left
// out, and the one before it stands a little longer.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "display/screen_snapshot.h"
#include "hosts/recorder/video_recorder.h"
#include "machine/speaker_output.h"

namespace wxowl {

class LiveRecording final : public SpeakerOutput {
 public:
  // Speaker changes go on to `next` (the sound card; may be null).
  explicit LiveRecording(SpeakerOutput* next) : next_(next) {}
  ~LiveRecording();
  LiveRecording(const LiveRecording&) = delete;
  LiveRecording& operator=(const LiveRecording&) = delete;

  // From the program thread.
  void SetTone(double programMs, uint16_t hz) override;

  // Starts recording at program time `programMs`; false with a one-line reason. The file's
  // name is in Path().
  bool Start(double programMs, std::string& why);
  bool Recording() const { return active_; }
  const std::string& Path() const { return path_; }
  // The window's picture at program time `programMs`; `changed` when it differs from the
  // last one given.
  void Frame(const ScreenSnapshot& snapshot, bool changed, double programMs);
  // Ends the recording; the file is completed on the recording's thread, which says in one
  // line on the standard error what became of it.
  void Stop(double programMs);

 private:
  struct Item {
    int64_t Ns;
    uint16_t Hz;  // a speaker change when Picture is false
    bool Picture;
    std::vector<uint32_t> Pixels;  // none: as before
    int Width, Height;
  };
  void Push(Item item);
  void Work();
  int64_t Since(double programMs) const { return int64_t((programMs - startMs_) * 1e6); }

  SpeakerOutput* next_;
  std::unique_ptr<VideoRecorder> recorder_;
  std::string path_;
  double startMs_ = 0;
  double lastMs_ = 0;  // the moment of the last picture given
  std::thread worker_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Item> queue_;
  bool active_ = false;  // started and not yet stopped
  bool dirty_ = false;  // a changed picture was left out
  uint16_t hz_ = 0;     // the speaker as last set, for a recording that starts while it sounds
};

}  // namespace wxowl
