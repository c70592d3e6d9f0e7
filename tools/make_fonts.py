#!/usr/bin/python3
"""Makes the adapter's two glyph sets from Debian's console fonts (package console-data).

Writes assets/rom-font-8x8.bin (codes 0..127, 8 bytes a glyph) and assets/vga-font-8x16.bin
(all 256 codes of code page 437, 16 bytes a glyph); in both, byte r of a glyph is pixel row r
and bit 7 the leftmost pixel.
Run from anywhere: python3 tools/make_fonts.py
"""

import argparse
import gzip
import struct
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
CONSOLE_FONTS = Path("/usr/share/consolefonts")
# The IBM PC's own 8x8 design; the file has no Unicode table, and its codes 0..127 are in
# the PC's order (code page 866, for which it was made, shares them with code page 437).
ROM_FONT = "alt-8x8.psf.gz"
# The VGA's 8x16 design, found through its Unicode table.
TEXT_FONT = "default8x16.psf.gz"

# Code page 437 as the PC shows it: the control codes and 127 have pictures too.
_CONTROL_PICTURES = "\u0000☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
CP437 = ([ord(c) for c in _CONTROL_PICTURES] + list(range(0x20, 0x7F)) + [0x2302] +
         [ord(bytes([b]).decode("cp437")) for b in range(0x80, 0x100)])


def read_psf(path):
    """Returns (height, glyphs, unicode) of a PSF version 1 file (8 pixels wide); unicode maps a
    code point to the first glyph that shows it, and is empty when the file has no table."""
    data = gzip.open(path).read() if path.suffix == ".gz" else path.read_bytes()
    if data[:2] != b"\x36\x04":
        raise ValueError(f"{path} is not a PSF version 1 font")
    mode, height = data[2], data[3]
    count, header, size = (512 if mode & 1 else 256), 4, height
    table = data[header + count * size:] if mode & 6 else b""
    # Each glyph's entry is 16-bit code points up to 0xFFFF; sequences after 0xFFFE are
    # combinations.
    points = struct.unpack(f"<{len(table) // 2}H", table[:len(table) // 2 * 2])
    per_glyph, current, in_sequence = [], [], False
    for v in points:
        if v == 0xFFFF:
            per_glyph.append(current)
            current, in_sequence = [], False
        elif v == 0xFFFE:
            in_sequence = True
        elif not in_sequence:
            current.append(v)
    glyphs = [data[header + k * size:header + (k + 1) * size] for k in range(count)]
    unicode = {}
    for k, shown in enumerate(per_glyph[:count]):
        for p in shown:
            unicode.setdefault(p, k)
    return height, glyphs, unicode


def cp437_glyphs(path, codes, height):
    """Glyphs for codes 0..codes-1 of code page 437, through the font's Unicode table if it has
    one, else as the file orders them."""
    h, glyphs, unicode = read_psf(path)
    if h != height:
        raise ValueError(f"{path} is 8x{h}, not 8x{height}")
    out = bytearray()
    for code in range(codes):
        if not unicode:
            glyph = glyphs[code]
        elif code == 0:
            glyph = bytes(height)  # code 0 is blank on the PC
        else:
            glyph = glyphs[unicode[CP437[code]]]
        out += glyph
    return bytes(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--fonts", default=str(CONSOLE_FONTS))
    parser.add_argument("--out", default=str(ROOT / "assets"))
    args = parser.parse_args()
    fonts, out = Path(args.fonts), Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    (out / "rom-font-8x8.bin").write_bytes(cp437_glyphs(fonts / ROM_FONT, 128, 8))
    (out / "vga-font-8x16.bin").write_bytes(cp437_glyphs(fonts / TEXT_FONT, 256, 16))


if __name__ == "__main__":
    main()
