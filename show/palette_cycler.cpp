#include "show/palette_cycler.h"

namespace wxowl {

void RotatePalette(ProgramState& state, WorkingPalette& table) {
  // On the 1-based byte view: save entry 300, move bytes 900 down to 52 up by three, and put
  // the saved entry into entry 17.
  auto byte = [&table](int p) -> uint8_t& { return table.Bytes[p - 1]; };
  for (int b = 0; b < 3; ++b) state.RotationScratch[b] = byte(898 + b);
  for (int p = 900; p >= 52; --p) byte(p) = byte(p - 3);
  for (int b = 0; b < 3; ++b) byte(49 + b) = state.RotationScratch[b];
}

void ApplyTwinkle(ProgramState& state, WorkingPalette& table) {
  const int p = state.TwinklePhase;
  // Phase 0 comes only once, before the first twinkle of the run, and leaves the entries.
  if (p >= 1 && p <= 4)
    for (int m = 1; m <= 4; ++m) table.Set(12 + m, GreyCycle[(m + p - 1) % 4]);
  state.TwinklePhase = uint8_t(p + 1 == 5 ? 1 : p + 1);
}

void CycleFrame(Program& program, WorkingPalette& table) {
  RotatePalette(program.State, table);
  ApplyTwinkle(program.State, table);
  UploadPalette(program.Video, table, 1, 256);
  program.Services.DelayMs(25);
}

}  // namespace wxowl
