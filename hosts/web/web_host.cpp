#include "hosts/web/web_host.h"

#include <emscripten.h>

#include <chrono>

#include "display/vga_timing.h"
#include "hosts/web/web_page.h"
#include "hosts/web/web_text.h"

namespace wxowl {

namespace {

// Sound goes to the page in blocks of this many samples (about 11 ms).
constexpr int kSoundBlock = 512;

}  // namespace

WebHost::WebHost(ProgramEntry entry, DriveC& drive, std::string commandTail)
    : entry_(entry),
      machine_(*this, video_, drive, std::move(commandTail)),
      startMs_(emscripten_get_now()),
      block_(kSoundBlock),
      rgba_(size_t(kTextDotsAcross) * kTextDotsDown) {}

int WebHost::Run() {
  int status = 0;
  try {
    entry_(machine_, video_);
  } catch (const ProgramEnd& end) {
    status = end.Status;
  }
  Speaker(false, 0);
  return status;
}

void WebHost::PushKey(uint8_t code, uint8_t scan) { machine_.Keyboard().Push(code, scan); }

void WebHost::Break() { machine_.RequestBreak(); }

double WebHost::NowMs() { return emscripten_get_now() - startMs_; }

void WebHost::Delay(uint16_t ms) {
  const double deadline = clock_.Delay(NowMs(), ms);
  PumpSound();
  wxowl_sleep_until(startMs_ + deadline);
  if (stopped_) throw ProgramEnd{kStopped};
}

void WebHost::PayCopy(uint32_t bytes) {
  if (clock_.Owe(bytes)) Delay(0);
}

void WebHost::WaitForKey(Machine&) {
  wxowl_wait_key();
  if (stopped_) throw ProgramEnd{kStopped};
}

void WebHost::Speaker(bool on, uint16_t hz) {
  engine_.SetTone(NowMs() * SpeakerEngine::kSampleRate / 1000, on ? hz : 0);
}

uint32_t WebHost::RandomSeed() {
  // The time of day, as the BIOS clock would give it.
  return uint32_t(std::chrono::system_clock::now().time_since_epoch().count());
}

void WebHost::PumpSound() {
  const auto due = int64_t(NowMs() * SpeakerEngine::kSampleRate / 1000) - SpeakerEngine::kLookahead;
  while (engine_.Position() + kSoundBlock <= due) {
    const int64_t at = engine_.Position();
    const bool silent = engine_.Silent();
    engine_.Render(block_.data(), kSoundBlock);
    if (!silent) wxowl_play(block_.data(), kSoundBlock, double(at));
  }
}

std::string WebHost::Text() const { return ScreenText(video_); }

bool WebHost::Frame(double pageMs) {
  const uint64_t vgaFrame = VgaFrameAt(int64_t((pageMs - startMs_) * 1e6));
  if (!snapshot_.Take(video_, vgaFrame)) return false;
  const uint32_t* native = snapshot_.Picture();
  // 0x00RRGGBB to the bytes R, G, B, 255 that a canvas takes.
  const size_t n = size_t(snapshot_.Width()) * size_t(snapshot_.Height());
  for (size_t i = 0; i < n; ++i) {
    const uint32_t p = native[i];
    rgba_[i] = 0xFF000000u | (p & 0xFF) << 16 | (p & 0xFF00) | (p >> 16 & 0xFF);
  }
  return true;
}

}  // namespace wxowl
