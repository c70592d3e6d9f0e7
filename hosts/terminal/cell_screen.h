// The terminal's screen as cells, kept as the terminal shows it, so that each frame sends
// only the cells that changed, in few bytes: colours only where the pen changes (a block
// symbol may be written as its complement with the colours swapped, whichever the pen
// needs less for), and the cursor moved by the shortest way, or not at all where writing
// again the few unchanged cells in between is shorter. In two tones the pen is reverse video
// or not. The cursor is hidden and shaped only where the terminal can.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hosts/terminal/terminal_colour.h"
#include "hosts/terminal/terminal_controls.h"

namespace wxowl {

struct TerminalCell {
  char32_t Char = U' ';
  // As CellColour gives them; in 24-bit colour a frugal screen may keep a colour of the fixed
  // 256 as its index in the top byte over its 0x00RRGGBB value, written as the index.
  uint32_t Fg = 0, Bg = 0;
  friend bool operator==(const TerminalCell&, const TerminalCell&) = default;
};

// A cell as it looks: a space or a full block shows one colour, so its other colour is that
// one too, and a character in one colour is a space. Cells that look alike are then equal.
TerminalCell Normalised(TerminalCell cell);

// In two tones (colours 0 and 1), whether the cell is written in reverse video: a full block
// shows its foreground alone, anything else its background where it leaves the cell uncovered.
constexpr bool ReversedInTwoTones(const TerminalCell& cell) {
  return cell.Char == U'\u2588' ? cell.Fg == 0 : cell.Bg != 0;
}

// A cell that a picture drawn by the terminal itself (sixel, kitty) covers: never written.
constexpr TerminalCell kPictureCell{0, 0, 0};

struct TerminalCursor {
  bool Visible = false;
  int Column = 0, Row = 0;  // 0-based cell
  bool Block = false;       // else an underline
  friend bool operator==(const TerminalCursor&, const TerminalCursor&) = default;
};

class CellScreen {
 public:
  explicit CellScreen(ColourDepth depth, const TerminalControls& controls = {}) : depth_(depth), controls_(controls) {}

  ColourDepth Depth() const { return depth_; }
  int Columns() const { return columns_; }
  int Rows() const { return rows_; }
  // A new size; what the terminal shows is then unknown.
  void Resize(int columns, int rows);
  // The next frame sends every cell again (after a resize, a mode change or a suspension).
  void Forget();
  // Something else moved the terminal's cursor (a picture the terminal drew).
  void LoseCursor();
  // In 24-bit colour, a frugal screen spends its bytes where the eye sees them: a cell that
  // changes whose new look is the shown one but for colours within kUnseen of it is left as it
  // is, and a cell sent while it changes takes the nearest of the fixed 256 colours (half the
  // bytes) where that lies within kNearIndexed; a cell that stayed the same over the last
  // kStillFrames frames gets its true colours, so that a still picture comes out exact.
  static constexpr int kStillFrames = 2;
  // The terminal's screen is then unknown, as after Forget.
  void SetFrugal(bool frugal);
  // Whether the terminal shows cells short of Next(): more Presents with the same cells are due
  // (kStillFrames of them make it exact).
  bool Owes() const { return owes_; }
  // The cells as the terminal shows them.
  const std::vector<TerminalCell>& Shown() const { return shown_; }

  // The frame to show, Columns() x Rows() cells, row by row; keeps the last frame's cells.
  std::vector<TerminalCell>& Next() { return next_; }
  // Appends the bytes that turn the terminal's screen into Next() with this cursor; nothing
  // when nothing changed. Returns the number of cells sent.
  int Present(const TerminalCursor& cursor, std::string& out);

 private:
  struct Stroke {
    char32_t Char;
    bool SetFg, SetBg;  // the colours to set before the character
  };
  // The cheaper way to write `cell` with the pen as it is: as it stands or as its complement.
  Stroke Cheapest(const TerminalCell& cell) const;
  // The same in two tones, where the pen is whether the video is reversed (kept as the
  // background, 1 for reversed): the way that keeps the pen, where there is one.
  Stroke CheapestInTwoTones(const TerminalCell& cell) const;
  void MoveTo(int column, int row, std::string& out);
  void MoveAlong(int row, int column, std::string& out);
  void Write(const TerminalCell& cell, std::string& out);

  // What a frugal screen sends for `cell`, or false to leave the shown cell `shown` as it is.
  bool FrugalCell(const TerminalCell& cell, bool still, const TerminalCell& shown, TerminalCell& sent) const;

  ColourDepth depth_;
  TerminalControls controls_;
  bool frugal_ = false, owes_ = false;
  std::vector<TerminalCell> last_;  // the frugal screen's Next() of the last frame
  std::vector<uint8_t> still_;      // for how many frames each cell has been the same, to 255
  int columns_ = 0, rows_ = 0;
  std::vector<TerminalCell> next_, shown_;
  TerminalCursor shownCursor_;
  bool cursorKnown_ = false;
  int shownShape_ = -1;  // the DECSCUSR shape last sent
  // Where the terminal's cursor stands, and its colours; -1 and false when unknown.
  int atColumn_ = -1, atRow_ = -1;
  bool fgKnown_ = false, bgKnown_ = false;
  uint32_t penFg_ = 0, penBg_ = 0;
};

}  // namespace wxowl
