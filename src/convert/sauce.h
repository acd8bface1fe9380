#pragma once
// SAUCE: the 128-byte record that ANSI-art tools keep at the very end of a file, after byte 26.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace keyform {

inline constexpr size_t kSauceLength = 128;

struct SauceRecord {
  std::string title;   ///< CP437, at most 35 bytes (written cut or padded with blanks)
  std::string date;    ///< CCYYMMDD
  uint32_t fileSize = 0;  ///< the bytes before the end-of-file byte
  uint8_t dataType = 0;
  uint8_t fileType = 0;
  uint16_t tInfo1 = 0;
  uint16_t tInfo2 = 0;
  uint16_t tInfo3 = 0;
  uint16_t tInfo4 = 0;
  uint8_t flags = 0;  ///< ANSiFlags (kIceColours)
};

/// ANSiFlags bit 0: bit 7 of an attribute (SGR 5 in ANSI) brightens the background, no blinking.
inline constexpr uint8_t kIceColours = 1;

/// The 128 bytes of `sauce`: author and group blank, no comments, font "IBM VGA".
std::string FormatSauce(const SauceRecord& sauce);

/// A file's contents apart from its SAUCE record: the content, and the record when there is one.
struct SauceSplit {
  std::string_view content;  ///< before the end-of-file byte that precedes the record
  std::optional<SauceRecord> sauce;
};

/// Splits `file` into its content and its SAUCE record (with its comment block, and the byte 26
/// before them). A file without a record is all content.
SauceSplit SplitSauce(std::string_view file);

}  // namespace keyform
