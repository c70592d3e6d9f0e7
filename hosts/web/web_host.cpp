#include "hosts/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "display/vga_timing.h"
#include "hosts/web/web_page.h"
#include "hosts/web/web_text.h"

namespace wxowl {

namespace {

// Sound goes to the page in blocks of this many samples (about 11 ms).
constexpr int kSoundBlock = 512;

// 0x00RRGGBB to the bytes R, G, B, 255 that a canvas and a texture take.
uint32_t ToRgba(uint32_t p) { return 0xFF000000u | (p & 0xFF) << 16 | (p & 0xFF00) | (p >> 16 & 0xFF); }

}  // namespace

WebHost::WebHost(ProgramEntry entry, DriveC& drive, std::string commandTail)
    : entry_(entry),
      machine_(*this, video_, drive, std::move(commandTail)),
      startMs_(emscripten_get_now()),
      block_(kSoundBlock),
      numbers_(VideoHardware::ShownPixels),
      palette_(256),
      rgba_(size_t(kTextDotsAcross) * kTextDotsDown) {
  picture_.Palette = reinterpret_cast<const uint8_t*>(palette_.data());
}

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
  const PictureSource source = snapshot_.Source();
  const bool indexed = source.Numbers != nullptr;
  const bool resized = picture_.Width != snapshot_.Width() || picture_.Indexed != int32_t(indexed);
  picture_.Width = snapshot_.Width();
  picture_.Height = snapshot_.Height();
  picture_.Indexed = indexed;
  if (!indexed) {
    // The text mode: its dots, which change with every change of the picture.
    const size_t n = size_t(picture_.Width) * size_t(picture_.Height);
    std::transform(source.Dots, source.Dots + n, rgba_.begin(), ToRgba);
    picture_.Dots = reinterpret_cast<const uint8_t*>(rgba_.data());
    ++picture_.DotsCount;
    return true;
  }
  picture_.Dots = source.Numbers;
  if (resized || std::memcmp(numbers_.data(), source.Numbers, numbers_.size()) != 0) {
    std::memcpy(numbers_.data(), source.Numbers, numbers_.size());
    ++picture_.DotsCount;
  }
  uint32_t colours[256];
  std::transform(source.Colours, source.Colours + 256, colours, ToRgba);
  if (resized || !std::equal(colours, colours + 256, palette_.begin())) {
    std::copy(colours, colours + 256, palette_.begin());
    ++picture_.PaletteCount;
  }
  return true;
}

const uint8_t* WebHost::Rgba() {
  if (picture_.Indexed) {
    for (size_t i = 0; i < numbers_.size(); ++i) rgba_[i] = palette_[picture_.Dots[i]];
  }
  return reinterpret_cast<const uint8_t*>(rgba_.data());
}

}  // namespace wxowl
