#include "hosts/capture/capture_outputs.h"

#include <map>
#include <utility>

#include "hosts/messages/shown_value.h"
#include "os/file_names.h"
#include "os/output_file.h"

namespace wxowl {

namespace {

// Two outputs written to one file would overwrite or garble each other. Each name is resolved
// once, through every link on its way, a link to nothing yet too: two outputs are one file when
// they lead to one name or to one existing file.
std::string SharedOutput(const std::vector<CaptureOutput>& outputs) {
  std::map<std::string, size_t> byName;
  std::map<std::pair<uint64_t, uint64_t>, size_t> byFile;
  for (size_t j = 0; j < outputs.size(); ++j) {
    const ResolvedName resolved = ResolveName(*outputs[j].Path);
    auto [named, newName] = byName.emplace(resolved.Name, j);
    size_t i = named->second;
    if (newName && resolved.Exists) {
      auto [file, newFile] = byFile.emplace(std::pair{resolved.Device, resolved.Inode}, j);
      i = file->second;
    }
    if (i == j) continue;
    const std::string first = outputs[i].Option, second = outputs[j].Option;
    return (first == second ? "two " + first + " options" : first + " and " + second) +
           " name the same file: " + ShownValue(*outputs[j].Path);
  }
  return {};
}

}  // namespace

std::vector<CaptureOutput> CaptureOutputs(const CaptureOptions& o) {
  std::vector<CaptureOutput> outputs;
  const CaptureOutput named[] = {{"--trace", "the trace ", &o.TracePath},
                                 {"--screen", "the screen ", &o.ScreenPath},
                                 {"--wav", "the sound ", &o.WavPath},
                                 {"--video", "the video ", &o.VideoPath}};
  for (const CaptureOutput& output : named)
    if (!output.Path->empty()) outputs.push_back(output);
  for (const CapturePng& png : o.Pngs) outputs.push_back({"--png", "", &png.Path});
  return outputs;
}

std::string CheckCaptureOutputs(const CaptureOptions& options) {
  const std::vector<CaptureOutput> outputs = CaptureOutputs(options);
  if (std::string shared = SharedOutput(outputs); !shared.empty()) return shared;
  std::string lines;
  for (const CaptureOutput& output : outputs)
    if (const std::string why = CheckOutputPath(*output.Path); !why.empty())
      lines += (lines.empty() ? "cannot write " : "\ncannot write ") + std::string(output.What) +
               ShownValue(*output.Path) + ": " + why;
  return lines;
}

}  // namespace wxowl
