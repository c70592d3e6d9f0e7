#include "show/closing_scenes.h"

#include "draw/draw.h"
#include "show/opening_scenes.h"
#include "show/palette_cycler.h"

namespace wxowl {

namespace {

constexpr uint8_t kCaption = 255;

void SetPixel(VideoHardware& v, int x, int y, uint8_t colour) { v.SetFrame(uint16_t(y * 320 + x), colour); }

// The lettering pixels outside the blocks that slide: in the fixed edge columns they turn
// black, where they spill into the face they take face levels, so the slides leave nothing
// behind and repeat nothing.
void PatchLeftEdge(Program& program) {
  ProgramState& s = program.State;
  for (s.I = 54; s.I <= 67; ++s.I) SetPixel(program.Video, 65, s.I, 0);
  for (s.I = 55; s.I <= 61; ++s.I) SetPixel(program.Video, 66, s.I, 120);
}

void PatchRightEdge(VideoHardware& v) {
  struct Pixel {
    int X, Y;
    uint8_t Colour;
  };
  static constexpr Pixel kPatch[] = {
      {258, 42, 0},   {258, 83, 0},   {258, 84, 0},   {258, 85, 0},   {258, 86, 0},
      {256, 82, 127}, {257, 82, 130}, {254, 83, 140}, {255, 83, 140}, {256, 83, 140},
      {257, 83, 140}, {253, 84, 145}, {255, 84, 145}, {254, 84, 150}, {256, 84, 150},
      {257, 84, 150}, {257, 86, 150}, {255, 85, 160}, {256, 85, 160}, {257, 85, 160},
  };
  for (const Pixel& p : kPatch) SetPixel(v, p.X, p.Y, p.Colour);
}

void ClearBand(Program& program) {
  ProgramState& s = program.State;
  for (s.I = kNoiseBandFirst; s.I <= kNoiseBandLast; ++s.I) program.Video.SetFrame(uint16_t(s.I), 0);
}

}  // namespace

void RunClosingScenes(Program& program) {
  MachineServices& m = program.Services;
  VideoHardware& v = program.Video;
  ProgramState& s = program.State;

  FillNoiseBand(program);

  // Seven uploads, flash table first and last, 25 ms between them.
  for (s.I = 1; s.I <= 7; ++s.I) {
    if (s.I % 2 == 1)
      UploadPalette(v, FlashPalette, 1, 17);
    else
      UploadPalette(v, s.StaticPalette, 1, 17);
    if (s.I < 7) m.DelayMs(25);
  }

  v.SetDacEntry(0, {0, 0, 0});
  v.SetDacEntry(kCaption, {63, 10, 5});
  DrawString(v, "If it's run by Owl, it has to rule.", 24, 175, kCaption);

  for (s.J = 1; s.J <= 255; ++s.J) {
    RotatePalette(s, s.GlowPalette);
    const int32_t fade = s.J * 5 / 255;
    s.GlowPalette.Set(17, {uint8_t(63 - s.J * 63 / 255), uint8_t(5 - fade), uint8_t(5 - fade)});
    UploadPalette(v, s.GlowPalette, 17, 255);
    m.DelayMs(25);
  }

  ClearBand(program);
  DrawString(v, "Call.", 138, 175, kCaption);

  PatchLeftEdge(program);
  for (s.I = 1; s.I <= 65; ++s.I)
    for (s.J = 1; s.J <= 180; ++s.J) v.MovePixels(uint16_t(s.J * 320 + 1), uint16_t(s.J * 320), 65);

  PatchRightEdge(v);
  for (s.I = 1; s.I <= 61; ++s.I)
    for (s.J = 1; s.J <= 180; ++s.J) v.MovePixels(uint16_t(s.J * 320 + 258), uint16_t(s.J * 320 + 259), 61);

  for (s.J = 35; s.J <= 256; ++s.J) {
    v.SetDacEntry(kCaption, {uint8_t(63 - s.J * 63 / 255), uint8_t(10 - s.J * 10 / 255), uint8_t(5 - s.J * 5 / 255)});
    v.SetDacEntry(uint8_t(s.J - 1), {0, 0, 0});
    m.DelayMs(15);
  }

  m.DelayMs(100);
  // The key that ended the glow is still waiting; it is taken here.
  m.ReadKeyCode();
}

}  // namespace wxowl
