/*
 * Tests the format tables, detection and import together with the real converters, on files built
 * in memory. The round trip exports one image to each format that can be read back, detects the
 * format from the result, imports it and compares rows and colours, allowing for what a format
 * cannot carry. The other tests feed small files to detection and to the utf8 import and check the
 * chosen format or the exact notes. No state passes from one test to another.
 */
#include "convert/skeleton_formats.h"

#include <gtest/gtest.h>

#include "convert/sauce.h"
#include "test/test_support.h"

namespace keyform {
namespace {

// Every byte 0 to 255 in the rows, each in several places.
SkeletonImage EveryByte() {
  // The step of 7 shares no factor with 256, so the 80 cells of a row hold 80 different bytes. The
  // row step of 80 shifts the start through 16 offsets (0, 80, 160, 240, 64 and so on), so the
  // first 16 rows hold each byte five times.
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

// The loop runs over ImportFormats and finds the export by the same name, so a new import format
// is covered without a change here, but fails unless an export format shares its name.
TEST(SkeletonFormatsTest, EveryExportReadsBackAsTheSameRowsAndColours) {
  // Coloured, and never coloured (0 on 0): both come back as they were.
  for (auto [foreground, background] : {std::pair{11, 5}, std::pair{0, 0}}) {
  SkeletonImage image = EveryByte();
  image.foreground = foreground;
  image.background = background;
  // Both replacements are six characters long, so the record keeps its length. The blank one
  // stands for a skeleton that was never coloured.
  image.colourRecord.replace(0, 6, foreground == 0 ? "      " : "11 5 0");  // bas's colours
  ExportSettings settings;
  settings.date = "20261222";
  for (const ImportFormatEntry& entry : ImportFormats()) {
    const ExportFormatEntry* exportEntry = FindExportFormat(entry.name);
    ASSERT_TRUE(exportEntry) << entry.name;
    Exported exported = ExportSkeleton(exportEntry->format, image, settings);
    // A utf8 export has neither XBin magic nor a SAUCE record, so there the extension in this
    // made-up path has to decide.
    DetectedFormat detected = DetectImportFormat(exported.bytes, "x." + std::string(entry.name));
    ASSERT_EQ(entry.format, detected.format) << entry.name;
    ImportedSkeleton read;
    // An empty result means success, hence ASSERT_FALSE on an import that should work.
    ASSERT_FALSE(ImportSkeleton(entry.format, exported.bytes, read)) << entry.name;
    // BASIC lines paint the rows as the editor shows them, control codes acted on, and never
    // the last cell.
    std::array<std::string, kSkeletonRows> painted = test::ShownRows(image.rows);
    painted[23][79] = ' ';
    for (int r = 0; r < kSkeletonRows; ++r) {
      std::string expected = entry.format == ImportFormat::kBasic ? painted[r] : image.rows[r];
      for (char& byte : expected) {
        // A blank is byte 0's glyph; ANSI files cannot carry five bytes.
        bool lost = entry.format == ImportFormat::kUtf8 ? byte == 0
                    : entry.format == ImportFormat::kAnsi
                        ? byte == 9 || byte == 10 || byte == 13 || byte == 26 || byte == 27
                        : false;
        if (lost) byte = ' ';
      }
      EXPECT_EQ(expected, read.rows[r]) << entry.name << " row " << r + 1;
    }
    // The bas import must report colours even when the record was blank, as in the 0 on 0 round.
    EXPECT_EQ(entry.format != ImportFormat::kUtf8, read.hasColours) << entry.name;
    if (read.hasColours) {
      EXPECT_EQ(foreground, read.foreground) << entry.name;
      EXPECT_EQ(background, read.background) << entry.name;
      // Only the bytes the redraw acts on are worth a word: nothing about colours or cells.
      for (const std::string& note : read.notes) {
        // The phrase comes from ActingBytesNote, so a note with other wording, such as one about
        // cut columns, fails the test.
        EXPECT_NE(std::string::npos, note.find("act on")) << entry.name << ": " << note;
      }
    }
  }
  }
}

TEST(SkeletonFormatsTest, TheFormatIsToldByMagicThenSauceThenExtension) {
  SauceRecord sauce;
  auto withSauce = [&](int dataType, int fileType) {
    // The captured record is shared by all the cases, so both fields are set on each call and
    // nothing is left over from the call before.
    sauce.dataType = static_cast<uint8_t>(dataType);
    sauce.fileType = static_cast<uint8_t>(fileType);
    return "data\x1a" + FormatSauce(sauce);
  };
  // At most one of format and unread is set in a case; with both empty, as for art.gif, detection
  // must tell nothing.
  struct Case {
    std::string file;
    const char* path;
    std::optional<ImportFormat> format;
    const char* unread;  // the name of a format keyform knows but does not read
  } cases[] = {
      {"XBIN\x1a rest", "art.ans", ImportFormat::kXBin, nullptr},
      {withSauce(5, 40), "art.ans", ImportFormat::kBinaryText, nullptr},
      {withSauce(1, 1), "art.bin", ImportFormat::kAnsi, nullptr},
      {withSauce(1, 0), "art.txt", ImportFormat::kAnsi, nullptr},
      {withSauce(6, 0), "art", ImportFormat::kXBin, nullptr},
      {withSauce(2, 0), "art.BIN", ImportFormat::kBinaryText, nullptr},  // a bitmap: the name tells
      {withSauce(1, 4), "art.ans", std::nullopt, "pcb"},
      {withSauce(1, 8), "art", std::nullopt, "tnd"},
      {withSauce(1, 0), "art.adf", std::nullopt, "adf"},  // the name of a refused format wins
      {withSauce(5, 40), "art.IDF", std::nullopt, "idf"},
      {"XBIN\x1a rest", "art.tnd", std::nullopt, "tnd"},
      {"plain", "notes.TXT", ImportFormat::kUtf8, nullptr},
      {"plain", "a.utf8", ImportFormat::kUtf8, nullptr},
      {"plain", "A.UTF8", ImportFormat::kUtf8, nullptr},
      {"plain", "art.Ans", ImportFormat::kAnsi, nullptr},
      {"plain", "art.xb", ImportFormat::kXBin, nullptr},
      {"plain", "art.XB", ImportFormat::kXBin, nullptr},
      {"plain", "readme.asc", ImportFormat::kAnsi, nullptr},
      {"plain", "group.NFO", ImportFormat::kAnsi, nullptr},
      {"plain", "file_id.diz", ImportFormat::kAnsi, nullptr},
      {"plain", "out.bas", ImportFormat::kBasic, nullptr},
      {"plain", "MENU.BAS", ImportFormat::kBasic, nullptr},
      {"plain", "art.PNG", std::nullopt, "png"},
      {"plain", "art.adf", std::nullopt, "adf"},
      {"plain", "art.idf", std::nullopt, "idf"},
      {"plain", "art.pcb", std::nullopt, "pcb"},
      {"plain", "art.tnd", std::nullopt, "tnd"},
      {"plain", "art.gif", std::nullopt, nullptr},
      {"plain", "README", std::nullopt, nullptr},
  };
  for (const Case& c : cases) {
    DetectedFormat detected = DetectImportFormat(c.file, c.path);
    EXPECT_EQ(c.format, detected.format) << c.path;
    // A missing entry compares as an empty string, so a case that expects none also fails when one
    // is found.
    EXPECT_EQ(c.unread ? c.unread : "", detected.unread ? detected.unread->name : "") << c.path;
  }
  EXPECT_TRUE(FindUnreadFormat("png")->written);
  EXPECT_FALSE(FindUnreadFormat("adf")->written);
}

TEST(SkeletonFormatsTest, TextWithEscapeSequencesSuggestsAns) {
  ImportedSkeleton read;
  ASSERT_FALSE(ImportSkeleton(ImportFormat::kUtf8, "\x1b[1;31mRED\x1b[0m\n", read));
  EXPECT_EQ((std::vector<std::string>{
                "2 ANSI escape sequences read as characters: --format ans reads the file as ANSI "
                "art"}),
            read.notes);
  // The sequences stay in the row as characters: 7 for the first, 3 for RED and 4 for the last
  // make 14, and the 15th is the blank the row was filled with.
  EXPECT_EQ("\x1b[1;31mRED\x1b[0m ", read.rows[0].substr(0, 15));
}

TEST(SkeletonFormatsTest, AnImportNamesTheBytesTheRedrawActsOn) {
  struct Case {
    std::string text;  // a utf8 file
    std::string note;  // empty for none
  } cases[] = {
      {"plain\n", ""},
      // U+25CB and U+266A are bytes 9 and 13 as typing maps them; U+2192 is 26, left alone.
      {"ab\u2192\n\n   \u25CBx\u266A\n",
       "2 cells hold bytes that the editor's redraw and BASIC's PRINT act on (7, 9, 10, 12, 13, "
       "28, 29), the first at row 3, column 4 (byte 9)"},
      {"\u2022\n", "1 cell holds a byte that the editor's redraw and BASIC's PRINT act on (7, 9, "
                    "10, 12, 13, 28, 29), at row 1, column 1 (byte 7)"},
  };
  for (const Case& c : cases) {
    ImportedSkeleton read;
    ASSERT_FALSE(ImportSkeleton(ImportFormat::kUtf8, c.text, read));
    // Whole lists are compared, so an extra note fails as well as a missing one.
    std::vector<std::string> expected;
    if (!c.note.empty()) expected.push_back(c.note);
    EXPECT_EQ(expected, read.notes) << c.text;
  }
}

}  // namespace
}  // namespace keyform
