# Turns a binary file into a C++ source that defines `const uint8_t wxowl::SYMBOL[SIZE]`.
# Run as: cmake -DINPUT=... -DOUTPUT=... -DSYMBOL=... -P embed.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){24})" "\\1\n" bytes "${bytes}")
get_filename_component(name "${INPUT}" NAME)
file(WRITE "${OUTPUT}"
  "// Generated from ${name}; do not edit.\n#include <cstdint>\nnamespace wxowl {\nextern const uint8_t ${SYMBOL}[${size}];\nconst uint8_t ${SYMBOL}[${size}] = {\n${bytes}\n};\n}  // namespace wxowl\n")
