// Code page 437, the PC's character set, as Unicode.
#pragma once

#include <cstdint>
#include <string>

namespace wxowl {

char32_t Cp437ToUnicode(uint8_t code);
// UTF-8 of a character: at most 4 bytes (the block sextants lie above the Basic Multilingual
// Plane); PutUtf8 returns the end of what it wrote.
char* PutUtf8(char* out, char32_t c);
// How many bytes PutUtf8 writes for `c`.
constexpr int Utf8Bytes(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }
void AppendUtf8(std::string& out, char32_t c);

}  // namespace wxowl
