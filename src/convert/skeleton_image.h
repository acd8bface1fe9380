#pragma once
// A skeleton as the converters see it, apart from the files it is kept in.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/store.h"

namespace keyform {

/// The 24 rows of 80 CP437 bytes (the 80th cell of row 24 included), the colours, the name and
/// the colour record the colours were read from.
struct SkeletonImage {
  std::array<std::string, kSkeletonRows> rows = BlankTexts<kSkeletonRows>(kRecordLength);
  int foreground = 7;  ///< 0 to 15, 16 to 31 blinking
  int background = 0;  ///< 0 to 7
  int border = 0;      ///< 0 to 15, for a format that draws the screen around the skeleton
  std::string name;    ///< CP437, as the catalogue holds it
  std::string colourRecord = std::string(kRecordLength, ' ');  ///< as stored, for the BASIC lines
};

/// What an importer read out of a file: rows always; colours only from formats that have them.
struct ImportedSkeleton {
  std::array<std::string, kSkeletonRows> rows = BlankTexts<kSkeletonRows>(kRecordLength);
  bool hasColours = false;
  int foreground = 7;
  int background = 0;
  std::optional<int> border;       ///< 0 to 15, from formats that name one (with the colours)
  std::vector<std::string> notes;  ///< what did not fit a skeleton, one line each
};

/// How an importer reads the text of a file that does not say: as CP437, as UTF-8, or guessed.
enum class TextEncoding { kGuess, kCp437, kUtf8 };

/// What the user tells an importer where the file itself does not.
struct ImportSettings {
  TextEncoding encoding = TextEncoding::kGuess;  ///< for ANSI art
  int width = 0;  ///< columns of a BIN, or ANSI art's wrap column, without SAUCE; 0 for 80
  std::optional<long> startLine;  ///< the BASIC line a bas import runs from; its first if none
};

/// "row 25" or "rows 25 to 30": how a note names what was cut (`plural` for more than one).
std::string CutRange(std::string_view singular, std::string_view plural, long long first,
                     long long last);

/// The PC text-mode attribute of a cell: blink bit, background 0-7, foreground 0-15.
uint8_t CellAttribute(int foreground, int background);

/// The skeleton's foreground (16 to 31 when the blink bit is set) and background of `attribute`.
void ColoursOfAttribute(uint8_t attribute, int& foreground, int& background);

/// The note for rows holding bytes that the editor's redraw and BASIC's PRINT act on (7, 9, 10,
/// 12, 13, 28, 29): how many and where the first is. Nothing when there are none.
std::optional<std::string> ActingBytesNote(const std::array<std::string, kSkeletonRows>& rows);

}  // namespace keyform
