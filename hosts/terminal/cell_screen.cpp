#include "hosts/terminal/cell_screen.h"

#include <string_view>

#include "display/cp437.h"
#include "hosts/terminal/block_symbols.h"

namespace wxowl {

namespace {

// Never shown by a terminal, so a forgotten cell differs from every cell of a frame.
constexpr TerminalCell kUnknownCell{0xFFFFFFFF, 0, 0};
// The most bytes a cell takes: CSI, two colours of at most 19 bytes with ';' between, 'm',
// and a character of at most 4.
constexpr size_t kMostCellBytes = 2 + 19 + 1 + 19 + 1 + 4;

// The frugal screen's bounds, as squared distances in 8-bit RGB: a colour that moves by less
// than kUnseen (about 12 of 255 in each channel at once) between frames is left as it was
// shown, and one sent while it moves takes the nearest of the fixed 256 colours where that
// lies within kNearIndexed (the grey ramp's steps of 10 hold every grey within 9). Both as
// far as they go while the whole show's picture stays within 2% of its exact error.
constexpr int kUnseen = 20 * 20, kNearIndexed = 17 * 17;

int SquaredDistance(uint32_t a, uint32_t b) {
  const int dr = int(a >> 16 & 255) - int(b >> 16 & 255), dg = int(a >> 8 & 255) - int(b >> 8 & 255),
            db = int(a & 255) - int(b & 255);
  return dr * dr + dg * dg + db * db;
}

// The nearest of the fixed 256 colours in the frugal screen's form, where it is near enough.
uint32_t NearIndexed(uint32_t rgb) {
  const uint8_t index = Nearest256(rgb);
  const uint32_t near = Colour256(index);
  return SquaredDistance(rgb, near) <= kNearIndexed ? uint32_t(index) << 24 | near : rgb;
}

// A cell's look: its colours without the frugal screen's index.
TerminalCell Look(TerminalCell cell) {
  if (cell.Char == kUnknownCell.Char) return cell;
  return {cell.Char, cell.Fg & 0xFFFFFF, cell.Bg & 0xFFFFFF};
}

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
  last_.assign(frugal_ ? shown_.size() : 0, kUnknownCell);
  still_.assign(last_.size(), 0);
  owes_ = false;
  cursorKnown_ = false;
  shownShape_ = -1;
  atColumn_ = atRow_ = -1;
  fgKnown_ = bgKnown_ = false;
}

void CellScreen::SetFrugal(bool frugal) {
  frugal_ = frugal && depth_ == ColourDepth::Direct;
  Forget();
}

void CellScreen::LoseCursor() { atColumn_ = atRow_ = -1; }

CellScreen::Stroke CellScreen::CheapestInTwoTones(const TerminalCell& cell) const {
  if (bgKnown_ && (penBg_ != 0) == ReversedInTwoTones(cell)) return {cell.Char, false, false};
  // The complement shows the same in the other pen.
  if (const char32_t other = Complement(cell.Char); other && bgKnown_) return {other, false, false};
  return {cell.Char, false, true};
}

CellScreen::Stroke CellScreen::Cheapest(const TerminalCell& cell) const {
  if (depth_ == ColourDepth::Monochrome) return CheapestInTwoTones(cell);
  // A space shows only the background, a full block only the foreground.
  auto setFg = [this](char32_t c, uint32_t fg) { return c != U' ' && (!fgKnown_ || fg != penFg_); };
  auto setBg = [this](char32_t c, uint32_t bg) { return c != U'\u2588' && (!bgKnown_ || bg != penBg_); };
  const Stroke plain{cell.Char, setFg(cell.Char, cell.Fg), setBg(cell.Char, cell.Bg)};
  const char32_t other = Complement(cell.Char);
  if (!other || (!plain.SetFg && !plain.SetBg)) return plain;
  const Stroke swapped{other, setFg(other, cell.Bg), setBg(other, cell.Fg)};
  // Both colours new either way: the same colours to set, the same bytes.
  if (plain.SetFg && plain.SetBg && swapped.SetFg && swapped.SetBg) return plain;
  // Each colour's parameters are reckoned once, for both ways of writing the cell: as long as
  // a foreground as a background, but for the bright ones of 16 colours.
  const int fgBytes = ColourParameterBytes(depth_, false, cell.Fg), bgBytes = ColourParameterBytes(depth_, true, cell.Bg);
  const bool sameLength = depth_ != ColourDepth::Indexed16;
  const int fgAsBg = sameLength ? fgBytes : ColourParameterBytes(depth_, true, cell.Fg),
            bgAsFg = sameLength ? bgBytes : ColourParameterBytes(depth_, false, cell.Bg);
  auto bytes = [](const Stroke& s, int fgLength, int bgLength) {
    return Utf8Bytes(s.Char) + (s.SetFg || s.SetBg ? 3 + (s.SetFg && s.SetBg) : 0) + (s.SetFg ? fgLength : 0) +
           (s.SetBg ? bgLength : 0);
  };
  return bytes(swapped, bgAsFg, fgAsBg) < bytes(plain, fgBytes, bgBytes) ? swapped : plain;
}

void CellScreen::Write(const TerminalCell& cell, std::string& out) {
  const Stroke s = Cheapest(cell);
  const bool swapped = s.Char != cell.Char;
  const uint32_t fg = swapped ? cell.Bg : cell.Fg, bg = swapped ? cell.Fg : cell.Bg;
  // Straight into `out`, grown by the most a cell can take and cut back to what it took.
  const size_t start = out.size();
  out.resize(start + kMostCellBytes);
  char* const bytes = out.data() + start;
  char* at = bytes;
  if (depth_ == ColourDepth::Monochrome) {
    if (s.SetBg) {
      const bool reversed = ReversedInTwoTones({s.Char, fg, bg});
      for (const char c : std::string_view(reversed ? "\x1b[7m" : "\x1b[0m")) *at++ = c;
      penBg_ = reversed, bgKnown_ = true;
    }
  } else if (s.SetFg || s.SetBg) {
    *at++ = '\x1b';
    *at++ = '[';
    if (s.SetFg) at = PutColourParameters(at, depth_, false, fg);
    if (s.SetFg && s.SetBg) *at++ = ';';
    if (s.SetBg) at = PutColourParameters(at, depth_, true, bg);
    *at++ = 'm';
    if (s.SetFg) penFg_ = fg, fgKnown_ = true;
    if (s.SetBg) penBg_ = bg, bgKnown_ = true;
  }
  at = PutUtf8(at, s.Char);
  out.resize(start + size_t(at - bytes));
}

void CellScreen::MoveTo(int column, int row, std::string& out) {
  if (row == atRow_ && column == atColumn_) return;
  // Absolute: CSI row ; column H, the column left out when it is the first.
  const int absolute = 3 + DecimalDigits(uint32_t(row + 1)) + (column > 0 ? 1 + DecimalDigits(uint32_t(column + 1)) : 0);
  auto forward = [](int n) { return n <= 0 ? 0 : n == 1 ? 3 : 3 + DecimalDigits(uint32_t(n)); };
  if (atRow_ >= 0 && row > atRow_ && 1 + (row - atRow_) + forward(column) < absolute) {
    // Down by line feeds from the start of the line.
    out += '\r';
    out.append(size_t(row - atRow_), '\n');
    atColumn_ = 0;
    atRow_ = row;
  }
  if (row == atRow_ && atColumn_ >= 0 && column > atColumn_ && forward(column - atColumn_) < absolute) {
    MoveAlong(row, column, out);
    return;
  }
  if (row != atRow_ || column != atColumn_) {
    out += "\x1b[";
    AppendNumber(out, uint32_t(row + 1));
    if (column > 0) {
      out += ';';
      AppendNumber(out, uint32_t(column + 1));
    }
    out += 'H';
  }
  atColumn_ = column;
  atRow_ = row;
}

void CellScreen::MoveAlong(int row, int column, std::string& out) {
  // The cells passed over show what they should; writing them again costs less than the move
  // when they are few and need no colour the pen lacks.
  const int n = column - atColumn_;
  const int move = n == 1 ? 3 : 3 + DecimalDigits(uint32_t(n));
  int bytes = 0;
  for (int c = atColumn_; c < column && bytes < move; ++c) {
    const TerminalCell& cell = shown_[size_t(row) * size_t(columns_) + size_t(c)];
    const Stroke s = Cheapest(cell);
    bytes += cell == kPictureCell || s.SetFg || s.SetBg ? move : Utf8Bytes(s.Char);
  }
  if (bytes < move) {
    for (int c = atColumn_; c < column; ++c) Write(shown_[size_t(row) * size_t(columns_) + size_t(c)], out);
  } else {
    out += "\x1b[";
    if (n > 1) AppendNumber(out, uint32_t(n));
    out += 'C';
  }
  atColumn_ = column;
}

bool CellScreen::FrugalCell(const TerminalCell& cell, bool still, const TerminalCell& shown, TerminalCell& sent) const {
  if (still || cell == kPictureCell) {
    // Its true colours, unless it shows them already.
    sent = cell;
    return Look(shown) != cell;
  }
  if (shown != kPictureCell && shown.Char == cell.Char && SquaredDistance(cell.Fg, shown.Fg) <= kUnseen &&
      SquaredDistance(cell.Bg, shown.Bg) <= kUnseen)
    return false;
  sent = {cell.Char, NearIndexed(cell.Fg), NearIndexed(cell.Bg)};
  return true;
}

int CellScreen::Present(const TerminalCursor& cursor, std::string& out) {
  // A cursor on view is hidden while cells are written; said at once, and taken back if no cell
  // comes, so that the cells go straight into `out`.
  const size_t start = out.size();
  const bool hideWhileDrawing = controls_.HideCursor && (!cursorKnown_ || shownCursor_.Visible);
  if (hideWhileDrawing) out += "\x1b[?25l";
  const size_t cellsStart = out.size();
  int sent = 0;
  owes_ = false;
  if (frugal_)
    for (size_t i = 0; i < next_.size(); ++i) {
      still_[i] = next_[i] == last_[i] ? uint8_t(still_[i] + (still_[i] < 255)) : 0;
      last_[i] = next_[i];
    }
  for (int row = 0; row < rows_; ++row)
    for (int column = 0; column < columns_; ++column) {
      const size_t i = size_t(row) * size_t(columns_) + size_t(column);
      const TerminalCell* want = &next_[i];
      if (*want == shown_[i]) continue;
      TerminalCell frugal;
      if (frugal_) {
        if (!FrugalCell(*want, still_[i] >= kStillFrames, shown_[i], frugal)) {
          // Left as it is; or the terminal shows it already, in another form.
          if (Look(shown_[i]) == *want)
            shown_[i] = *want;
          else
            owes_ = true;
          continue;
        }
        owes_ |= frugal != *want;
        want = &frugal;
      }
      const TerminalCell& cell = *want;
      shown_[i] = cell;
      if (cell == kPictureCell || (controls_.LastCellScrolls && i + 1 == next_.size())) continue;
      MoveTo(column, row, out);
      Write(cell, out);
      ++sent;
      // Without auto-wrap the cursor stays in the last column; say nothing about it there.
      atColumn_ = column + 1 < columns_ ? column + 1 : -1;
    }
  const bool cells = out.size() > cellsStart;
  if (!cells) out.resize(start);
  const bool cursorChanged = !cursorKnown_ || !(cursor == shownCursor_);
  if (!cells && !cursorChanged) return 0;

  const bool hidden = cells && hideWhileDrawing;
  if (controls_.HideCursor && !hidden && !cursor.Visible && (!cursorKnown_ || shownCursor_.Visible))
    out += "\x1b[?25l";
  if (cursor.Visible) {
    // Blinking, as the adapter's cursor blinks.
    const int shape = cursor.Block ? 1 : 3;
    if (controls_.CursorShape && shape != shownShape_) {
      out += "\x1b[";
      AppendNumber(out, uint32_t(shape));
      out += " q";
    }
    shownShape_ = shape;
    MoveTo(cursor.Column, cursor.Row, out);
    if (controls_.HideCursor && (hidden || !cursorKnown_ || !shownCursor_.Visible)) out += "\x1b[?25h";
  }
  shownCursor_ = cursor;
  cursorKnown_ = true;
  return sent;
}

}  // namespace wxowl
