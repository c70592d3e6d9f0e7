#include "hosts/recorder/video_format.h"

#include <algorithm>
#include <cctype>

namespace wxowl {

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return out;
}

}  // namespace

// H.264 and VP9 in 4:2:0 with BT.709 colours, which is what players expect of any size, at a
// constant quality (each step of the scale 4 of their CRF; 6 is 20 and 32) or at a bit rate;
// FFV1 keeps the RGB dots as they are.
std::vector<std::string> CodecArguments(VideoKind kind, const Encoding& encoding) {
  const std::string filter = encoding.Filter.empty() ? "" : encoding.Filter + ",";
  const std::vector<std::string> bt709 = {"-vf", filter + "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p",
                                          "-colorspace", "bt709", "-color_primaries", "bt709",
                                          "-color_trc", "bt709"};
  const bool rated = encoding.VideoBitRate > 0;
  const std::string videoRate = std::to_string(encoding.VideoBitRate);
  const auto soundRate = [&](const char* otherwise) {
    return encoding.SoundBitRate > 0 ? std::to_string(encoding.SoundBitRate) : std::string(otherwise);
  };
  std::vector<std::string> args;
  switch (kind) {
    case VideoKind::Mp4:
      args = {"-c:v", "libx264", "-preset", "superfast"};
      if (rated)
        args.insert(args.end(), {"-b:v", videoRate});
      else
        args.insert(args.end(), {"-crf", std::to_string(44 - 4 * encoding.Quality)});
      args.insert(args.end(), bt709.begin(), bt709.end());
      args.insert(args.end(), {"-c:a", "aac", "-b:a", soundRate("128k"), "-movflags", "+faststart", "-f", "mp4"});
      break;
    case VideoKind::Webm:
      args = {"-c:v", "libvpx-vp9"};
      if (rated)
        args.insert(args.end(), {"-b:v", videoRate});
      else
        args.insert(args.end(), {"-crf", std::to_string(56 - 4 * encoding.Quality), "-b:v", "0"});
      args.insert(args.end(), {"-deadline", "realtime", "-cpu-used", "8", "-row-mt", "1"});
      args.insert(args.end(), bt709.begin(), bt709.end());
      args.insert(args.end(), {"-c:a", "libopus", "-b:a", soundRate("96k"), "-f", "webm"});
      break;
    case VideoKind::Mkv:
      args = {"-c:v", "ffv1", "-level", "3", "-slices", "16", "-g", "70", "-pix_fmt", "bgr0",
              "-c:a", "flac", "-f", "matroska"};
      break;
    case VideoKind::Gif: {
      // A palette of its own for every frame, from the colours that frame shows; unchanged
      // parts of a frame are left to the one before.
      const std::string colours = encoding.Colours < 256 ? ":max_colors=" + std::to_string(encoding.Colours) : "";
      args = {"-filter_complex",
              "[0:v]" + filter + "split[a][b];[a]palettegen=stats_mode=single:reserve_transparent=0" + colours +
                  "[p];[b][p]paletteuse=new=1:dither=none",
              "-f", "gif", "-loop", "0"};
      break;
    }
    case VideoKind::Webp:
      if (!encoding.Filter.empty()) args = {"-vf", encoding.Filter};
      args.insert(args.end(), {"-c:v", "libwebp_anim", "-quality", std::to_string(encoding.WebpQuality), "-loop", "0",
                               "-f", "webp"});
      break;
  }
  return args;
}

std::optional<VideoKind> VideoKindFor(std::string_view path) {
  const size_t dot = path.rfind('.');
  const size_t slash = path.rfind('/');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return std::nullopt;
  const std::string ext = Lower(path.substr(dot + 1));
  if (ext == "mp4") return VideoKind::Mp4;
  if (ext == "webm") return VideoKind::Webm;
  if (ext == "mkv") return VideoKind::Mkv;
  if (ext == "gif") return VideoKind::Gif;
  if (ext == "webp") return VideoKind::Webp;
  return std::nullopt;
}

bool HasSound(VideoKind kind) { return kind != VideoKind::Gif && kind != VideoKind::Webp; }

VideoSettings DefaultVideoSettings(std::string_view path) {
  VideoSettings settings;
  // The static twinkles in every frame and barely compresses: a GIF's frames cost the most.
  if (VideoKindFor(path) == VideoKind::Gif) settings = {240, 180, 10, {}, {}};
  if (VideoKindFor(path) == VideoKind::Webp) settings = {640, 480, 10, {}, {}};
  return settings;
}

std::string CheckVideoSettings(VideoKind kind, const VideoSettings& settings) {
  if (settings.Width < 16 || settings.Height < 16 || settings.Width > 7680 || settings.Height > 4320 ||
      settings.Width % 2 || settings.Height % 2)
    return "the video's size must be even numbers from 16x16 to 7680x4320";
  if (settings.Fps < 1 || settings.Fps > 240) return "the video's rate must be 1 to 240 frames a second";
  // A GIF times its frames in hundredths of a second, and browsers slow down any frame
  // shorter than two.
  if (kind == VideoKind::Gif && (100 % settings.Fps != 0 || settings.Fps > 50))
    return "a GIF's rate must divide 100 and be at most 50 frames a second (1, 2, 4, 5, 10, 20, 25 or 50)";
  if (settings.Quality && kind != VideoKind::Mp4 && kind != VideoKind::Webm)
    return kind == VideoKind::Mkv ? "an MKV video is always lossless: a quality is for MP4 and WebM videos"
                                  : "a quality is for MP4 and WebM videos";
  if (settings.Quality && (*settings.Quality < kLeastQuality || *settings.Quality > kBestQuality))
    return "the video's quality must be " + std::to_string(kLeastQuality) + " (the smallest file) to " +
           std::to_string(kBestQuality) + " (the best)";
  if (settings.Quality && settings.MaxBytes)
    return "a quality and a size limit both choose how good the video is: give one of them";
  if (settings.MaxBytes && kind == VideoKind::Mkv) return "an MKV video is lossless: it takes no size limit";
  if (settings.MaxBytes && *settings.MaxBytes < kLeastBytesPerSecond)
    return "no video fits in " + std::to_string(*settings.MaxBytes) + " bytes: a second of one takes " +
           std::to_string(kLeastBytesPerSecond);
  return {};
}

std::vector<std::string> FfmpegArguments(VideoKind kind, const VideoSettings& settings, int sampleRate, bool sound,
                                         const std::string& outPath) {
  const std::string size = std::to_string(settings.Width) + "x" + std::to_string(settings.Height);
  // The raw inputs are described in full, so ffmpeg need not wait for data to work them out.
  std::vector<std::string> args = {"ffmpeg", "-hide_banner", "-nostdin", "-nostats", "-loglevel", "error",
                                   "-f", "rawvideo", "-pix_fmt", "bgr0", "-video_size", size,
                                   "-framerate", std::to_string(settings.Fps), "-thread_queue_size", "64",
                                   "-probesize", "32", "-analyzeduration", "0", "-i", "pipe:0"};
  if (sound)
    args.insert(args.end(), {"-f", "s16le", "-ar", std::to_string(sampleRate), "-ac", "1", "-thread_queue_size",
                             "1024", "-probesize", "32", "-analyzeduration", "0", "-i", "pipe:3"});
  Encoding encoding;
  encoding.Quality = settings.Quality.value_or(kDefaultQuality);
  const std::vector<std::string> codecs = CodecArguments(kind, encoding);
  args.insert(args.end(), codecs.begin(), codecs.end());
  args.insert(args.end(), {"-y", outPath});
  return args;
}

}  // namespace wxowl
