#include "machine/console.h"

namespace wxowl {

namespace {

constexpr int kColumns = VideoHardware::TextColumns;
constexpr int kRows = VideoHardware::TextRows;

uint16_t CellOffset(int column, int row) { return uint16_t(((row - 1) * kColumns + column - 1) * 2); }

void ScrollUp(VgaAdapter& video, uint8_t attribute) {
  for (uint16_t i = 0; i < (kRows - 1) * kColumns * 2; ++i)
    video.SetText(i, video.Text(uint16_t(i + kColumns * 2)));
  for (int column = 1; column <= kColumns; ++column) {
    video.SetText(CellOffset(column, kRows), ' ');
    video.SetText(uint16_t(CellOffset(column, kRows) + 1), attribute);
  }
}

}  // namespace

void ConsoleNewLine(VgaAdapter& video, uint8_t attribute) {
  int row = video.CursorRow() + 1;
  if (row > kRows) {
    ScrollUp(video, attribute);
    row = kRows;
  }
  video.SetCursorPosition(1, row);
}

void ConsolePutChar(VgaAdapter& video, uint8_t character, uint8_t attribute) {
  const int column = video.CursorColumn(), row = video.CursorRow();
  video.SetText(CellOffset(column, row), character);
  video.SetText(uint16_t(CellOffset(column, row) + 1), attribute);
  if (column >= kColumns)
    ConsoleNewLine(video, attribute);
  else
    video.SetCursorPosition(column + 1, row);
}

void ConsoleClear(VgaAdapter& video, uint8_t attribute) {
  for (int row = 1; row <= kRows; ++row)
    for (int column = 1; column <= kColumns; ++column) {
      video.SetText(CellOffset(column, row), ' ');
      video.SetText(uint16_t(CellOffset(column, row) + 1), attribute);
    }
  video.SetCursorPosition(1, 1);
}

}  // namespace wxowl
