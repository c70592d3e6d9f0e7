#pragma once

#include "app/program.h"

namespace wxowl {

void RunCreditsAssembly(Program& program);

}  // namespace wxowl
