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
  bool brightBackground = false;  ///< a bright background was asked for; this is its dark shade
};

struct CellGrid {
  std::array<ArtCell, kSkeletonRows * kRecordLength> cells{};
  int lastRow = -1;     ///< the last row (from 0) written below row 24, if any
  int lastColumn = -1;  ///< the last column (from 0) written right of column 80, if any
};

/// Writes `cell` at `row`, `column` (from 0): kept inside 80 by 24, else only measured.
void PutCell(CellGrid& grid, int row, int column, ArtCell cell);

/// Copies the cells into `out`'s rows and takes the skeleton's colours: the background most
/// written cells have, and the foreground most cells that show ink have, never the background's
/// own colour. Notes the rows and columns cut, the foreground passed over and the cells that look
/// otherwise in the chosen pair.
void TakeCells(const CellGrid& grid, ImportedSkeleton& out);

/// The number of cells of `grid` kept with the dark shade of a bright background they asked for.
int BrightBackgroundCells(const CellGrid& grid);

}  // namespace keyform
