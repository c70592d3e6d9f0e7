// A recording of the display and the speaker: frames at a steady rate, each showing what the
// display shows at its moment, and the speaker's sound sample by sample from the same start,
// so that pictures and sound stay in step however fast the recording is made.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "hosts/recorder/sharp_scaler.h"
#include "hosts/recorder/video_encoder.h"
#include "machine/speaker_engine.h"

namespace wxowl {

// A picture to record: Width x Height of 0x00RRGGBB; no pixels means "as the frame before".
struct RecordedPicture {
  const uint32_t* Pixels = nullptr;
  int Width = 0, Height = 0;
};

class VideoRecorder {
 public:
  // What the display shows at `ns` since the recording's start.
  using PictureAt = std::function<RecordedPicture(int64_t ns)>;

  explicit VideoRecorder(FfmpegPatience patience = {}) : encoder_(patience) {}

  // As VideoEncoder::Open: every check made before anything is recorded.
  bool Open(const std::string& path, const VideoSettings& settings, std::string& error);
  // The same for a file opened already (a numbered name taken for it); given up on a failure.
  bool Open(OutputFile file, const VideoSettings& settings, std::string& error);
  // The recording begins at `ns` (before the first AdvanceTo): frame 0 shows that moment, and
  // the sound is heard from there on. Times are the caller's, from the speaker's start.
  void StartAt(int64_t ns);
  // A speaker change at `ns`, hz 0 for off; in time order.
  void SetTone(int64_t ns, uint16_t hz);
  // Time has come to `ns`, and no speaker change before it is still to come: writes every
  // frame due before it, and the sound as far as it is final. False once writing has failed.
  bool AdvanceTo(int64_t ns, const PictureAt& picture);
  int64_t Frames() const { return frames_; }
  // The sound up to the last frame's end, and the file completed under its name.
  bool Finish(std::string& error);
  void Abandon() { encoder_.Abandon(); }

 private:
  void Prepare(const VideoSettings& settings);
  int64_t FrameNs(int64_t frame) const;
  int64_t SamplesFor(int64_t frames) const;
  bool RenderSoundTo(int64_t sample);

  VideoEncoder encoder_;
  SharpScaler scaler_;
  SpeakerEngine engine_;
  std::vector<uint32_t> frame_;
  std::vector<float> block_;
  std::vector<int16_t> pcm_;
  int64_t frames_ = 0;
  int64_t startNs_ = 0, startSample_ = 0;
  bool ok_ = true;
};

}  // namespace wxowl
