// The kinds of video file the recorder writes, chosen by the file's name, and what ffmpeg is
// told for each. GIF and animated WebP are pictures for sharing, without sound.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wxowl {

enum class VideoKind { Mp4, Webm, Mkv, Gif, Webp };

struct VideoSettings {
  int Width = 1440, Height = 1080;
  int Fps = 70;  // a VGA's refresh, near enough; a GIF's and a WebP's defaults are their own
  // For MP4 and WebM: from kLeastQuality (the smallest file) to kBestQuality; unset, kDefaultQuality.
  std::optional<int> Quality;
  // The most bytes the file may take; unset, no limit.
  std::optional<int64_t> MaxBytes;
};

constexpr int kLeastQuality = 1, kBestQuality = 10, kDefaultQuality = 6;
// The least a video made for a size limit takes a second of its length (64 kbit/s): below it,
// no picture worth seeing is left.
constexpr int64_t kLeastBytesPerSecond = 8000;

// By the name's extension, in any case: .mp4, .webm, .mkv, .gif or .webp.
std::optional<VideoKind> VideoKindFor(std::string_view path);
bool HasSound(VideoKind kind);
// The defaults for a file of this name: a GIF and an animated WebP are made small enough to
// share, a whole show within 10 MB at 10 frames a second.
VideoSettings DefaultVideoSettings(std::string_view path);
// Empty when the settings suit the kind, else a one-line reason.
std::string CheckVideoSettings(VideoKind kind, const VideoSettings& settings);
// ffmpeg's command line: raw 0x00RRGGBB frames on its standard input, and with `sound`
// 16-bit mono samples at `sampleRate` on descriptor 3; the file goes to `outPath`.
std::vector<std::string> FfmpegArguments(VideoKind kind, const VideoSettings& settings, int sampleRate, bool sound,
                                         const std::string& outPath);

// How an encoder spends its bytes: at a constant quality, or (for a size limit) at bit rates,
// a palette and a WebP quality chosen for it, after filters of its own.
struct Encoding {
  int Quality = kDefaultQuality;               // MP4 and WebM, without a bit rate
  int64_t VideoBitRate = 0, SoundBitRate = 0;  // MP4 and WebM: bits a second; 0, none
  int Colours = 256;                           // a GIF's palette
  int WebpQuality = 50;
  std::string Filter;  // ffmpeg's filters before the encoder's (a new size or rate), or none
};
// What each kind asks of ffmpeg's encoders.
std::vector<std::string> CodecArguments(VideoKind kind, const Encoding& encoding);

}  // namespace wxowl
