// The terminal's picture of a whole show, frame by frame, in virtual time: how close the cells
// come to the frame, what working them out costs, and how many bytes they take.
//
//   terminal_picture_bench [half|quadrants|sextants]      (default: quadrants)
//
// Every frame the program shows in graphics mode (each DelayMs; a key at 19 s) is drawn into
// 80x25 and 200x60 terminals in 24-bit colour (frugal, as the presenter sends frames, and
// exact, every changed cell in its own colours) and in 256 colours. The error of a frame is the
// mean over its 64,000 pixels of the distance in 8-bit RGB between the pixel's colour and the
// colour of the part of its cell that the terminal shows it with. Beside the terminal's own picture, for half blocks and
// quadrants, the same frames as libchafa alone draws them (every cell worked out by chafa from
// its 8x8 dots, the same dots the terminal's cells are made of): the baseline of fidelity.
#include <algorithm>
#include <chrono>
#include <functional>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/program.h"
#include "display/colour.h"
#include "hosts/terminal/block_symbols.h"
#include "hosts/terminal/chafa_strip.h"
#include "hosts/terminal/picture.h"
#include "hosts/terminal/terminal_colour.h"
#include "machine/machine.h"
#include "vga/vga_view.h"

using namespace wxowl;

namespace {

using Clock = std::chrono::steady_clock;

class FrameHost final : public MachineHost {
 public:
  std::function<void()> OnDelay;
  double NowMs() override { return double(now_) / 1e6; }
  void Checkpoint(Machine& machine) override {
    if (!keyed_ && now_ >= 19'000'000'000) {
      machine.Keyboard().Push(' ', 57);
      keyed_ = true;
    }
  }
  void Delay(uint16_t ms) override {
    now_ += int64_t(ms) * 1'000'000;
    OnDelay();
  }
  void PayCopy(uint32_t bytes) override { now_ += int64_t(bytes) * 250; }
  void WaitForKey(Machine&) override {
    if (keyed_) throw ProgramEnd{0};
    now_ = std::max(now_, int64_t(19'000'000'000));
  }
  void Speaker(bool, uint16_t) override {}
  uint32_t RandomSeed() override { return 1; }
  void ReportFailure(std::string_view) override {}

 private:
  int64_t now_ = 0;
  bool keyed_ = false;
};

uint32_t Shown(ColourDepth depth, uint32_t colour) {
  return depth == ColourDepth::Direct ? colour & 0xFFFFFF : Colour256(uint8_t(colour));
}

double Distance(uint32_t a, uint32_t b) {
  const double dr = double(a >> 16 & 255) - double(b >> 16 & 255), dg = double(a >> 8 & 255) - double(b >> 8 & 255),
               db = double(a & 255) - double(b & 255);
  return std::sqrt(dr * dr + dg * dg + db * db);
}

// The mean distance of the frame's pixels to the cells that show them.
double FrameError(const uint8_t* pixels, const Rgb6* dac, const CellScreen& screen, const std::vector<TerminalCell>& cells,
                  const PictureArea& area) {
  double sum = 0;
  for (int py = 0; py < 200; ++py)
    for (int px = 0; px < 320; ++px) {
      const double x = (px + 0.5) * area.Columns / 320.0, y = (py + 0.5) * area.Rows / 200.0;
      const int cx = int(x), cy = int(y);
      const TerminalCell& cell =
          cells[size_t(area.Row + cy) * size_t(screen.Columns()) + size_t(area.Column + cx)];
      bool block = false;
      const bool fg = BlockCovers(cell.Char, x - cx, y - cy, block);
      sum += Distance(PackedColour(dac[pixels[py * 320 + px]]), Shown(screen.Depth(), fg ? cell.Fg : cell.Bg));
    }
  return sum / 64000.0;
}

// Every cell of the area worked out by libchafa from its 8x8 dots, the dots taken as the
// terminal's symbol cells take them; a cell whose dots were seen before takes chafa's answer
// of then (chafa gives the same dots the same cell).
class ChafaBaseline {
 public:
  ChafaBaseline(SymbolSet set, ColourDepth depth, const PictureArea& area, int columns, int rows)
      : strip_(set, depth), area_(area), screen_(depth) {
    screen_.Resize(columns, rows);
    constexpr int kDots = ChafaStrip::kDots;
    for (int x = 0; x < area.Columns * kDots; ++x) dotX_.push_back((2 * x + 1) * 320 / (2 * area.Columns * kDots));
    for (int y = 0; y < area.Rows * kDots; ++y) dotY_.push_back((2 * y + 1) * 200 / (2 * area.Rows * kDots));
  }

  CellScreen& Draw(const uint8_t* pixels, const uint32_t* colours) {
    constexpr int kDots = ChafaStrip::kDots;
    if (known_.size() > (1u << 20)) known_.clear();  // the face's cells are mostly new each frame
    for (int cy = 0; cy < area_.Rows; ++cy)
      for (int cx = 0; cx < area_.Columns; ++cx) {
        uint32_t block[kDots * kDots];
        for (int i = 0; i < kDots * kDots; ++i)
          block[i] = colours[pixels[dotY_[size_t(cy * kDots + i / kDots)] * 320 + dotX_[size_t(cx * kDots + i % kDots)]]];
        const uint64_t key = ChafaStrip::Digest(block);
        TerminalCell& cell = screen_.Next()[size_t(area_.Row + cy) * size_t(screen_.Columns()) + size_t(area_.Column + cx)];
        if (const auto known = known_.find(key); known != known_.end()) {
          cell = known->second;
          continue;
        }
        strip_.Put(int(pending_.size()), block);
        pending_.push_back({&cell, key});
        if (pending_.size() == size_t(ChafaStrip::kCells)) Flush();
      }
    Flush();
    return screen_;
  }

 private:
  void Flush() {
    if (pending_.empty()) return;
    TerminalCell fitted[ChafaStrip::kCells];
    strip_.Fit(int(pending_.size()), fitted);
    for (size_t i = 0; i < pending_.size(); ++i) {
      *pending_[i].first = fitted[i];
      known_.emplace(pending_[i].second, fitted[i]);
    }
    pending_.clear();
  }

  ChafaStrip strip_;
  std::vector<std::pair<TerminalCell*, uint64_t>> pending_;
  PictureArea area_;
  CellScreen screen_;
  std::vector<int> dotX_, dotY_;
  std::unordered_map<uint64_t, TerminalCell> known_;
};

struct Setup {
  int Columns, Rows;
  ColourDepth Depth;
  bool Frugal;  // as the presenter sends frames, or every changed cell exact
  std::unique_ptr<PictureRenderer> Picture;
  std::unique_ptr<CellScreen> Screen;
  std::unique_ptr<ChafaBaseline> Baseline;  // half blocks and quadrants only
  double ErrorSum = 0, WorstError = 0, DrawNs = 0, PresentNs = 0, Bytes = 0;
  double BaselineErrorSum = 0, BaselineWorst = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const std::string name = argc > 1 ? argv[1] : "quadrants";
  PictureKind kind = PictureKind::Quadrants;
  if (!ChoosePictureKind(name.c_str(), nullptr, false, kind) || kind == PictureKind::Sixel || kind == PictureKind::Kitty) {
    std::fprintf(stderr, "usage: terminal_picture_bench [half|quadrants|sextants]\n");
    return 2;
  }
  char* environment[] = {nullptr};
  std::vector<Setup> setups;
  for (auto [columns, rows] : {std::pair{80, 25}, std::pair{200, 60}})
    for (auto [depth, frugal] : {std::pair{ColourDepth::Direct, false}, std::pair{ColourDepth::Direct, true},
                                 std::pair{ColourDepth::Indexed256, false}}) {
      Setup s{columns, rows, depth, frugal, std::make_unique<PictureRenderer>(kind, depth, environment),
              std::make_unique<CellScreen>(depth), nullptr};
      s.Screen->SetFrugal(frugal);
      s.Picture->Layout(columns, rows, 0, 0);
      s.Screen->Resize(columns, rows);
      if (kind != PictureKind::Sextants)
        s.Baseline = std::make_unique<ChafaBaseline>(kind == PictureKind::Half ? SymbolSet::Half : SymbolSet::Quadrants,
                                                     depth, s.Picture->Area(), columns, rows);
      setups.push_back(std::move(s));
    }

  auto video = std::make_unique<VgaAdapter>();
  const VgaView view(*video);
  std::vector<uint8_t> pixels(VideoHardware::ShownPixels);
  std::vector<Rgb6> dac(256);
  uint32_t colours[256];
  int frames = 0, newPixels = 0;
  uint64_t writesSeen = 0;
  FrameHost host;
  host.OnDelay = [&] {
    if (!view.Graphics()) return;
    const uint64_t writes = view.MemoryWrites();
    const bool written = writes != writesSeen;
    writesSeen = writes;
    if (written) view.CopyShownPixels(pixels.data());
    newPixels += written;
    view.CopyDac(dac.data());
    PackPalette(dac.data(), colours);
    ++frames;
    for (Setup& s : setups) {
      std::string image, out;
      const Clock::time_point t0 = Clock::now();
      s.Picture->Draw(pixels.data(), written, colours, *s.Screen, false, image);
      const Clock::time_point t1 = Clock::now();
      s.Screen->Present(TerminalCursor{}, out);
      const Clock::time_point t2 = Clock::now();
      s.DrawNs += double((t1 - t0).count());
      s.PresentNs += double((t2 - t1).count());
      s.Bytes += double(out.size());
      const double error = FrameError(pixels.data(), dac.data(), *s.Screen, s.Screen->Shown(), s.Picture->Area());
      s.ErrorSum += error;
      s.WorstError = std::max(s.WorstError, error);
      if (!s.Baseline) continue;
      CellScreen& baselineScreen = s.Baseline->Draw(pixels.data(), colours);
      const double baseline =
          FrameError(pixels.data(), dac.data(), baselineScreen, baselineScreen.Next(), s.Picture->Area());
      s.BaselineErrorSum += baseline;
      s.BaselineWorst = std::max(s.BaselineWorst, baseline);
    }
  };
  DriveC drive(std::nullopt);
  Machine machine(host, *video, drive, "");
  try {
    RunProgram(machine, *video);
  } catch (const ProgramEnd&) {
  }

  std::printf("%s, %d frames in graphics mode, %d of them with new pixels\n\n", name.c_str(), frames, newPixels);
  std::printf("| terminal | colours | mean error | worst frame | chafa alone: mean error, worst frame | against chafa alone "
              "| cells worked out, per frame | sent, per frame | bytes a frame |\n");
  std::printf("|---|---|---:|---:|---:|---:|---:|---:|---:|\n");
  for (const Setup& s : setups) {
    const double error = s.ErrorSum / frames, baseline = s.BaselineErrorSum / frames;
    char against[64] = "-", chafa[64] = "-";
    if (s.Baseline) {
      std::snprintf(chafa, sizeof chafa, "%.3f, %.3f", baseline, s.BaselineWorst);
      std::snprintf(against, sizeof against, "%+.2f%%", 100 * (error - baseline) / baseline);
    }
    std::printf("| %dx%d | %s | %.3f | %.3f | %s | %s | %.0f us | %.0f us | %.0f |\n", s.Columns, s.Rows,
                s.Depth == ColourDepth::Direct ? (s.Frugal ? "24-bit" : "24-bit exact") : "256", error, s.WorstError, chafa, against,
                s.DrawNs / frames / 1e3, s.PresentNs / frames / 1e3, s.Bytes / frames);
  }

  return 0;
}
