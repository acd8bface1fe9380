#pragma once
// The text of SKELETON.BAS for one skeleton: a COLOR line, one PRINT line a row, RETURN.
// Pure, so the function menu and the command line write the same bytes.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "store/store.h"

namespace keyform {

/// The longest program line BASIC loads, line number included, CR LF not.
inline constexpr size_t kMaxBasicLineLength = 255;

/// The 26 numbered lines from `start` (CR LF after each) and the end-of-file byte 26. Each PRINT
/// line paints its screen row as the design editor shows the skeleton (row 24 of 79), so that
/// control codes move nothing: 0, 26 and 34 are written as CHR$(n) (a run as STRING$(k,n))
/// beside the quoted text, a glyph that PRINT would act on as a blank and a POKE after it;
/// other bytes as they are. The rows themselves are not changed.
std::string FormatBasicProgram(const std::array<std::string, kSkeletonRows>& rows,
                               std::string_view colourRecord, long start);

/// A row whose PRINT line from `start` would be longer than BASIC loads.
struct OverlongRow {
  int row = 0;        ///< 1 to 24
  size_t length = 0;  ///< the line's characters, number included
};

/// The first row whose line in FormatBasicProgram's text exceeds kMaxBasicLineLength, if any.
std::optional<OverlongRow> FindOverlongRow(const std::array<std::string, kSkeletonRows>& rows,
                                           long start);

/// Why a generation with `overlong` is refused, for the report that names the file.
std::string OverlongRowCause(const OverlongRow& overlong);

}  // namespace keyform
