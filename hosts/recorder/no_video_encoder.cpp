// Video left out of the build (WXOWL_VIDEO=OFF): no ffmpeg is ever started, and every video
// asked for (wx-owl-capture --video, the window's Ctrl+Alt+F5) is refused in one line before
// anything is made.
#include "hosts/recorder/video_encoder.h"

namespace wxowl {

namespace {

constexpr const char* kNoVideo = "this build records no video (configured with WXOWL_VIDEO=OFF)";

}  // namespace

VideoEncoder::~VideoEncoder() = default;

bool VideoEncoder::Open(const std::string&, const VideoSettings&, int, std::string& error) {
  error = kNoVideo;
  return false;
}

bool VideoEncoder::Open(OutputFile, const VideoSettings&, int, std::string& error) {
  error = kNoVideo;
  return false;
}

bool VideoEncoder::WriteFrame(const uint32_t*) { return false; }

bool VideoEncoder::WriteSamples(const int16_t*, size_t) { return false; }

bool VideoEncoder::Finish(std::string& error) {
  error = kNoVideo;
  return false;
}

void VideoEncoder::Abandon() {}

}  // namespace wxowl
