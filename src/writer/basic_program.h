#pragma once
// The text of SKELETON.BAS for one skeleton: a COLOR line, one PRINT line a row, RETURN.
// Pure, so the function menu and the command line write the same bytes.
#include <array>
#include <string>
#include <string_view>

#include "store/store.h"

namespace keyform {

/// The 26 numbered lines from `start` (CR LF after each) and the end-of-file byte 26. Row 24
/// is cut to 79 characters in the output; the rows themselves are not changed.
std::string FormatBasicProgram(const std::array<std::string, kSkeletonRows>& rows,
                               std::string_view colourRecord, long start);

}  // namespace keyform
