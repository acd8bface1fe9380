#pragma once
// The text of SKELETON.BAS for one skeleton: a COLOR line, one PRINT line a row, RETURN.
// Pure, so the function menu and the command line write the same bytes.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/store.h"

namespace keyform {

/// The longest program line BASIC loads, line number included, CR LF not.
inline constexpr size_t kMaxBasicLineLength = 255;

/// The 26 numbered lines from `start` (CR LF after each) and the end-of-file byte 26. Each PRINT
/// line paints its screen row as the design editor shows the skeleton (row 24 of 79), so that
/// control codes move nothing: 0, 26 and 34 are written as CHR$(n) (a run as STRING$(k,n))
/// beside the quoted text, a glyph that PRINT would act on as a blank and a POKE after it;
/// other bytes as they are. A file with POKEs starts with LOCATE 1,1 on its COLOR line. The
/// rows themselves are not changed.
std::string FormatBasicProgram(const std::array<std::string, kSkeletonRows>& rows,
                               std::string_view colourRecord, long start);

/// A row whose PRINT line from `start` would be longer than BASIC loads.
struct OverlongRow {
  int row = 0;        ///< 1 to 24
  size_t length = 0;  ///< the line's characters, number included
};

/// Every row whose line in FormatBasicProgram's text exceeds kMaxBasicLineLength, in order.
std::vector<OverlongRow> FindOverlongRows(const std::array<std::string, kSkeletonRows>& rows,
                                          long start);

/// Why a generation with the rows `overlong` (not empty) is refused, in CP437: the rows, BASIC's
/// line limit, and what costs the length.
std::string OverlongRowsCause(const std::vector<OverlongRow>& overlong);

/// What a file report says when rows are too long for BASIC: nothing failed to write.
inline constexpr std::string_view kNotWritten = "not written";

}  // namespace keyform
