#pragma once

#include "app/program.h"

namespace wxowl {

void RunOpeningScenes(Program& program);
// Fills the rows below the picture with fresh static, clearing any caption there.
void FillNoiseBand(Program& program);

}  // namespace wxowl
