// A video file made by the ffmpeg program: frames go down one pipe, samples down another,
// and the file appears under its name only once ffmpeg has finished it.
//
// Frames are written by a thread of their own from a short queue. ffmpeg reads its inputs in
// an order of its own (at its start, a whole block of sound before the second frame), and
// the sound is made alongside the frames, so the frames must be able to run ahead a little.
//
// ffmpeg writes to a hidden name in the same folder (".NAME.XXXXXX"), renamed over NAME at
// the end; a run that fails or is abandoned removes it, so NAME never holds half a video.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hosts/recorder/video_format.h"

namespace wxowl {

class VideoEncoder {
 public:
  VideoEncoder() = default;
  ~VideoEncoder();  // abandons a file not finished
  VideoEncoder(const VideoEncoder&) = delete;
  VideoEncoder& operator=(const VideoEncoder&) = delete;

  // Checks what can go wrong before the first frame (the name's kind, the settings, the
  // folder, ffmpeg itself) and starts ffmpeg; false with a one-line reason.
  bool Open(const std::string& path, const VideoSettings& settings, int sampleRate, std::string& error);
  const VideoSettings& Settings() const { return settings_; }
  bool HasSound() const { return audio_ >= 0; }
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
  // The steps of Open, after the request is checked.
  bool PrepareOutput(const std::string& path, std::string& error);
  bool StartFfmpeg(VideoKind kind, int sampleRate, std::string& error);
  void StartWriter();

  static bool WriteAll(int fd, const void* data, size_t bytes);
  // Whether ffmpeg has said anything: at its log level, only that something failed.
  bool FfmpegComplained() const;
  void WriteFrames();
  void StopWriter();
  // ffmpeg's exit status, or -1 when a signal ended it.
  int Wait();
  std::string FfmpegSaid();

  VideoSettings settings_;
  std::string path_, temp_;
  pid_t pid_ = -1;
  int video_ = -1, audio_ = -1;
  int log_ = -1;  // ffmpeg's standard error, an unnamed file read when something went wrong
  std::atomic<bool> failed_{false};

  std::thread writer_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<uint32_t>> queue_;  // an empty entry repeats the frame before
  std::vector<std::vector<uint32_t>> spare_;  // written frames, to be filled again
  bool closing_ = false;
};

// The folder-and-name checks of Open, on their own: empty when `path` can take a new file.
std::string CheckVideoPath(const std::string& path);
// True when the ffmpeg program is on the PATH.
bool FfmpegAvailable();
// For an end by signal: stops the ffmpeg of every recording under way and removes its hidden
// file, without waiting for any process.
void RemoveUnfinishedVideos();

}  // namespace wxowl
