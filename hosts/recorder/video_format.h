// The kinds of video file the recorder writes, chosen by the file's name, and what ffmpeg is
// told for each. GIF and animated WebP are pictures for sharing, without sound.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wxowl {

enum class VideoKind { Mp4, Webm, Mkv, Gif, Webp };

struct VideoSettings {
  int Width = 1440, Height = 1080;
  int Fps = 70;  // a VGA's refresh, near enough; a GIF's default is kGifDefaultFps
};

constexpr int kGifDefaultFps = 50;

// By the name's extension, in any case: .mp4, .webm, .mkv, .gif or .webp.
std::optional<VideoKind> VideoKindFor(std::string_view path);
bool HasSound(VideoKind kind);
// The defaults for a file of this name: a GIF's rate is its own.
VideoSettings DefaultVideoSettings(std::string_view path);
// Empty when the settings suit the kind, else a one-line reason.
std::string CheckVideoSettings(VideoKind kind, const VideoSettings& settings);
// ffmpeg's command line: raw 0x00RRGGBB frames on its standard input, and for a kind with
// sound 16-bit mono samples at `sampleRate` on descriptor 3; the file goes to `outPath`.
std::vector<std::string> FfmpegArguments(VideoKind kind, const VideoSettings& settings, int sampleRate,
                                         const std::string& outPath);

}  // namespace wxowl
