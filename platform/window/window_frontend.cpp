#include "platform/frontend/front_end.h"

int RunWindowFrontEnd(const FrontEndArgs&) { return kNoWindow; }
