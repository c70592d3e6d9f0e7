#include "tests/video_probe.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace wxowl {

namespace {

std::string Output(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[1 << 16];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

}  // namespace

std::vector<std::string> VideoStreams(const std::string& path) {
  std::istringstream lines(
      Output("ffprobe -v error -show_entries stream=codec_type,codec_name -of csv=p=0 '" + path + "'"));
  std::vector<std::string> streams;
  for (std::string line; std::getline(lines, line);) {
    const size_t comma = line.find(',');
    if (comma != std::string::npos) streams.push_back(line.substr(comma + 1) + " " + line.substr(0, comma));
  }
  return streams;
}

double VideoSeconds(const std::string& path) {
  if (path.ends_with(".webp")) {
    int centiseconds = 0;
    for (const AnimationSpan& span : AnimationSpans(path)) centiseconds += span.Centiseconds;
    return centiseconds / 100.0;
  }
  return std::atof(Output("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + path + "'").c_str());
}

std::vector<uint8_t> DecodedFrames(const std::string& path, int width, int height) {
  const std::string out = Output("ffmpeg -v error -i '" + path + "' -map 0:v -vsync passthrough -s " +
                                 std::to_string(width) + "x" + std::to_string(height) +
                                 " -f rawvideo -pix_fmt rgb24 -");
  return {out.begin(), out.end()};
}

std::vector<int16_t> DecodedSound(const std::string& path) {
  const std::string out = Output("ffmpeg -v error -i '" + path + "' -map 0:a -f s16le -ac 1 -ar 48000 -");
  std::vector<int16_t> sound(out.size() / 2);
  for (size_t i = 0; i < sound.size(); ++i)
    sound[i] = int16_t(uint8_t(out[2 * i]) | (uint8_t(out[2 * i + 1]) << 8));
  return sound;
}

std::vector<AnimationSpan> AnimationSpans(const std::string& path) {
  std::istringstream lines(Output("convert '" + path +
                                  "' -coalesce -format '%T %[fx:int(255*p{w/2,h/2}.r)] %[fx:int(255*p{w/2,h/2}.g)] "
                                  "%[fx:int(255*p{w/2,h/2}.b)]\\n' info:"));
  std::vector<AnimationSpan> spans;
  int ticks = 0, r = 0, g = 0, b = 0;
  while (lines >> ticks >> r >> g >> b) {
    const auto centre = uint32_t(r << 16 | g << 8 | b);
    if (!spans.empty() && spans.back().Centre == centre)
      spans.back().Centiseconds += ticks;
    else
      spans.push_back({ticks, centre});
  }
  return spans;
}

long SoundOnset(const std::vector<int16_t>& sound) {
  for (size_t i = 0; i < sound.size(); ++i)
    if (std::abs(sound[i]) > 3277) return long(i);
  return -1;
}

}  // namespace wxowl
