#include "finale/farewell.h"

#include "draw/draw.h"

namespace wxowl {

void RunFarewell(Program& program) {
  MachineServices& m = program.Services;
  VideoHardware& v = program.Video;
  ProgramState& s = program.State;

  // The red letters rise to the light red, then both brighten to a pale pink and fade to grey.
  for (s.J = 0; s.J <= 20; ++s.J) {
    v.SetDacEntry(4, {43, uint8_t(s.J), uint8_t(s.J)});
    m.DelayMs(10);
  }
  for (s.J = 43; s.J <= 63; ++s.J) {
    v.SetDacEntry(4, {uint8_t(s.J), 20, 20});
    m.DelayMs(10);
  }
  for (s.J = 20; s.J <= 43; ++s.J) {
    v.SetDacEntry(4, {63, uint8_t(s.J), uint8_t(s.J)});
    v.SetDacEntry(60, {63, uint8_t(s.J), uint8_t(s.J)});
    m.DelayMs(10);
  }
  for (s.J = 63; s.J >= 43; --s.J) {
    v.SetDacEntry(4, {uint8_t(s.J), 43, 43});
    v.SetDacEntry(60, {uint8_t(s.J), 43, 43});
    m.DelayMs(10);
  }

  for (s.I = 0; s.I <= 1999; ++s.I) v.SetText(uint16_t(2 * s.I + 1), 7);
  v.SetDacEntry(4, {43, 0, 0});
  v.SetDacEntry(60, {63, 20, 20});

  m.MoveCursor(1, 7);
  SetCursorVisible(v, true);
  m.EndLine();
  m.EndLine();
  m.PutText("Hey Lamplight, this ending was much more krad than LL-KRAMP's :)");
  m.EndLine();
  m.PutText("No other greets this time... I greeted enough people in wx-qrn.exe to");
  m.EndLine();
  m.PutText("last until 1998 :)");
  m.EndLine();
  m.EndLine();
  m.PutText("Type WX-OWL /? to check out an elite utility i wrote.");
  m.EndLine();
}

}  // namespace wxowl
