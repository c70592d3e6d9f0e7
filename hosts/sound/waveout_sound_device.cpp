// Windows' waveOut: the plainest of Windows' sound outputs, which every Windows and Wine have
// alike. Its wave mapper plays to the default device, follows the user to another one, and
// converts the speaker's 48 kHz to the device's own rate. Since Windows Vista it is built on
// WASAPI's shared mode; WASAPI itself would save a few milliseconds of a delay the speaker does
// not need cut, for COM, a format to agree on and devices that come and go handled here.
#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "hosts/sound/sound_device.h"
#include "machine/speaker_engine.h"
#include "os/threads.h"
#include "os/windows/text.h"

namespace wxowl {

namespace {

// Three blocks of 512 samples (10.7 ms) queued: one playing, two waiting, refilled as each
// finishes. The thread wakes 94 times a second while the speaker sounds.
constexpr int kBlockSamples = 512, kBlocks = 3;

std::string WaveOutText(MMRESULT result) {
  wchar_t text[MAXERRORLENGTH];
  if (waveOutGetErrorTextW(result, text, MAXERRORLENGTH) == MMSYSERR_NOERROR) return Narrow(text);
  return "waveOut error " + std::to_string(result);
}

class WaveOutDevice final : public SoundDevice {
 public:
  explicit WaveOutDevice(Fill fill) : fill_(std::move(fill)) {}
  ~WaveOutDevice() override {
    if (thread_.joinable()) {
      stopping_.store(true);
      SetEvent(done_);
      thread_.join();
    }
    if (out_) {
      waveOutReset(out_);
      for (WAVEHDR& header : headers_)
        if (header.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(out_, &header, sizeof header);
      waveOutClose(out_);
    }
    if (done_) CloseHandle(done_);
  }

  bool Open(std::string& why) {
    done_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = SpeakerEngine::kSampleRate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 2;
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    const MMRESULT opened = waveOutOpen(&out_, WAVE_MAPPER, &format, DWORD_PTR(done_), 0, CALLBACK_EVENT);
    if (opened != MMSYSERR_NOERROR) {
      out_ = nullptr;
      why = WaveOutText(opened);
      return false;
    }
    for (int i = 0; i < kBlocks; ++i) {
      samples_[i].resize(kBlockSamples);
      headers_[i] = {};
      headers_[i].lpData = reinterpret_cast<LPSTR>(samples_[i].data());
      headers_[i].dwBufferLength = kBlockSamples * sizeof(int16_t);
      if (const MMRESULT prepared = waveOutPrepareHeader(out_, &headers_[i], sizeof headers_[i]);
          prepared != MMSYSERR_NOERROR) {
        why = WaveOutText(prepared);
        return false;
      }
    }
    return true;
  }

  int BlockSamples() const override { return kBlockSamples; }

  void Start() override {
    // The blocks start out as silence; each one finished is filled with the next samples.
    for (WAVEHDR& header : headers_) waveOutWrite(out_, &header, sizeof header);
    thread_ = std::thread([this] { Pull(); });
  }

 private:
  void Pull() {
    NameThisThread("speaker out");
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    float block[kBlockSamples];
    while (!stopping_.load()) {
      WaitForSingleObject(done_, INFINITE);
      // The blocks finish in the order they were queued, and are queued again in that order.
      while (!stopping_.load() && (headers_[next_].dwFlags & WHDR_DONE)) {
        fill_(block, kBlockSamples);
        for (int s = 0; s < kBlockSamples; ++s)
          samples_[next_][s] = int16_t(std::lround(std::clamp(block[s], -1.0f, 1.0f) * 32767));
        headers_[next_].dwFlags &= ~DWORD(WHDR_DONE);
        waveOutWrite(out_, &headers_[next_], sizeof headers_[next_]);
        next_ = (next_ + 1) % kBlocks;
      }
    }
  }

  Fill fill_;
  HWAVEOUT out_ = nullptr;
  HANDLE done_ = nullptr;  // set by waveOut as each block finishes
  WAVEHDR headers_[kBlocks];
  std::vector<int16_t> samples_[kBlocks];
  int next_ = 0;  // the block queued longest
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace

// waveOut needs no setting up.
SoundSystem::SoundSystem() = default;
SoundSystem::~SoundSystem() = default;

std::unique_ptr<SoundDevice> SoundSystem::Open(SoundDevice::Fill fill, std::string& why) {
  if (waveOutGetNumDevs() == 0) {
    why = "no sound output device";
    return nullptr;
  }
  auto device = std::make_unique<WaveOutDevice>(std::move(fill));
  if (!device->Open(why)) return nullptr;
  return device;
}

}  // namespace wxowl
