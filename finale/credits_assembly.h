#pragma once

#include "app/program.h"

void RunCreditsAssembly(Program& program);
