#include "convert/cell_grid.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <string>

namespace keyform {

void PutCell(CellGrid& grid, int row, int column, ArtCell cell) {
  assert(row >= 0 && column >= 0);
  if (row >= kSkeletonRows) grid.lastRow = std::max(grid.lastRow, row);
  if (column >= kRecordLength) grid.lastColumn = std::max(grid.lastColumn, column);
  if (row >= kSkeletonRows || column >= kRecordLength) return;
  cell.written = true;
  grid.cells[static_cast<size_t>(row) * kRecordLength + column] = cell;
}

void TakeCells(const CellGrid& grid, ImportedSkeleton& out) {
  std::array<int, 32 * 8> votes{};
  for (size_t index = 0; index < grid.cells.size(); ++index) {
    const ArtCell& cell = grid.cells[index];
    if (!cell.written) continue;
    out.rows[index / kRecordLength][index % kRecordLength] = static_cast<char>(cell.character);
    ++votes[cell.foreground * 8 + cell.background];
  }
  if (grid.lastRow >= 0) {
    out.notes.push_back(CutRange("row", "rows", 25, grid.lastRow + 1) +
                        " cut: a skeleton has 24 rows");
  }
  if (grid.lastColumn >= 0) {
    out.notes.push_back(CutRange("column", "columns", 81, grid.lastColumn + 1) +
                        " cut: a skeleton has 80 columns");
  }
  int chosen = 7 * 8;  // white on black when no cell was written
  int total = 0;
  for (int pair = 0; pair < static_cast<int>(votes.size()); ++pair) {
    total += votes[pair];
    if (votes[pair] > votes[chosen]) chosen = pair;
  }
  out.hasColours = true;
  out.foreground = chosen / 8;
  out.background = chosen % 8;
  int others = total - votes[chosen];
  if (others > 0) {
    out.notes.push_back(std::to_string(others) + " cells in other colours than foreground " +
                        std::to_string(out.foreground) + " on background " +
                        std::to_string(out.background) +
                        ", which the skeleton takes for all its cells");
  }
}

}  // namespace keyform
