#pragma once
// A picture of any size as cells, the common ground of the importers that carry colours. Only
// the skeleton's 80 by 24 cells are kept; of the rest, only how far it reached.
#include <array>
#include <cstdint>

#include "convert/skeleton_image.h"

namespace keyform {

/// One imported cell, with colours as numbers (the screen model's Cell packs them in a byte).
struct ArtCell {
  uint8_t character = ' ';
  int foreground = 7;  ///< 0 to 15, 16 to 31 blinking
  int background = 0;  ///< 0 to 7
  bool written = false;  ///< the file put something here (unwritten cells do not vote on colours)
};

struct CellGrid {
  std::array<ArtCell, kSkeletonRows * kRecordLength> cells{};
  int lastRow = -1;     ///< the last row (from 0) written below row 24, if any
  int lastColumn = -1;  ///< the last column (from 0) written right of column 80, if any
};

/// Writes `cell` at `row`, `column` (from 0): kept inside 80 by 24, else only measured.
void PutCell(CellGrid& grid, int row, int column, ArtCell cell);

/// Copies the cells into `out`'s rows and takes as the skeleton's colours the pair that most
/// written cells have; notes the rows and columns cut and the cells in other colours.
void TakeCells(const CellGrid& grid, ImportedSkeleton& out);

}  // namespace keyform
