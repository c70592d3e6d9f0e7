#pragma once

#include "app/program.h"

void RunFarewell(Program& program);
