#include "convert/cell_grid.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <string>

#include "console/pc_colours.h"

namespace keyform {
namespace {

constexpr int kForegrounds = 32;  // 16 colours, each also blinking
constexpr int kBackgrounds = 8;

int Distance(Rgb a, Rgb b) {
  auto square = [](int d) { return d * d; };
  return square(a.red - b.red) + square(a.green - b.green) + square(a.blue - b.blue);
}

// Whether `cell` shows its foreground: a glyph with pixels (not 0, 32 or 255) in a colour other
// than its background's (a full block in its background's colour looks like a blank).
bool ShowsInk(const ArtCell& cell) {
  bool blank = cell.character == 0 || cell.character == ' ' || cell.character == 255;
  return !blank && (cell.foreground & 15) != cell.background;
}

// The colour that stands out most against `background`; white before yellow where they tie.
int HighestContrast(int background) {
  int best = 15;
  for (int colour = 15; colour >= 0; --colour) {
    if (Distance(PcColourShade(colour), PcColourShade(background)) >
        Distance(PcColourShade(best), PcColourShade(background))) {
      best = colour;
    }
  }
  return best;
}

// The index with the most votes; `otherwise` where none has more than it.
template <size_t N>
int MostVoted(const std::array<int, N>& votes, int otherwise) {
  int chosen = otherwise;
  for (int i = 0; i < static_cast<int>(N); ++i) {
    if (votes[i] > votes[chosen]) chosen = i;
  }
  return chosen;
}

struct ForegroundChoice {
  int foreground = 7;
  int passedOver = -1;  // the most common foreground, when it is the background's colour
  bool byContrast = false;
};

// The most common foreground among the cells that show ink (among all written cells when none
// does) whose colour is not `background`'s; else the colour of highest contrast.
ForegroundChoice ChooseForeground(const CellGrid& grid, int background) {
  std::array<int, kForegrounds> ink{};
  std::array<int, kForegrounds> all{};
  for (const ArtCell& cell : grid.cells) {
    if (!cell.written) continue;
    ++all[cell.foreground];
    if (ShowsInk(cell)) ++ink[cell.foreground];
  }
  bool anyInk = std::any_of(ink.begin(), ink.end(), [](int n) { return n > 0; });
  std::array<int, kForegrounds>& votes = anyInk ? ink : all;
  ForegroundChoice choice;
  int first = MostVoted(votes, 7);
  if ((first & 15) != background) {
    choice.foreground = first;
    return choice;
  }
  if (anyInk) choice.passedOver = first;  // a choice no character shows needs no word
  for (int colour = 0; colour < kForegrounds; ++colour) {
    if ((colour & 15) == background) votes[colour] = 0;
  }
  int next = MostVoted(votes, first);
  if (votes[next] > 0 && (next & 15) != background) {
    choice.foreground = next;
  } else {
    choice.foreground = HighestContrast(background);
    choice.byContrast = true;
  }
  return choice;
}

}  // namespace

void PutCell(CellGrid& grid, int row, int column, ArtCell cell) {
  assert(row >= 0 && column >= 0);
  if (row >= kSkeletonRows) grid.lastRow = std::max(grid.lastRow, row);
  if (column >= kRecordLength) grid.lastColumn = std::max(grid.lastColumn, column);
  if (row >= kSkeletonRows || column >= kRecordLength) return;
  cell.written = true;
  grid.cells[static_cast<size_t>(row) * kRecordLength + column] = cell;
}

int BrightBackgroundCells(const CellGrid& grid) {
  return static_cast<int>(std::count_if(grid.cells.begin(), grid.cells.end(), [](const ArtCell& c) {
    return c.written && c.brightBackground;
  }));
}

void TakeCells(const CellGrid& grid, ImportedSkeleton& out) {
  std::array<int, kBackgrounds> backgrounds{};
  for (size_t index = 0; index < grid.cells.size(); ++index) {
    const ArtCell& cell = grid.cells[index];
    if (!cell.written) continue;
    out.rows[index / kRecordLength][index % kRecordLength] = static_cast<char>(cell.character);
    ++backgrounds[cell.background];
  }
  if (grid.lastRow >= 0) {
    out.notes.push_back(CutRange("row", "rows", 25, grid.lastRow + 1) +
                        " cut: a skeleton has 24 rows");
  }
  if (grid.lastColumn >= 0) {
    out.notes.push_back(CutRange("column", "columns", 81, grid.lastColumn + 1) +
                        " cut: a skeleton has 80 columns");
  }
  out.hasColours = true;
  out.background = MostVoted(backgrounds, 0);
  ForegroundChoice choice = ChooseForeground(grid, out.background);
  out.foreground = choice.foreground;
  if (choice.passedOver >= 0) {
    out.notes.push_back("foreground " + std::to_string(choice.passedOver) +
                        ", which most characters have, is the background's colour: the skeleton "
                        "takes foreground " + std::to_string(out.foreground) +
                        (choice.byContrast ? ", which stands out most against it"
                                           : ", the next most common"));
  }
  // A cell looks otherwise when its background changes, or its ink does.
  int others = 0;
  for (const ArtCell& cell : grid.cells) {
    if (!cell.written) continue;
    others += cell.background != out.background ||
              (ShowsInk(cell) && cell.foreground != out.foreground);
  }
  if (others > 0) {
    out.notes.push_back(std::to_string(others) + " cells in other colours than foreground " +
                        std::to_string(out.foreground) + " on background " +
                        std::to_string(out.background) +
                        ", which the skeleton takes for all its cells");
  }
}

}  // namespace keyform
