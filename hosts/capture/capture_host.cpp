#include "hosts/capture/capture_host.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

#include "display/png_encoder.h"
#include "display/screen_snapshot.h"
#include "display/vga_timing.h"
#include "hosts/capture/capture_outputs.h"
#include "hosts/capture/screen_json.h"
#include "hosts/capture/trace_writer.h"
#include "hosts/messages/shown_value.h"
#include "hosts/recorder/video_recorder.h"
#include "machine/command_line.h"
#include "machine/machine.h"
#include "machine/wav_recorder.h"
#include "os/output_file.h"

namespace wxowl {

namespace {

constexpr int64_t kNsPerMs = 1'000'000;
constexpr int64_t kNsPerBusByte = 1'000'000'000 / kBusBytesPerSecond;
static_assert(1'000'000'000 % kBusBytesPerSecond == 0, "a bus byte takes a whole number of nanoseconds");

// A video holds the last screen this long after the program ends.
constexpr int64_t kVideoHoldNs = 2000 * kNsPerMs;

struct GiveUp {
  std::string Why;
};

// ffmpeg stopped taking the video; the run ends there.
struct VideoFailed {};

class CaptureHost final : public MachineHost {
 public:
  CaptureHost(const CaptureOptions& options, VgaAdapter& video, VideoRecorder* recorder,
              std::function<void(int64_t, bool, uint16_t)> speakerSink)
      : options_(options), video_(video), recorder_(recorder), speakerSink_(std::move(speakerSink)) {
    pngs_ = options.Pngs;
  }

  void Attach(Machine& machine) { machine_ = &machine; }
  TraceWriter& Trace() { return trace_; }
  int64_t NowNs() const { return now_; }

  double NowMs() override { return double(now_) / kNsPerMs; }

  void Checkpoint(Machine& machine) override {
    while (nextKey_ < options_.Keys.size() && options_.Keys[nextKey_].Ms * kNsPerMs <= now_) {
      const CaptureKey& key = options_.Keys[nextKey_++];
      machine.Keyboard().Push(key.Code, key.Scan);
    }
    if (options_.BreakMs && !breakGiven_ && *options_.BreakMs * kNsPerMs <= now_) {
      breakGiven_ = true;
      machine.RequestBreak();
    }
  }

  void Delay(uint16_t ms) override { AdvanceTo(now_ + ms * kNsPerMs); }
  void PayCopy(uint32_t bytes) override { AdvanceTo(now_ + int64_t(bytes) * kNsPerBusByte); }

  void WaitForKey(Machine&) override {
    // Nothing happens until the next key or break is due: jump there.
    std::optional<int64_t> next;
    if (nextKey_ < options_.Keys.size()) next = options_.Keys[nextKey_].Ms * kNsPerMs;
    if (options_.BreakMs && !breakGiven_) {
      const int64_t at = *options_.BreakMs * kNsPerMs;
      next = next ? std::min(*next, at) : at;
    }
    if (!next) {
      waitingForKey_ = true;
      AdvanceTo(options_.MaxMs * kNsPerMs + 1);
      return;
    }
    AdvanceTo(std::max(*next, now_));
  }

  void Speaker(bool on, uint16_t hz) override {
    if (speakerSink_) speakerSink_(now_, on, hz);
  }

  uint32_t RandomSeed() override {
    if (options_.Seed) return *options_.Seed;
    return uint32_t(std::chrono::system_clock::now().time_since_epoch().count());
  }

  void OnEvent(const ServiceEvent& event) override {
    trace_.Write(event, now_, VgaView(video_));
    if (const EventField* result = event.Find("result"); result && event.Op == EventOp::KeyAvailable)
      keyPolledInVain_ = !result->Int;
    ++events_;
    if (options_.BreakAfterEvent && *options_.BreakAfterEvent == events_ && machine_) machine_->RequestBreak();
  }

  void ReportFailure(std::string_view line) override {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }

  // The display shows, from now until time moves on, what video memory holds now.
  void AdvanceTo(int64_t ns) {
    TakePictures(ns);
    if (!Record(ns)) throw VideoFailed{};
    now_ = ns;
    if (now_ > options_.MaxMs * kNsPerMs) throw GiveUp{MaxMsMessage()};
  }

  // Pictures due before `until` show the current state; at the end, every remaining one.
  void TakePictures(int64_t until) {
    for (auto it = pngs_.begin(); it != pngs_.end();) {
      if (it->Ms * kNsPerMs < until) {
        const std::vector<uint8_t>* png = pngEncoder_.Encode(VgaView(video_));
        std::string error = png ? "" : "the PNG could not be encoded";
        if (!png || !WriteOutputFile(it->Path, png->data(), png->size(), error))
          failures_ += "cannot write " + ShownValue(it->Path) + ": " + error + "\n";
        it = pngs_.erase(it);
      } else {
        ++it;
      }
    }
  }

  // The video's frames due before `until` (and within --max-ms and the clip), each showing the
  // display at its own moment: the blink phases follow the VGA's frames.
  bool Record(int64_t until) {
    if (!recorder_) return true;
    until = std::min(until, options_.MaxMs * kNsPerMs);
    if (options_.ToMs) until = std::min(until, *options_.ToMs * kNsPerMs);
    return recorder_->AdvanceTo(until, [this](int64_t at) {
      if (!snapshot_.Take(VgaView(video_), VgaFrameAt(at))) return RecordedPicture{};
      return RecordedPicture{snapshot_.Picture(), snapshot_.Width(), snapshot_.Height()};
    });
  }

  // The video ends with the last screen held a moment (a run given up, at --max-ms).
  int64_t VideoEndNs() const { return std::min(now_ + kVideoHoldNs, options_.MaxMs * kNsPerMs); }
  void EndVideo() { Record(now_ + kVideoHoldNs); }

  const std::string& Failures() const { return failures_; }

 private:
  // The glow polls for a key until one comes; without one left to give, it would go on forever.
  std::string MaxMsMessage() const {
    std::string message = "virtual time passed " + std::to_string(options_.MaxMs) + " ms (--max-ms)";
    if ((keyPolledInVain_ || waitingForKey_) && nextKey_ == options_.Keys.size())
      message += " while the show waits for a key: give one with --key MS, e.g. --key 10000";
    return message;
  }

  const CaptureOptions& options_;
  VgaAdapter& video_;
  VideoRecorder* recorder_;
  ScreenSnapshot snapshot_;
  std::function<void(int64_t, bool, uint16_t)> speakerSink_;
  Machine* machine_ = nullptr;
  TraceWriter trace_;
  std::vector<CapturePng> pngs_;
  ScreenPngEncoder pngEncoder_;
  std::string failures_;
  int64_t now_ = 0;
  size_t nextKey_ = 0;
  bool breakGiven_ = false;
  bool keyPolledInVain_ = false;  // the latest KeyAvailable answered false
  bool waitingForKey_ = false;    // ReadKeyCode waits with no key left to come
  int64_t events_ = 0;
};

using SpeakerSink = std::function<void(int64_t ns, bool on, uint16_t hz)>;

// What a run feeds with the speaker as it goes.
struct Recorders {
  std::optional<VideoRecorder> Video;
  // Made only when asked for: its band-limited step table takes a few milliseconds to work out.
  std::optional<WavRecorder> Wav;
  int64_t LastToneNs = 0;
};

// Opens the video, then the sound, each hearing the speaker before `sink` does; empty, or why
// not. The video first: everything that can be wrong with it is found before any file is made.
std::string OpenRecorders(const CaptureOptions& options, Recorders& recorders, SpeakerSink& sink) {
  std::string why;
  if (!options.VideoPath.empty()) {
    VideoSettings settings = DefaultVideoSettings(options.VideoPath);
    if (options.Fps) settings.Fps = *options.Fps;
    if (options.Size) std::tie(settings.Width, settings.Height) = *options.Size;
    settings.Quality = options.Quality;
    settings.MaxBytes = options.MaxBytes;
    VideoRecorder& video = recorders.Video.emplace();
    if (!video.Open(options.VideoPath, settings, why)) return why;
    video.StartAt(options.FromMs * kNsPerMs);
    sink = [&video, next = std::move(sink)](int64_t ns, bool on, uint16_t hz) {
      video.SetTone(ns, on ? hz : 0);
      if (next) next(ns, on, hz);
    };
  }
  if (!options.WavPath.empty()) {
    WavRecorder& wav = recorders.Wav.emplace();
    if (!wav.Open(options.WavPath, why)) return "cannot write the sound " + ShownValue(options.WavPath) + ": " + why;
    sink = [&wav, &last = recorders.LastToneNs, next = std::move(sink)](int64_t ns, bool on, uint16_t hz) {
      wav.SetTone(ns, on ? hz : 0);
      last = ns;
      if (next) next(ns, on, hz);
    };
  }
  return {};
}

std::optional<std::string> DriveFolder(const CaptureOptions& options) {
  if (options.NoDriveC) return std::nullopt;
  if (options.DriveC) return *options.DriveC;
  return DriveFolderFromEnvironment();
}

// Runs the program on the host until it ends or is given up: the status, and why it was given up.
void RunToEnd(const CaptureOptions& options, ProgramEntry entry, CaptureHost& host, VgaAdapter& video,
              CaptureResult& result) {
  DriveC drive(DriveFolder(options));
  Machine machine(host, video, drive, CommandTail(options.ProgramArgs));
  host.Attach(machine);
  try {
    entry(machine, video);
  } catch (const ProgramEnd& end) {
    result.Status = end.Status;
  } catch (const GiveUp& giveUp) {
    result.Status = 124;
    result.Error = giveUp.Why;
  } catch (const VideoFailed&) {
    result.Status = 2;
  }
}

std::string Ms(int64_t ms) { return std::to_string(ms) + " ms"; }

// Empty when the video's clip is one the run can hold, else why not; before any work.
std::string CheckClip(const CaptureOptions& options) {
  if (options.VideoPath.empty()) return {};
  const int64_t to = options.ToMs.value_or(options.MaxMs);
  if (options.ToMs && to <= options.FromMs)
    return "the clip ends (--to " + Ms(to) + ") before it starts (--from " + Ms(options.FromMs) + ")";
  if (options.FromMs >= options.MaxMs)
    return "the clip starts after the run, which stops at --max-ms " + Ms(options.MaxMs);
  if (to > options.MaxMs) return "the clip ends after the run, which stops at --max-ms " + Ms(options.MaxMs);
  // A size limit that not even the least video of the clip's length reaches.
  const int64_t least = (to - options.FromMs) * kLeastBytesPerSecond / 1000;
  if (options.ToMs && options.MaxBytes && *options.MaxBytes < least)
    return "no video of " + Ms(to - options.FromMs) + " fits in " + std::to_string(*options.MaxBytes) +
           " bytes: it takes at least " + std::to_string(least);
  return {};
}

// Empty when the run reached the clip's end (`videoEndNs`: the program's end and the last
// screen held, or --max-ms), else why the clip cannot be made.
std::string ClipPastTheRun(const CaptureOptions& options, int64_t videoEndNs) {
  const int64_t end = videoEndNs / kNsPerMs;
  if (options.ToMs && *options.ToMs > end)
    return "the clip ends after the run: the video of the run ends at " + Ms(end) + ", before --to " + Ms(*options.ToMs);
  if (options.FromMs >= end)
    return "the clip starts after the run: the video of the run ends at " + Ms(end) + ", before --from " +
           Ms(options.FromMs);
  return {};
}

// Completes every file of the run, in the end's state: one line for each that failed.
std::string FinishOutputs(const CaptureOptions& options, CaptureHost& host, Recorders& recorders,
                          const VgaAdapter& video, int status) {
  host.TakePictures(INT64_MAX);
  std::string failures = host.Failures();
  if (std::string why; recorders.Wav) {
    // A run given up while waiting for a key would otherwise end in hours of silence.
    const int64_t endNs = status == 124 ? recorders.LastToneNs + 1000 * kNsPerMs : host.NowNs();
    if (!recorders.Wav->Finish(endNs, why)) failures += "cannot write the sound " + ShownValue(options.WavPath) + ": " + why + "\n";
  }
  if (std::string why = ClipPastTheRun(options, host.VideoEndNs()); recorders.Video) {
    // After ffmpeg has failed, Finish says what it said.
    host.EndVideo();
    if (!why.empty())
      recorders.Video->Abandon();
    else if (!recorders.Video->Finish(why))
      why = "cannot write the video " + ShownValue(options.VideoPath) + ": " + why;
    if (!why.empty()) failures += why + "\n";
  }
  if (!host.Trace().Close()) failures += "cannot finish the trace " + ShownValue(options.TracePath) + ": " + host.Trace().Error() + "\n";
  if (std::string why; !options.ScreenPath.empty()) {
    const std::string screen = ScreenJson(VgaView(video));
    if (!WriteOutputFile(options.ScreenPath, screen.data(), screen.size(), why))
      failures += "cannot write the screen " + ShownValue(options.ScreenPath) + ": " + why + "\n";
  }
  if (!failures.empty()) failures.pop_back();
  return failures;
}

CaptureResult Refused(std::string why) { return {2, std::move(why), 0}; }

}  // namespace

CaptureResult RunCapture(const CaptureOptions& options, ProgramEntry entry, SpeakerSink speakerSink) {
  if (std::string why = CheckClip(options); !why.empty()) return Refused(std::move(why));
  if (std::string why = CheckCaptureOutputs(options); !why.empty()) return Refused(std::move(why));
  auto video = std::make_unique<VgaAdapter>();
  Recorders recorders;
  if (std::string why = OpenRecorders(options, recorders, speakerSink); !why.empty()) return Refused(std::move(why));
  CaptureHost host(options, *video, recorders.Video ? &*recorders.Video : nullptr, std::move(speakerSink));
  if (!options.TracePath.empty() && !host.Trace().Open(options.TracePath))
    return Refused("cannot write the trace " + ShownValue(options.TracePath) + ": " + host.Trace().Error());
  CaptureResult result;
  RunToEnd(options, entry, host, *video, result);
  result.VirtualMs = double(host.NowNs()) / kNsPerMs;
  if (const std::string failures = FinishOutputs(options, host, recorders, *video, result.Status); !failures.empty()) {
    result.Error = result.Error.empty() ? failures : result.Error + "\n" + failures;
    if (result.Status == 0) result.Status = 2;
  }
  return result;
}

}  // namespace wxowl
