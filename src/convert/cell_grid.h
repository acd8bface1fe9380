#pragma once
// A picture of any size as cells, the common ground of the importers that carry colours. Only
// the skeleton's 80 by 24 cells are kept; of the rest, only how far it reached.
#include <array>
#include <cstdint>
#include <string>

#include "convert/skeleton_image.h"

namespace keyform {

/// One imported cell, with colours as numbers (the screen model's Cell packs them in a byte).
struct ArtCell {
  uint8_t character = ' ';
  int foreground = 7;  ///< 0 to 15, 16 to 31 blinking
  int background = 0;  ///< 0 to 7
  bool written = false;  ///< the file put something here (else a blank, 7 on 0, as a screen starts)
  bool brightBackground = false;  ///< a bright background was asked for; this is its dark shade
  bool secondFont = false;  ///< drawn from the second 256 characters of an XBin's own font
};

struct CellGrid {
  std::array<ArtCell, kSkeletonRows * kRecordLength> cells{};
  long long lastRow = -1;     ///< the last row (from 0) written below row 24, if any
  long long lastColumn = -1;  ///< the last column (from 0) written right of column 80, if any
};

/// Writes `cell` at `row`, `column` (from 0): kept inside 80 by 24, else only measured.
void PutCell(CellGrid& grid, long long row, long long column, ArtCell cell);

/// Measures, without walking them, cells `first` to `last` (from 0, `last` excluded) of a
/// picture `width` columns wide: how far they reach below row 24 and right of column 80.
void MeasureCells(CellGrid& grid, long long width, long long first, long long last);

/// Copies the cells into `out`'s rows and takes the skeleton's colours: the background most
/// cells have, and the foreground most cells that show ink have, never the background's own
/// colour; a cell never written counts as a blank, 7 on 0. A glyph drawn in its own background's
/// colour shows nothing and is kept as a blank, unless every cell is 0 on 0: that is a skeleton
/// never coloured, kept with its characters as 0 on 0. Notes the rows and columns cut, the
/// foreground passed over, the glyphs hidden and the cells that look otherwise in the chosen pair.
void TakeCells(const CellGrid& grid, ImportedSkeleton& out);

/// The number of cells of `grid` kept with the dark shade of a bright background they asked for.
int BrightBackgroundCells(const CellGrid& grid);

/// "14 (yellow)", "11 (light cyan) blinking" for 27: how notes name a foreground (0 to 31) or a
/// background (0 to 7).
std::string ColourName(int colour);

}  // namespace keyform
