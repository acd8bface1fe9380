#include "convert/skeleton_formats.h"

#include <gtest/gtest.h>

#include "convert/sauce.h"

namespace keyform {
namespace {

// Every byte 0 to 255 in the rows, each in several places.
SkeletonImage EveryByte() {
  SkeletonImage image;
  for (int r = 0; r < kSkeletonRows; ++r) {
    for (int c = 0; c < kRecordLength; ++c) {
      image.rows[r][c] = static_cast<char>((r * 80 + c * 7) % 256);
    }
  }
  image.foreground = 11;
  image.background = 5;
  image.name = "EVERY BYTE";
  return image;
}

TEST(SkeletonFormatsTest, EveryExportReadsBackAsTheSameRowsAndColours) {
  SkeletonImage image = EveryByte();
  ExportSettings settings;
  settings.date = "20261222";
  for (const ImportFormatEntry& entry : ImportFormats()) {
    const ExportFormatEntry* exportEntry = FindExportFormat(entry.name);
    ASSERT_TRUE(exportEntry) << entry.name;
    Exported exported = ExportSkeleton(exportEntry->format, image, settings);
    ASSERT_EQ(entry.format, DetectImportFormat(exported.bytes, "x" + std::string(entry.extension)))
        << entry.name;
    ImportedSkeleton read;
    ASSERT_FALSE(ImportSkeleton(entry.format, exported.bytes, read)) << entry.name;
    for (int r = 0; r < kSkeletonRows; ++r) {
      std::string expected = image.rows[r];
      for (char& byte : expected) {
        // A blank is byte 0's glyph; ANSI files cannot carry four bytes.
        bool lost = entry.format == ImportFormat::kUtf8 ? byte == 0
                    : entry.format == ImportFormat::kAnsi
                        ? byte == 10 || byte == 13 || byte == 26 || byte == 27
                        : false;
        if (lost) byte = ' ';
      }
      EXPECT_EQ(expected, read.rows[r]) << entry.name << " row " << r + 1;
    }
    EXPECT_EQ(entry.format != ImportFormat::kUtf8, read.hasColours) << entry.name;
    if (read.hasColours) {
      EXPECT_EQ(11, read.foreground) << entry.name;
      EXPECT_EQ(5, read.background) << entry.name;
    }
  }
}

TEST(SkeletonFormatsTest, TheFormatIsToldByMagicThenSauceThenExtension) {
  SauceRecord sauce;
  auto withSauce = [&](int dataType, int fileType) {
    sauce.dataType = static_cast<uint8_t>(dataType);
    sauce.fileType = static_cast<uint8_t>(fileType);
    return "data\x1a" + FormatSauce(sauce);
  };
  struct Case {
    std::string file;
    const char* path;
    std::optional<ImportFormat> format;
  } cases[] = {
      {"XBIN\x1a rest", "art.ans", ImportFormat::kXBin},
      {withSauce(5, 40), "art.ans", ImportFormat::kBinaryText},
      {withSauce(1, 1), "art.bin", ImportFormat::kAnsi},
      {withSauce(1, 0), "art.txt", ImportFormat::kAnsi},
      {withSauce(6, 0), "art", ImportFormat::kXBin},
      {withSauce(2, 0), "art.BIN", ImportFormat::kBinaryText},  // a bitmap: the extension tells
      {"plain", "notes.TXT", ImportFormat::kUtf8},
      {"plain", "art.Ans", ImportFormat::kAnsi},
      {"plain", "art.xb", ImportFormat::kXBin},
      {"plain", "art.png", std::nullopt},
      {"plain", "README", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.format, DetectImportFormat(c.file, c.path)) << c.path;
  }
}

}  // namespace
}  // namespace keyform
