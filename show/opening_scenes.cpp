#include "show/opening_scenes.h"

#include "draw/draw.h"
#include "show/palette_cycler.h"

namespace wxowl {

void FillNoiseBand(Program& program) {
  ProgramState& s = program.State;
  for (s.I = kNoiseBandFirst; s.I <= kNoiseBandLast; ++s.I)
    program.Video.SetFrame(uint16_t(s.I), uint8_t(program.Services.RandomBelow(4) + 12));
}

void RunOpeningScenes(Program& program) {
  MachineServices& m = program.Services;
  VideoHardware& v = program.Video;
  ProgramState& s = program.State;

  v.SetVideoMode(VideoHardware::GraphicsMode);
  m.SeedRandom();
  for (s.I = 1; s.I <= 256; ++s.I) v.SetDacEntry(uint8_t(s.I - 1), {0, 0, 0});

  for (s.I = 1; s.I <= kShowPictureBytes; ++s.I) v.SetFrame(uint16_t(s.I), ShowPicture[s.I - 1]);
  // Every black pixel, and the whole band below the picture, becomes static.
  for (s.I = 1; s.I <= 64000; ++s.I)
    if (v.Frame(uint16_t(s.I)) == 0) v.SetFrame(uint16_t(s.I), uint8_t(m.RandomBelow(4) + 12));

  DrawString(v, "Owl's Hollow. Sysop - Owl [MiST]", 33, 172, 0);
  DrawString(v, "Owl's Hollow. Sysop - Owl [MiST]", 30, 170, 8);

  // The glow band's starting place, never shown.
  for (s.I = 1; s.I <= 200; ++s.I) RotatePalette(s, s.GlowPalette);

  for (s.I = 1; s.I <= 300; ++s.I) CycleFrame(program, s.StaticPalette);

  FillNoiseBand(program);
  DrawString(v, "art ^ nets ^ mist ^ cool people", 33, 182, 0);
  DrawString(v, "art ^ nets ^ mist ^ cool people", 30, 180, 8);

  // Keys pressed during the static do not end the glow.
  while (m.KeyAvailable()) m.ReadKeyCode();
  do {
    CycleFrame(program, s.GlowPalette);
  } while (!m.KeyAvailable());
}

}  // namespace wxowl
