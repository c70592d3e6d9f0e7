#include "hosts/terminal/picture.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "hosts/terminal/chafa_strip.h"

namespace wxowl {

namespace {

constexpr int kWidth = 320, kHeight = 200;

bool StartsWith(const char* value, std::string_view prefix) {
  return value && std::string_view(value).substr(0, prefix.size()) == prefix;
}

const char* Find(char** environment, std::string_view name) {
  for (char** e = environment; e && *e; ++e) {
    const std::string_view entry(*e);
    if (entry.size() > name.size() && entry.substr(0, name.size()) == name && entry[name.size()] == '=')
      return *e + name.size() + 1;
  }
  return nullptr;
}

}  // namespace

bool ChoosePictureKind(const char* setting, char** environment, bool onlyHalfBlocks, PictureKind& kind) {
  const std::string_view forced = setting ? setting : "";
  static constexpr std::pair<std::string_view, PictureKind> kNames[] = {
      {"half", PictureKind::Half},     {"quadrants", PictureKind::Quadrants}, {"sextants", PictureKind::Sextants},
      {"sixel", PictureKind::Sixel}, {"kitty", PictureKind::Kitty}};
  for (const auto& [name, k] : kNames)
    if (forced == name) {
      kind = k;
      return true;
    }
  if (!forced.empty()) return false;

  kind = onlyHalfBlocks ? PictureKind::Half : PictureKind::Quadrants;
  if (onlyHalfBlocks) return true;
  // A multiplexer shows its panes through the outer terminal and passes no pictures on.
  if (Find(environment, "TMUX") || Find(environment, "STY") || StartsWith(Find(environment, "TERM"), "screen") ||
      StartsWith(Find(environment, "TERM"), "tmux"))
    return true;
  ChafaTermInfo* info = chafa_term_db_detect(chafa_term_db_get_default(), environment);
  if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1))
    kind = PictureKind::Kitty;
  else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS))
    kind = PictureKind::Sixel;
  chafa_term_info_unref(info);
  return true;
}

PictureArea FitPictureToCells(int columns, int rows, double cellAspect) {
  PictureArea area;
  area.Rows = rows;
  area.Columns = int(std::lround(rows * cellAspect * 4.0 / 3.0));
  if (area.Columns > columns) {
    area.Columns = columns;
    area.Rows = int(std::lround(columns * 3.0 / (4.0 * cellAspect)));
  }
  area.Columns = std::clamp(area.Columns, 1, std::max(1, columns));
  area.Rows = std::clamp(area.Rows, 1, std::max(1, rows));
  area.Column = (columns - area.Columns) / 2;
  area.Row = (rows - area.Rows) / 2;
  return area;
}

struct PictureRenderer::Chafa {
  ChafaCanvasConfig* Config;
  ChafaCanvas* Canvas = nullptr;
  ChafaTermInfo* Term = nullptr;
  std::vector<uint8_t> Rgba = std::vector<uint8_t>(kWidth * kHeight * 4, 255);
  explicit Chafa(ColourDepth depth) : Config(NewChafaConfig(depth)) {}
  ~Chafa() {
    if (Canvas) chafa_canvas_unref(Canvas);
    if (Term) chafa_term_info_unref(Term);
    chafa_canvas_config_unref(Config);
  }
};

