#pragma once

#include "app/program.h"

void RunClosingScenes(Program& program);
