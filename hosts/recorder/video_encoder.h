// A video file made by the ffmpeg program: frames go down one pipe, samples down another,
// and the file appears under its name only once ffmpeg has finished it.
//
// Frames are written by a thread of their own from a short queue. ffmpeg reads its inputs in
// an order of its own (at its start, a whole block of sound before the second frame), and
// the sound is made alongside the frames, so the frames must be able to run ahead a little.
//
// ffmpeg writes into an OutputFile, a hidden file in the same folder handed to it as an open
// descriptor, put in place under NAME at the end; a run that fails or is abandoned removes it,
// so NAME never holds half a video, and no link at either name redirects it. For a size limit
// ffmpeg first records the video without loss into a second hidden file, and the video is then
// encoded from that record until it fits (hosts/recorder/video_fit.h).
//
// ffmpeg is watched: when it takes nothing of a frame or of the sound for a while, or does not
// end soon after both streams have, it has stopped answering; it is ended, and so is the video.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "hosts/recorder/video_format.h"
#include "os/child_process.h"
#include "os/output_file.h"

namespace wxowl {

// How long ffmpeg may keep a recording waiting before it is taken to have stopped answering.
struct FfmpegPatience {
  // For any of a write to be taken: ffmpeg reads while it works, a frame at a time.
  std::chrono::milliseconds Reading{10'000};
  // To end once both streams have, counted while it does no work: it may still have many
  // frames queued to encode (an 8K GIF's take more than half a minute) and an MP4's
  // index to move before its frames. Where the system does not tell, counted from the end.
  std::chrono::milliseconds Ending{10'000};
};

class VideoEncoder {
 public:
  explicit VideoEncoder(FfmpegPatience patience = {}) : patience_(patience) {}
  ~VideoEncoder();  // abandons a file not finished
  VideoEncoder(const VideoEncoder&) = delete;
  VideoEncoder& operator=(const VideoEncoder&) = delete;

  // Checks what can go wrong before the first frame (the name's kind, the settings, the
  // folder, ffmpeg itself) and starts ffmpeg; false with a one-line reason.
  bool Open(const std::string& path, const VideoSettings& settings, int sampleRate, std::string& error);
  // The same for a file opened already (a numbered name taken for it); given up on a failure.
  bool Open(OutputFile file, const VideoSettings& settings, int sampleRate, std::string& error);
  const VideoSettings& Settings() const { return settings_; }
  bool HasSound() const { return sound_; }
  // One frame, Width x Height pixels of 0x00RRGGBB, or null for the frame before once more.
  // Waits while the queue is full; false once ffmpeg has stopped taking frames.
  bool WriteFrame(const uint32_t* pixels);
  // Mono samples, for a kind with sound.
  bool WriteSamples(const int16_t* samples, size_t count);
  // Ends both streams, waits for ffmpeg and gives the file its name; false with a reason
  // (ffmpeg's own last line where it said one), and then no file is left behind.
  bool Finish(std::string& error);
  // Stops ffmpeg and removes what it wrote.
  void Abandon();

 private:
  // ffmpeg's inputs: the frames on its standard input, the sound on its descriptor 3; the file
  // it writes is its descriptor 4, the record it reads for a size limit its descriptor 5.
  static constexpr size_t kFrames = 0, kSound = 1;
  static constexpr int kFileDescriptor = 4, kRecordDescriptor = 5;

  // The steps of Open, once the request is one that can be made.
  bool Start(OutputFile file, VideoKind kind, const VideoSettings& settings, int sampleRate, std::string& error);
  bool StartFfmpeg(VideoKind kind, int sampleRate, std::string& error);
  void StartWriter();

  // One write to ffmpeg; false, with the encoder failed, when it did not take it all.
  bool Write(size_t input, const void* data, size_t bytes);
  void WriteFrames();
  void StopWriter();
  // Both streams ended and ffmpeg waited for, as long as it may take: its exit status, -1
  // when a signal ended it, or nothing when it had stopped answering and was ended here.
  // AwaitEnd is the wait, as long as ffmpeg works.
  std::optional<int> EndFfmpeg();
  std::optional<int> AwaitEnd();
  // For a size limit: the video encoded from the record until it fits; false with a reason.
  bool Fit(std::string& error);
  std::string WhyFfmpegFailed(std::optional<int> status) const;

  FfmpegPatience patience_;
  VideoSettings settings_;
  VideoKind kind_ = VideoKind::Mp4;
  OutputFile file_;
  OutputFile record_;  // for a size limit: the video without loss
  int64_t frames_ = 0;
  bool sound_ = false;
  std::unique_ptr<ChildProcess> ffmpeg_;
  std::atomic<bool> failed_{false};
  std::atomic<int> stalled_{-1};  // the input ffmpeg stopped taking, or -1

  std::thread writer_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<uint32_t>> queue_;  // an empty entry repeats the frame before
  std::vector<std::vector<uint32_t>> spare_;  // written frames, to be filled again
  bool closing_ = false;
};

}  // namespace wxowl
