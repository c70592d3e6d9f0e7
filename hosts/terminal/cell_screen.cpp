#include "hosts/terminal/cell_screen.h"

#include "display/cp437.h"

namespace wxowl {

namespace {

// Never shown by a terminal, so a forgotten cell differs from every cell of a frame.
constexpr TerminalCell kUnknownCell{0xFFFFFFFF, 0, 0};

}  // namespace

TerminalCell Normalised(TerminalCell cell) {
  if (cell.Fg == cell.Bg || cell.Char == U' ') return {U' ', cell.Bg, cell.Bg};
  if (cell.Char == U'\u2588') return {cell.Char, cell.Fg, cell.Fg};
  return cell;
}

void CellScreen::Resize(int columns, int rows) {
  columns_ = columns;
  rows_ = rows;
  next_.assign(size_t(columns) * size_t(rows), TerminalCell{});
  Forget();
}

void CellScreen::Forget() {
  shown_.assign(size_t(columns_) * size_t(rows_), kUnknownCell);
  cursorKnown_ = false;
  shownShape_ = -1;
  atColumn_ = atRow_ = -1;
  fgKnown_ = bgKnown_ = false;
}

void CellScreen::LoseCursor() { atColumn_ = atRow_ = -1; }

void CellScreen::MoveTo(int column, int row, std::string& out) {
  if (row == atRow_ && column == atColumn_) return;
  if (row == atRow_ && column > atColumn_ && atColumn_ >= 0) {
    out += "\x1b[";
    if (column - atColumn_ > 1) out += std::to_string(column - atColumn_);
    out += 'C';
  } else {
    out += "\x1b[";
    out += std::to_string(row + 1);
    out += ';';
    out += std::to_string(column + 1);
    out += 'H';
  }
  atColumn_ = column;
  atRow_ = row;
}

void CellScreen::SetPen(const TerminalCell& cell, std::string& out) {
  // A space shows only the background, a full block only the foreground.
  const bool fg = cell.Char != U' ' && (!fgKnown_ || cell.Fg != penFg_);
  const bool bg = cell.Char != U'\u2588' && (!bgKnown_ || cell.Bg != penBg_);
  if (!fg && !bg) return;
  out += "\x1b[";
  if (fg) AppendColourParameters(out, depth_, false, cell.Fg);
  if (fg && bg) out += ';';
  if (bg) AppendColourParameters(out, depth_, true, cell.Bg);
  out += 'm';
  if (fg) penFg_ = cell.Fg;
  if (bg) penBg_ = cell.Bg;
  fgKnown_ = fgKnown_ || fg;
  bgKnown_ = bgKnown_ || bg;
}

int CellScreen::Present(const TerminalCursor& cursor, std::string& out) {
  std::string cells;
  int sent = 0;
  for (int row = 0; row < rows_; ++row)
    for (int column = 0; column < columns_; ++column) {
      const size_t i = size_t(row) * size_t(columns_) + size_t(column);
      const TerminalCell& cell = next_[i];
      if (cell == shown_[i]) continue;
      shown_[i] = cell;
      if (cell == kPictureCell) continue;
      MoveTo(column, row, cells);
      SetPen(cell, cells);
      AppendUtf8(cells, cell.Char);
      ++sent;
      // Without auto-wrap the cursor stays in the last column; say nothing about it there.
      atColumn_ = column + 1 < columns_ ? column + 1 : -1;
    }
  const bool cursorChanged = !cursorKnown_ || !(cursor == shownCursor_);
  if (cells.empty() && !cursorChanged) return 0;

  const bool hideWhileDrawing = !cells.empty() && cursorKnown_ && shownCursor_.Visible;
  if (hideWhileDrawing || (!cursor.Visible && (!cursorKnown_ || shownCursor_.Visible))) out += "\x1b[?25l";
  out += cells;
  if (cursor.Visible) {
    // Blinking, as the adapter's cursor blinks.
    const int shape = cursor.Block ? 1 : 3;
    if (shape != shownShape_) out += "\x1b[" + std::to_string(shape) + " q";
    shownShape_ = shape;
    MoveTo(cursor.Column, cursor.Row, out);
    if (hideWhileDrawing || !cursorKnown_ || !shownCursor_.Visible) out += "\x1b[?25h";
  }
  shownCursor_ = cursor;
  cursorKnown_ = true;
  return sent;
}

}  // namespace wxowl
