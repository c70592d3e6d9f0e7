#include "hosts/terminal/text_cells.h"

#include <algorithm>

#include "display/colour.h"
#include "display/cp437.h"
#include "display/text_renderer.h"
#include "vga/vga_adapter.h"

namespace wxowl {

namespace {

char32_t Glyph(uint8_t code) {
  // Code 0 is a blank cell, not a character a terminal can show.
  return code == 0 ? U' ' : Cp437ToUnicode(code);
}

}  // namespace

TerminalCell TextCell(uint8_t code, uint8_t attribute, const uint32_t* textColours, bool blinkOn, ColourDepth depth) {
  const auto [fg, bg] = AttributeColours(attribute, textColours, blinkOn);
  if (depth == ColourDepth::Monochrome && fg != bg) {
    // In two tones a character stays legible: light on dark, or reversed where its background
    // is the lighter of its two colours.
    const bool reversed = Luminance(bg) > Luminance(fg);
    return Normalised({Glyph(code), uint32_t(!reversed), uint32_t(reversed)});
  }
  return Normalised({Glyph(code), CellColour(depth, fg), CellColour(depth, bg)});
}

void DrawTextPage(const uint8_t* page, const uint32_t* textColours, bool blinkOn, CellScreen& screen) {
  std::vector<TerminalCell>& cells = screen.Next();
  const int rows = std::min(screen.Rows(), int(VideoHardware::TextRows));
  const int columns = std::min(screen.Columns(), int(VideoHardware::TextColumns));
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < columns; ++column) {
      const int at = (row * VideoHardware::TextColumns + column) * 2;
      cells[size_t(row) * size_t(screen.Columns()) + size_t(column)] =
          TextCell(page[at], page[at + 1], textColours, blinkOn, screen.Depth());
    }
}

TerminalCursor TextCursor(const VgaView& video, int columns, int rows) {
  TerminalCursor cursor;
  int first = 0, last = 0;
  const CursorState shape = video.Cursor();
  const int column = shape.Column - 1, row = shape.Row - 1;
  cursor.Visible = CursorDotRows(shape.Start, shape.End, first, last) && column >= 0 &&
                   column < columns && row >= 0 && row < rows;
  cursor.Column = column;
  cursor.Row = row;
  cursor.Block = last - first + 1 >= 8;
  return cursor;
}

std::string FinalPage(const uint8_t* page, const uint32_t* textColours, ColourDepth depth, int columns, int rows,
                      int cursorColumn, int cursorRow) {
  std::string out = "\x1b[0m";
  const int shownRows = std::min(rows, int(VideoHardware::TextRows));
  const int shownColumns = std::min(columns, int(VideoHardware::TextColumns));
  const uint32_t black = CellColour(depth, 0);
  // The text mode's own grey on black is written as the terminal's own colours, so the page
  // reads on a light background too (xterm's is white).
  const uint32_t grey = CellColour(depth, PackedColour(StandardTextColour(7)));
  for (int row = 0; row < shownRows; ++row) {
    std::vector<TerminalCell> cells;
    for (int column = 0; column < shownColumns; ++column) {
      const int at = (row * VideoHardware::TextColumns + column) * 2;
      cells.push_back(TextCell(page[at], page[at + 1], textColours, true, depth));
    }
    while (!cells.empty() && (cells.back().Char == U' ' || cells.back().Char == U'\u00A0') &&
           cells.back().Bg == black)
      cells.pop_back();
    out += "\x1b[" + std::to_string(row + 1) + "H";
    uint32_t fg = 0, bg = 0;
    bool pen = false;
    for (const TerminalCell& cell : cells) {
      const bool wantDefaultBg = cell.Bg == black;
      // In two tones the pen is whether the video is reversed, where the background is light.
      const bool twoTones = depth == ColourDepth::Monochrome;
      const uint32_t cellFg = twoTones ? ReversedInTwoTones(cell) : cell.Fg, cellBg = twoTones ? cellFg : cell.Bg;
      if (!pen || cellFg != fg || cellBg != bg) {
        out += "\x1b[";
        if (twoTones) {
          out += cellFg ? "7" : "0";
        } else {
          if (wantDefaultBg && cell.Fg == grey)
            out += "39";
          else
            AppendColourParameters(out, depth, false, cell.Fg);
          out += ';';
          if (wantDefaultBg)
            out += "49";
          else
            AppendColourParameters(out, depth, true, cell.Bg);
        }
        out += 'm';
        fg = cellFg;
        bg = cellBg;
        pen = true;
      }
      AppendUtf8(out, cell.Char);
    }
    if (pen) out += "\x1b[0m";
  }
  const int row = std::clamp(cursorRow, 1, std::max(1, rows));
  const int column = std::clamp(cursorColumn, 1, std::max(1, columns));
  out += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
  return out;
}

}  // namespace wxowl
