#include "convert/cell_grid.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <string>
#include <string_view>

#include "console/pc_colours.h"

namespace keyform {
namespace {

constexpr int kForegrounds = 32;  // 16 colours, each also blinking
constexpr int kBackgrounds = 8;

int Distance(Rgb a, Rgb b) {
  auto square = [](int d) { return d * d; };
  return square(a.red - b.red) + square(a.green - b.green) + square(a.blue - b.blue);
}

bool IsBlankGlyph(uint8_t character) {
  return character == 0 || character == ' ' || character == 255;
}

// Whether `cell` shows its foreground: a glyph with pixels (not 0, 32 or 255) in a colour other
// than the background the file shows (a full block in its background's colour looks like a
// blank).
bool ShowsInk(const ArtCell& cell) {
  int shownBackground = cell.background + (cell.brightBackground ? 8 : 0);
  return !IsBlankGlyph(cell.character) && (cell.foreground & 15) != shownBackground;
}

// A glyph the file draws in its own background's colour: it shows nothing.
bool HidesInk(const ArtCell& cell) { return !IsBlankGlyph(cell.character) && !ShowsInk(cell); }

constexpr std::string_view kColourNames[16] = {
    "black",    "blue",       "green",       "cyan",       "red",       "magenta",
    "brown",    "normal white", "gray",      "light blue", "light green", "light cyan",
    "light red", "light magenta", "yellow", "highlighted white"};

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

void PutCell(CellGrid& grid, long long row, long long column, ArtCell cell) {
  assert(row >= 0 && column >= 0);
  if (row >= kSkeletonRows) grid.lastRow = std::max(grid.lastRow, row);
  if (column >= kRecordLength) grid.lastColumn = std::max(grid.lastColumn, column);
  if (row >= kSkeletonRows || column >= kRecordLength) return;
  cell.written = true;
  grid.cells[static_cast<size_t>(row) * kRecordLength + static_cast<size_t>(column)] = cell;
}

void MeasureCells(CellGrid& grid, long long width, long long first, long long last) {
  if (last <= first) return;
  long long lastRow = (last - 1) / width;
  if (lastRow >= kSkeletonRows) grid.lastRow = std::max(grid.lastRow, lastRow);
  // The widest column reached: the row's end once a whole row is covered, else the last cell's.
  long long lastColumn = lastRow > first / width ? width - 1 : (last - 1) % width;
  if (lastColumn >= kRecordLength) grid.lastColumn = std::max(grid.lastColumn, lastColumn);
}

std::string ColourName(int colour) {
  std::string name = std::to_string(colour & 15) + " (" + std::string(kColourNames[colour & 15]) +
                     ")";
  return colour >= 16 ? name + " blinking" : name;
}

int BrightBackgroundCells(const CellGrid& grid) {
  return static_cast<int>(std::count_if(grid.cells.begin(), grid.cells.end(), [](const ArtCell& c) {
    return c.written && c.brightBackground;
  }));
}

namespace {

// Every cell 0 on 0, as a skeleton whose colours were never chosen is exported (or 16 on 0, its
// blinking form, which a colour record may hold as well).
bool NeverColoured(const CellGrid& grid) {
  int foreground = grid.cells[0].foreground;
  return (foreground & 15) == 0 &&
         std::all_of(grid.cells.begin(), grid.cells.end(), [&](const ArtCell& cell) {
           return cell.written && cell.foreground == foreground && cell.background == 0 &&
                  !cell.brightBackground;
         });
}

void NoteCuts(const CellGrid& grid, ImportedSkeleton& out) {
  if (grid.lastRow >= 0) {
    out.notes.push_back(CutRange("row", "rows", 25, grid.lastRow + 1) +
                        " cut: a skeleton has 24 rows");
  }
  if (grid.lastColumn >= 0) {
    out.notes.push_back(CutRange("column", "columns", 81, grid.lastColumn + 1) +
                        " cut: a skeleton has 80 columns");
  }
}

}  // namespace

void TakeCells(const CellGrid& grid, ImportedSkeleton& out) {
  bool neverColoured = NeverColoured(grid);
  std::array<int, kBackgrounds> backgrounds{};
  int hidden = 0;
  for (size_t index = 0; index < grid.cells.size(); ++index) {
    const ArtCell& cell = grid.cells[index];
    ++backgrounds[cell.background];
    if (!cell.written) continue;
    bool hides = !neverColoured && HidesInk(cell);
    hidden += hides;
    out.rows[index / kRecordLength][index % kRecordLength] =
        static_cast<char>(hides ? ' ' : cell.character);
  }
  NoteCuts(grid, out);
  out.hasColours = true;
  if (neverColoured) {
    out.foreground = grid.cells[0].foreground;
    out.background = 0;
    return;
  }
  if (hidden > 0) {
    out.notes.push_back(std::to_string(hidden) + (hidden == 1 ? " cell draws its" : " cells draw their") +
                        " character in the colour of " + (hidden == 1 ? "its" : "their") +
                        " background, which shows nothing: kept as blanks");
  }
  out.background = MostVoted(backgrounds, 0);
  ForegroundChoice choice = ChooseForeground(grid, out.background);
  out.foreground = choice.foreground;
  if (choice.passedOver >= 0) {
    out.notes.push_back("foreground " + ColourName(choice.passedOver) +
                        ", which most characters have, is the background's colour: the skeleton "
                        "takes foreground " + ColourName(out.foreground) +
                        (choice.byContrast ? ", which stands out most against it"
                                           : ", the next most common"));
  }
  // A cell looks otherwise when its background changes, or its ink does.
  int others = 0;
  for (const ArtCell& cell : grid.cells) {
    others += cell.background != out.background ||
              (ShowsInk(cell) && cell.foreground != out.foreground);
  }
  if (others > 0) {
    out.notes.push_back(std::to_string(others) +
                        (others == 1 ? " cell in other colours" : " cells in other colours") +
                        " than foreground " +
                        ColourName(out.foreground) + " on background " +
                        ColourName(out.background) +
                        ", which the skeleton takes for all its cells");
  }
}

}  // namespace keyform
