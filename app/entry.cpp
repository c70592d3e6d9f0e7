#include "app/program.h"
#include "defrag/defragmenter.h"
#include "finale/credits_assembly.h"
#include "finale/farewell.h"
#include "show/closing_scenes.h"
#include "show/opening_scenes.h"

namespace wxowl {

void RunProgram(MachineServices& machine, VideoHardware& video) {
  // A fresh block of globals for every run.
  Program program{machine, video, ProgramState{}};
  program.State.GlowPalette = InitialGlowPalette;
  program.State.StaticPalette = InitialStaticPalette;

  // The switch is exactly "/?": no trimming, no folding, no prefix.
  if (machine.FirstArgument() == "/?") RunDefragmenter(program);

  RunOpeningScenes(program);
  RunClosingScenes(program);
  RunCreditsAssembly(program);
  RunFarewell(program);
  machine.ExitProgram(0);
}

}  // namespace wxowl
