// Graphics mode 13h in a terminal, through libchafa: the 320x200 picture scaled into the
// largest area of whole cells with its 4:3 shape, as block symbols in the cells, or as an
// image the terminal draws itself (sixel, the kitty graphics protocol).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hosts/terminal/cell_screen.h"
#include "hosts/terminal/symbol_cells.h"

namespace wxowl {

enum class PictureKind { Half, Quadrants, Sextants, Sixel, Kitty };

// `setting` is WXOWL_TERMINAL_GRAPHICS (half, quadrants, sextants, sixel or kitty); unset or
// empty, the terminal decides: half blocks where its font is sure to have no others
// (`onlyHalfBlocks`), else what its own description in `environment` offers. False for a bad
// setting.
bool ChoosePictureKind(const char* setting, char** environment, bool onlyHalfBlocks, PictureKind& kind);

struct PictureArea {
  int Column = 0, Row = 0, Columns = 0, Rows = 0;  // 0-based cells
};

// The largest centred area of whole cells that shows 4:3 with cells `cellAspect` times as high
// as they are wide.
PictureArea FitPictureToCells(int columns, int rows, double cellAspect);

class PictureRenderer {
 public:
  PictureRenderer(PictureKind kind, ColourDepth depth, char** environment);
  ~PictureRenderer();
  PictureRenderer(const PictureRenderer&) = delete;
  PictureRenderer& operator=(const PictureRenderer&) = delete;

  PictureKind Kind() const { return kind_; }
  // For a terminal of this many cells; the cell size in pixels is 0 when the terminal keeps it
  // to itself.
  void Layout(int columns, int rows, int cellWidth, int cellHeight);
  const PictureArea& Area() const { return area_; }

  // Draws the 320x200 shown pixels through the registers (`colours`: 256 as 0x00RRGGBB) into
  // the area of the screen's next frame; `pixelsChanged` says whether the pixels differ from
  // the last call's. Symbols as cells; a terminal-drawn image as bytes appended to `image` when
  // the picture changed or `again` says the terminal lost it.
  void Draw(const uint8_t* pixels, bool pixelsChanged, const uint32_t* colours, CellScreen& screen, bool again,
            std::string& image);

 private:
  struct Chafa;  // the whole picture as an image the terminal draws
  bool TerminalDraws() const { return kind_ == PictureKind::Sixel || kind_ == PictureKind::Kitty; }

  PictureKind kind_;
  std::unique_ptr<SymbolCells> symbols_;
  std::unique_ptr<Chafa> chafa_;
  PictureArea area_;
  uint32_t lastColours_[256] = {};
  std::vector<TerminalCell> cells_;  // the area's cells as last drawn
  bool drawn_ = false;
};

}  // namespace wxowl
