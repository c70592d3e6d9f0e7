// Console text written into the text page at the BIOS cursor: wrapping after column 80 and
// scrolling below row 25, the new row blank in the console attribute.
#pragma once

#include <cstdint>

#include "platform/video_hardware.h"

void ConsolePutChar(VideoHardware& video, uint8_t character, uint8_t attribute);
void ConsoleNewLine(VideoHardware& video, uint8_t attribute);
void ConsoleClear(VideoHardware& video, uint8_t attribute);
