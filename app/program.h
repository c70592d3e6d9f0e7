// The program's whole state: the services it runs on and one block of globals, zero at start
// but for the working colour tables, which start from their built-in contents.
#pragma once

#include <cstdint>

#include "interface/machine_services.h"
#include "interface/video_hardware.h"
#include "show/assets.h"

namespace wxowl {

struct LetterPosition {
  uint8_t Column, Row;
};

struct ProgramState {
  // The two loop counters the scenes share.
  int32_t I, J;
  uint8_t TwinklePhase;
  // Holds the entry that wraps around during a rotation.
  uint8_t RotationScratch[3];
  LetterPosition LetterPositions[kCreditLetters];
  TextFile ScratchFile;
  WorkingPalette GlowPalette;
  WorkingPalette StaticPalette;
};

struct Program {
  MachineServices& Services;
  VideoHardware& Video;
  ProgramState State;
};

// Runs the program from its start to its exit; it ends through ExitProgram, never by returning.
void RunProgram(MachineServices& machine, VideoHardware& video);

}  // namespace wxowl
