#include "finale/credits_assembly.h"

#include "draw/draw.h"

namespace wxowl {

namespace {

constexpr uint8_t kBlank = 32;
constexpr uint8_t kPlain = 7;

// Red for an even character code, light red for an odd one.
uint8_t LetterColour(uint8_t character) { return uint8_t((character % 2) * 8 + 4); }

bool AtTarget(const LetterPosition& p, const CreditRecord& r) { return p.Column == r.Column && p.Row == r.Row; }

}  // namespace

void RunCreditsAssembly(Program& program) {
  MachineServices& m = program.Services;
  VideoHardware& v = program.Video;
  ProgramState& s = program.State;

  v.SetVideoMode(VideoHardware::TextMode);
  SetCursorVisible(v, false);
  m.DelayMs(500);

  // Every letter starts on the bottom row or in column 0 or 80; the random values are taken
  // in this order: edge, then column, then (for a side edge) row.
  for (s.I = 1; s.I <= kCreditLetters; ++s.I) {
    LetterPosition& p = s.LetterPositions[s.I - 1];
    if (m.RandomBelow(2) != 0) {
      p.Column = uint8_t(m.RandomBelow(2) * 80);
      p.Row = uint8_t(m.RandomBelow(25) + 1);
    } else {
      p.Column = uint8_t(m.RandomBelow(80) + 1);
      p.Row = 25;
    }
  }

  // J counts the letters on their targets. A letter found home is taken off the count and
  // put back when it is drawn again, so after every sweep J is exactly the letters home.
  s.J = 0;
  do {
    for (s.I = 1; s.I <= kCreditLetters; ++s.I) {
      const CreditRecord& r = CreditsTable[s.I - 1];
      LetterPosition& p = s.LetterPositions[s.I - 1];
      const uint8_t colour = LetterColour(r.Character);
      m.SpeakerOn(uint16_t(m.RandomBelow(5000) + 1000));
      if (AtTarget(p, r)) {
        --s.J;
      } else {
        PutCell(v, kBlank, p.Column, p.Row, kPlain);
        // Each value is drawn whether or not its test allows the move.
        if (m.RandomBelow(4) == 0 && p.Column < r.Column) ++p.Column;
        if (m.RandomBelow(4) == 0 && p.Column > r.Column) --p.Column;
        if (m.RandomBelow(8) == 0 && p.Row < r.Row) ++p.Row;
        if (m.RandomBelow(8) == 0 && p.Row > r.Row) --p.Row;
        PutCell(v, r.Character, p.Column, p.Row, colour);
      }
      if (AtTarget(p, r)) {
        PutCell(v, r.Character, p.Column, p.Row, colour);
        ++s.J;
      }
    }
    m.DelayMs(uint16_t(30 - s.J * 25 / 285));
    m.SpeakerOff();
  } while (s.J != kCreditLetters);
}

}  // namespace wxowl
