#pragma once

#include "app/program.h"

namespace wxowl {

void RunFarewell(Program& program);

}  // namespace wxowl