PictureRenderer::PictureRenderer(PictureKind kind, ColourDepth depth, char** environment)
    : kind_(kind) {
  if (!TerminalDraws()) {
    symbols_ = std::make_unique<SymbolCells>(kind == PictureKind::Half        ? SymbolSet::Half
                                             : kind == PictureKind::Sextants ? SymbolSet::Sextants
                                                                              : SymbolSet::Quadrants,
                                             depth);
    return;
  }
  chafa_ = std::make_unique<Chafa>(depth);
  Chafa& c = *chafa_;
  chafa_canvas_config_set_pixel_mode(c.Config,
                                     kind == PictureKind::Sixel ? CHAFA_PIXEL_MODE_SIXELS : CHAFA_PIXEL_MODE_KITTY);
  c.Term = chafa_term_db_detect(chafa_term_db_get_default(), environment);
  // Forced on a terminal the database does not know: the protocol's standard sequences.
  char* known[] = {const_cast<char*>(kind == PictureKind::Kitty ? "TERM=xterm-kitty" : "TERM=foot"), nullptr};
  ChafaTermInfo* fallback = chafa_term_db_detect(chafa_term_db_get_default(), known);
  chafa_term_info_supplement(c.Term, fallback);
  chafa_term_info_unref(fallback);
  if (kind == PictureKind::Kitty) {
    // One image, replaced by every frame, that leaves the cursor alone and wants no reply.
    chafa_term_info_set_seq(c.Term, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1,
                            "\033_Ga=T,i=1,q=2,C=1,f=%1,s=%2,v=%3,c=%4,r=%5,m=1\033\\", nullptr);
  }
}

PictureRenderer::~PictureRenderer() = default;

void PictureRenderer::Layout(int columns, int rows, int cellWidth, int cellHeight) {
  const bool known = cellWidth > 0 && cellHeight > 0;
  // Most terminal fonts are about twice as high as wide.
  const double aspect = known ? double(cellHeight) / cellWidth : 2.0;
  // A sixel image that reaches the last row would scroll the screen.
  area_ = FitPictureToCells(columns, kind_ == PictureKind::Sixel ? std::max(1, rows - 1) : rows, aspect);
  cells_.assign(size_t(area_.Columns) * size_t(area_.Rows), TerminalDraws() ? kPictureCell : TerminalCell{});
  drawn_ = false;
  if (symbols_) {
    symbols_->Layout(area_.Columns, area_.Rows);
    return;
  }
  Chafa& c = *chafa_;
  chafa_canvas_config_set_geometry(c.Config, area_.Columns, area_.Rows);
  if (kind_ == PictureKind::Kitty) {
    // The terminal scales the image to the area itself: send it at its own size or just above.
    chafa_canvas_config_set_cell_geometry(c.Config, (kWidth + area_.Columns - 1) / area_.Columns,
                                          (kHeight + area_.Rows - 1) / area_.Rows);
  } else {
    chafa_canvas_config_set_cell_geometry(c.Config, known ? cellWidth : 10, known ? cellHeight : 20);
  }
  if (c.Canvas) chafa_canvas_unref(c.Canvas);
  c.Canvas = chafa_canvas_new(c.Config);
}

void PictureRenderer::Draw(const uint8_t* pixels, bool pixelsChanged, const uint32_t* colours, CellScreen& screen,
                           bool again, std::string& image) {
  const bool changed = !drawn_ || pixelsChanged || !std::equal(colours, colours + 256, lastColours_);
  drawn_ = true;
  std::copy(colours, colours + 256, lastColours_);
  if (symbols_ && changed) symbols_->Draw(pixels, pixelsChanged, colours, cells_);
  std::vector<TerminalCell>& next = screen.Next();
  for (int y = 0; y < area_.Rows; ++y)
    std::copy_n(cells_.begin() + y * area_.Columns, area_.Columns,
                next.begin() + (area_.Row + y) * screen.Columns() + area_.Column);
  if (symbols_ || !(changed || again)) return;
  Chafa& c = *chafa_;
  for (int i = 0; i < kWidth * kHeight; ++i) {
    const uint32_t colour = colours[pixels[i]];
    uint8_t* dot = &c.Rgba[size_t(i) * 4];
    dot[0] = uint8_t(colour >> 16);
    dot[1] = uint8_t(colour >> 8);
    dot[2] = uint8_t(colour);
  }
  chafa_canvas_draw_all_pixels(c.Canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, c.Rgba.data(), kWidth, kHeight, kWidth * 4);
  image += "\x1b[" + std::to_string(area_.Row + 1) + ";" + std::to_string(area_.Column + 1) + "H";
  GString* printed = chafa_canvas_print(c.Canvas, c.Term);
  image.append(printed->str, printed->len);
  g_string_free(printed, TRUE);
}

}  // namespace wxowl
