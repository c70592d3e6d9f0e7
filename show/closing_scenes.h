#pragma once

#include "app/program.h"

namespace wxowl {

void RunClosingScenes(Program& program);

}  // namespace wxowl
