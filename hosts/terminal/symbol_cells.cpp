#include "hosts/terminal/symbol_cells.h"

#include <chafa.h>

namespace wxowl {


namespace {

constexpr int kWidth = 320, kHeight = 200;
constexpr int kDots = 8;  // chafa works on 8x8 dots a cell
constexpr size_t kKnownCells = 1 << 17;

ChafaSymbolTags SymbolTags(SymbolSet set) {
  int tags = CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID | CHAFA_SYMBOL_TAG_HALF;
  if (set == SymbolSet::Quadrants) tags |= CHAFA_SYMBOL_TAG_QUAD;
  if (set == SymbolSet::Sextants) tags |= CHAFA_SYMBOL_TAG_SEXTANT;
  return ChafaSymbolTags(tags);
}

}  // namespace

struct SymbolCells::Chafa {
  ChafaSymbolMap* Symbols = chafa_symbol_map_new();
  ChafaCanvasConfig* Config = chafa_canvas_config_new();
  ChafaCanvas* Canvas = nullptr;
  ~Chafa() {
    chafa_canvas_unref(Canvas);
    chafa_canvas_config_unref(Config);
    chafa_symbol_map_unref(Symbols);
  }
};

SymbolCells::SymbolCells(SymbolSet set, ColourDepth depth)
    : depth_(depth),
      chafa_(std::make_unique<Chafa>()),
      strip_(size_t(kStripCells) * kDots * kDots * 4),
      known_(kKnownCells) {
  // One thread: chafa's pool costs more processor time than it saves on strips this small.
  chafa_set_n_threads(1);
  Chafa& c = *chafa_;
  chafa_symbol_map_add_by_tags(c.Symbols, SymbolTags(set));
  chafa_canvas_config_set_symbol_map(c.Config, c.Symbols);
  chafa_canvas_config_set_canvas_mode(
      c.Config, depth == ColourDepth::Direct ? CHAFA_CANVAS_MODE_TRUECOLOR : CHAFA_CANVAS_MODE_INDEXED_240);
  // The picture's own colours, unaltered: no dithering, no contrast stretch; and every
  // symbol tried for every cell, which for these few symbols is also the fastest way.
  chafa_canvas_config_set_dither_mode(c.Config, CHAFA_DITHER_MODE_NONE);
  chafa_canvas_config_set_preprocessing_enabled(c.Config, FALSE);
  chafa_canvas_config_set_color_space(c.Config, CHAFA_COLOR_SPACE_RGB);
  chafa_canvas_config_set_work_factor(c.Config, 1.0f);
  chafa_canvas_config_set_geometry(c.Config, kStripCells, 1);
  c.Canvas = chafa_canvas_new(c.Config);
}

SymbolCells::~SymbolCells() = default;

void SymbolCells::Layout(int columns, int rows) {
  columns_ = columns;
  rows_ = rows;
  dotX_.resize(size_t(columns) * kDots);
  dotY_.resize(size_t(rows) * kDots);
  for (size_t x = 0; x < dotX_.size(); ++x) dotX_[x] = int((2 * x + 1) * kWidth / (2 * dotX_.size()));
  for (size_t y = 0; y < dotY_.size(); ++y) dotY_[y] = int((2 * y + 1) * kHeight / (2 * dotY_.size()));
}

void SymbolCells::Draw(const uint32_t* rgb, std::vector<TerminalCell>& cells) {
  cells.resize(size_t(columns_) * size_t(rows_));
  ++frame_;
  uint32_t block[kDots * kDots];
  for (int cy = 0; cy < rows_; ++cy)
    for (int cx = 0; cx < columns_; ++cx) {
      // The cell's dots, and a 64-bit FNV-1a digest of them to look the cell up by (never 0).
      uint64_t key = 0xCBF29CE484222325ull;
      for (int dy = 0; dy < kDots; ++dy) {
        const uint32_t* row = rgb + dotY_[size_t(cy * kDots + dy)] * kWidth;
        for (int dx = 0; dx < kDots; ++dx) {
          const uint32_t colour = row[dotX_[size_t(cx * kDots + dx)]];
          block[dy * kDots + dx] = colour;
          key = (key ^ colour) * 0x100000001B3ull;
        }
      }
      key |= 1;
      const size_t at = size_t(cy) * size_t(columns_) + size_t(cx);
      Known* pair = Pair(key);
      if (Known* known = pair[0].Key == key ? &pair[0] : pair[1].Key == key ? &pair[1] : nullptr) {
        known->Used = frame_;
        cells[at] = known->Value;
        continue;
      }
      // A new cell: its dots go into the strip, RGBA, one cell beside the other.
      const size_t slot = pending_.size();
      for (int dy = 0; dy < kDots; ++dy)
        for (int dx = 0; dx < kDots; ++dx) {
          const uint32_t colour = block[dy * kDots + dx];
          uint8_t* dot = &strip_[((size_t(dy) * kStripCells * kDots) + slot * kDots + size_t(dx)) * 4];
          dot[0] = uint8_t(colour >> 16);
          dot[1] = uint8_t(colour >> 8);
          dot[2] = uint8_t(colour);
          dot[3] = 255;
        }
      pending_.push_back({at, key});
      if (pending_.size() == kStripCells) Flush(cells);
    }
  Flush(cells);
}

void SymbolCells::Flush(std::vector<TerminalCell>& cells) {
  if (pending_.empty()) return;
  Chafa& c = *chafa_;
  chafa_canvas_draw_all_pixels(c.Canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, strip_.data(), kStripCells * kDots, kDots,
                               kStripCells * kDots * 4);
  const uint32_t black = CellColour(depth_, 0);
  for (size_t i = 0; i < pending_.size(); ++i) {
    gint fg = 0, bg = 0;
    if (depth_ == ColourDepth::Direct)
      chafa_canvas_get_colors_at(c.Canvas, int(i), 0, &fg, &bg);
    else
      chafa_canvas_get_raw_colors_at(c.Canvas, int(i), 0, &fg, &bg);
    const TerminalCell cell = Normalised({chafa_canvas_get_char_at(c.Canvas, int(i), 0), fg < 0 ? black : uint32_t(fg),
                                  bg < 0 ? black : uint32_t(bg)});
    cells[pending_[i].Cell] = cell;
    Known* pair = Pair(pending_[i].Key);
    pair[pair[1].Used < pair[0].Used ? 1 : 0] = {pending_[i].Key, cell, frame_};
  }
  workedOut_ += pending_.size();
  pending_.clear();
}

}  // namespace wxowl
