#include "hosts/terminal/chafa_strip.h"

namespace wxowl {

namespace {

ChafaSymbolTags SymbolTags(SymbolSet set) {
  int tags = CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID | CHAFA_SYMBOL_TAG_HALF;
  if (set == SymbolSet::Quadrants) tags |= CHAFA_SYMBOL_TAG_QUAD;
  if (set == SymbolSet::Sextants) tags |= CHAFA_SYMBOL_TAG_SEXTANT;
  return ChafaSymbolTags(tags);
}

}  // namespace

ChafaCanvasConfig* NewChafaConfig(ColourDepth depth) {
  chafa_set_n_threads(1);
  ChafaCanvasConfig* config = chafa_canvas_config_new();
  // Fewer colours than 256 are worked out from 24-bit ones (CellColour).
  chafa_canvas_config_set_canvas_mode(
      config, depth == ColourDepth::Indexed256 ? CHAFA_CANVAS_MODE_INDEXED_240 : CHAFA_CANVAS_MODE_TRUECOLOR);
  chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
  chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
  return config;
}

ChafaStrip::ChafaStrip(SymbolSet set, ColourDepth depth)
    : depth_(depth),
      symbols_(chafa_symbol_map_new()),
      config_(NewChafaConfig(depth)),
      rgba_(size_t(kCells) * kDots * kDots * 4, 255) {
  chafa_symbol_map_add_by_tags(symbols_, SymbolTags(set));
  chafa_canvas_config_set_symbol_map(config_, symbols_);
  // Every symbol tried for every cell, which for these few symbols is also the fastest way.
  chafa_canvas_config_set_color_space(config_, CHAFA_COLOR_SPACE_RGB);
  chafa_canvas_config_set_work_factor(config_, 1.0f);
  chafa_canvas_config_set_geometry(config_, kCells, 1);
  canvas_ = chafa_canvas_new(config_);
}

ChafaStrip::~ChafaStrip() {
  chafa_canvas_unref(canvas_);
  chafa_canvas_config_unref(config_);
  chafa_symbol_map_unref(symbols_);
}

void ChafaStrip::Put(int i, const uint32_t* dots) {
  for (int dy = 0; dy < kDots; ++dy)
    for (int dx = 0; dx < kDots; ++dx) {
      const uint32_t colour = dots[dy * kDots + dx];
      uint8_t* dot = &rgba_[((size_t(dy) * kCells * kDots) + size_t(i) * kDots + size_t(dx)) * 4];
      dot[0] = uint8_t(colour >> 16);
      dot[1] = uint8_t(colour >> 8);
      dot[2] = uint8_t(colour);
    }
}

void ChafaStrip::Fit(int count, TerminalCell* out) {
  chafa_canvas_draw_all_pixels(canvas_, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba_.data(), kCells * kDots, kDots,
                               kCells * kDots * 4);
  const uint32_t black = CellColour(depth_, 0);
  for (int i = 0; i < count; ++i) {
    gint fg = 0, bg = 0;
    if (depth_ == ColourDepth::Indexed256) {
      chafa_canvas_get_raw_colors_at(canvas_, i, 0, &fg, &bg);
      out[i] = Normalised({chafa_canvas_get_char_at(canvas_, i, 0), fg < 0 ? black : uint32_t(fg),
                           bg < 0 ? black : uint32_t(bg)});
    } else {
      chafa_canvas_get_colors_at(canvas_, i, 0, &fg, &bg);
      out[i] = Normalised({chafa_canvas_get_char_at(canvas_, i, 0), fg < 0 ? black : CellColour(depth_, uint32_t(fg)),
                           bg < 0 ? black : CellColour(depth_, uint32_t(bg))});
    }
  }
}

}  // namespace wxowl
