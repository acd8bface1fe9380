// keyform export N png: the real binary against the converter it calls.
#include <gtest/gtest.h>

#include <cstdio>

#include "convert/png_picture.h"
#include "store/skeleton_files.h"
#include "test/keyform_command.h"
#include "test/need_tool.h"
#include "test/png_reader.h"

namespace keyform {
namespace {

using test::CommandResult;
using test::DecodedPng;
using test::DecodePng;
using test::ReadFile;
using test::RunKeyform;
using test::TempDirectory;
using test::WriteFile;

// Skeleton 3 holds every byte in yellow on blue with a cyan border; skeletons 5 and 9 hold
// capitals, 5 never given colours (a blank colour record), 9 white on blue; skeleton 7's
// border reads 99.
struct PictureCatalogue {
  // The whole file starts as blanks, so a record the constructor does not fill stays blank, among
  // them the colour record of skeleton 5. Skeleton N owns the 25 records from (N - 1) * 25,
  // counted from 0: its text rows, then its colour record.
  std::string data = std::string(kDataFileSize, ' ');

  PictureCatalogue() {
    for (int r = 0; r < kSkeletonRows; ++r) {
      for (int c = 0; c < kRecordLength; ++c) {
        // The bytes run on from row to row: row 1 starts with 80, and row 3 wraps to 0 at column
        // 16. 1920 cells hold each of the 256 values at least seven times.
        data[(50 + r) * 80 + c] = static_cast<char>((r * 80 + c) % 256);
        data[(100 + r) * 80 + c] = static_cast<char>('A' + (r + c) % 26);
        data[(200 + r) * 80 + c] = static_cast<char>('A' + (r + c) % 26);
      }
    }
    // Three fields of two characters: foreground, background, border. Record 74 is the last of
    // skeleton 3 (50 to 74) and reads 14, 1, 3. Six characters replace six, so the records behind
    // keep their places.
    data.replace(74 * 80, 6, "14 1 3");
    // Reads as 7, 1 and 99: the text colours are valid, so the border alone can make an export of
    // skeleton 7 fail.
    data.replace(174 * 80, 6, " 7 199");
    data.replace(224 * 80, 6, "15 1 0");
  }
  void WriteTo(const TempDirectory& directory) const {
    WriteFile(directory / "SKELETON.MNU", FormatNamesFile(DefaultNames()));
    WriteFile(directory / "SKELETON.DAT", data);
  }
  std::array<std::string, kSkeletonRows> Rows(int number) const {
    std::array<std::string, kSkeletonRows> rows;
    // Skeletons count from 1, so number 3 starts at record 50. The colour record is left out; a
    // caller passes the colours separately.
    for (int r = 0; r < kSkeletonRows; ++r) rows[r] = data.substr(((number - 1) * 25 + r) * 80, 80);
    return rows;
  }
};

// Checks the sizes before the pixels, because the loop runs over the pixels of `want` and reads
// `got` at the same index. The first difference is reported as x,y: in a picture 640 wide, index
// 645 is 5,1.
testing::AssertionResult SamePixels(const DecodedPng& want, const DecodedPng& got) {
  if (!got.ok) return testing::AssertionFailure() << got.error;
  if (want.width != got.width || want.height != got.height) {
    return testing::AssertionFailure() << got.width << " by " << got.height << " instead of "
                                         << want.width << " by " << want.height;
  }
  for (size_t i = 0; i < want.pixels.size(); ++i) {
    if (want.pixels[i] != got.pixels[i]) {
      return testing::AssertionFailure() << "pixel " << i % want.width << "," << i / want.width;
    }
  }
  return testing::AssertionSuccess();
}

TEST(PngExportEndToEnd, ThePictureIsTheStoredSkeletonInItsColours) {
  BitmapFont font;
  std::optional<std::string> error = LoadFont(std::nullopt, font);
  KEYFORM_NEED(!error, *error);
  TempDirectory directory;
  PictureCatalogue catalogue;
  catalogue.WriteTo(directory);
  struct Case {
    std::vector<std::string> options;
    // Cell width, scale and border, in that order. The case without options pins the defaults; the
    // others mix the spellings "--cell 9" and "--cell=9" and the order of the options.
    PictureOptions picture;
  } cases[] = {
      {{}, {8, 1, false}},
      {{"--cell", "9"}, {9, 1, false}},
      {{"--scale=3", "--border", "--cell=9"}, {9, 3, true}},
      {{"--border", "--scale", "4"}, {8, 4, true}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"export", "3", "png", "-o", "picture.png"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    SCOPED_TRACE(testing::PrintToString(arguments));
    CommandResult result = RunKeyform(arguments, directory.path());
    ASSERT_EQ(0, result.status) << result.err;
    EXPECT_EQ("", result.out);
    EXPECT_EQ("", result.err);
    std::string bytes = ReadFile(directory / "picture.png");
    // The expected picture is drawn in this process from the catalogue in memory, so the binary's
    // reading of files and options is tested against values given directly.
    EXPECT_TRUE(SamePixels(DecodePng(DrawPng(SkeletonCells(catalogue.Rows(3), 14, 1, 3), font,
                                              c.picture)),
                           DecodePng(bytes)));
  }
  // Standard output when it is no terminal: the same bytes.
  CommandResult piped =
      RunKeyform({"export", "3", "png", "--border", "--scale", "4"}, directory.path());
  EXPECT_EQ(0, piped.status) << piped.err;
  // picture.png is still the one from the last case above, so the piped run must use that case's
  // options; reordering the cases breaks this comparison.
  EXPECT_TRUE(ReadFile(directory / "picture.png") == piped.out);
  EXPECT_EQ(catalogue.data, ReadFile(directory / "SKELETON.DAT"));

  // Never coloured: black on black, the border black too.
  CommandResult blank = RunKeyform({"export", "5", "png", "--border"}, directory.path());
  ASSERT_EQ(0, blank.status) << blank.err;
  DecodedPng black = DecodePng(blank.out);
  ASSERT_TRUE(black.ok) << black.error;
  // 80 cells of 8 plus 2 * 40 of border; the height is 24 rows of 16 plus 2 * 24.
  EXPECT_EQ(720, black.width);
  EXPECT_EQ(432, black.height);
  // Skeleton 5 is full of capitals, so a picture of zeros shows that the text is black as well as
  // its background.
  EXPECT_EQ(std::vector<uint32_t>(black.pixels.size(), 0), black.pixels);
}

TEST(PngExportEndToEnd, AFontFileIsTakenFromTheDirectoryAndMissingGlyphsAreNamed) {
  TempDirectory directory;
  PictureCatalogue catalogue;
  catalogue.WriteTo(directory);
  // A hex font of capitals only, each a solid block: skeleton 9 needs nothing else.
  std::string hex;
  // A line is the code in four hex digits, a colon and the glyph: 32 digits are 16 bytes, one for
  // each row of 8 dots, and F sets them all.
  for (int c = 'A'; c <= 'Z'; ++c) {
    char code[8];
    std::snprintf(code, sizeof code, "%04X", c);
    hex += std::string(code) + ":" + std::string(32, 'F') + "\n";
  }
  WriteFile(directory / "capitals.hex", hex);
  TempDirectory elsewhere;
  // Started in another directory, so the relative names of both the font and the picture have to
  // be resolved against the one given with -C.
  CommandResult nine = RunKeyform({"-C", directory.path().string(), "export", "9", "png",
                                   "--font", "capitals.hex", "-o", "nine.png"},
                                  elsewhere.path());
  ASSERT_EQ(0, nine.status) << nine.err;
  EXPECT_EQ("", nine.err);
  DecodedPng solid = DecodePng(ReadFile(directory / "nine.png"));
  ASSERT_TRUE(solid.ok) << solid.error;
  // With all dots set, the white foreground covers the blue background completely, and no border
  // was asked for.
  EXPECT_EQ(std::vector<uint32_t>(solid.pixels.size(), 0xFFFFFF), solid.pixels);

  CommandResult three = RunKeyform({"export", "3", "png", "--font", "capitals.hex", "-o", "3.png"},
                                   directory.path());
  // Missing glyphs are reported, but the export still succeeds.
  EXPECT_EQ(0, three.status) << three.err;
  // Found at position 0, so the message opens the error output. Skeleton 3 holds byte 0 too, yet
  // the list starts with code 1.
  EXPECT_EQ(0u, three.err.find("keyform: the font has no glyph for U+263A (code 1), U+263B (code 2)"))
      << three.err;
  EXPECT_EQ(std::string::npos, three.err.find("(code 65)")) << "A is in the font";
  EXPECT_EQ(std::string::npos, three.err.find("(code 32)")) << "a blank needs no glyph";
}

TEST(PngExportEndToEnd, MistakesExitWith2AndFileProblemsWith1LeavingTheOldPicture) {
  TempDirectory directory;
  PictureCatalogue catalogue;
  catalogue.WriteTo(directory);
  WriteFile(directory / "text.txt", "no font here\n");
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string message;
  } cases[] = {
      {{"export", "3", "png", "--cell", "7"}, 2, "--cell is 8 or 9, not '7'"},
      {{"export", "3", "png", "--cell=8.5"}, 2, "--cell is 8 or 9, not '8.5'"},
      {{"export", "3", "png", "--scale", "0"}, 2, "--scale is 1, 2, 3 or 4, not '0'"},
      {{"export", "3", "png", "--scale", "5"}, 2, "--scale is 1, 2, 3 or 4, not '5'"},
      {{"export", "3", "png", "--border=yes"}, 2, "--border takes no value"},
      {{"export", "3", "bas", "--border"}, 2, "--border applies to png only"},
      {{"export", "3", "ans", "--font", "x.hex"}, 2, "--font applies to png only"},
      {{"export", "3", "utf8", "--cell", "9"}, 2, "--cell applies to png only"},
      {{"export", "3", "png", "--font", "none.hex"}, 1,
       "none.hex: cannot read: No such file or directory"},
      {{"export", "3", "png", "--font", "text.txt"}, 1,
       "text.txt: cannot read: Not a hex, PSF1 or PSF2 font"},
      {{"export", "7", "png", "--border"}, 1,
       "SKELETON.DAT: cannot export: Border colour 99 in the colour record of skeleton 7 cannot "
       "be shown (0 to 15)"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    // Each case names the same existing file as its target, so a failing run has something to
    // spoil.
    arguments.insert(arguments.end(), {"-o", "old.png"});
    SCOPED_TRACE(testing::PrintToString(arguments));
    // Written anew for each case, so that damage done by one run is not blamed on the next.
    WriteFile(directory / "old.png", "the old picture");
    CommandResult result = RunKeyform(arguments, directory.path());
    EXPECT_EQ(c.status, result.status);
    // Compares the first line only; further lines may follow it. Without a newline, npos + 1 wraps
    // to 0 and the empty string fails the comparison.
    EXPECT_EQ("keyform: " + c.message + "\n", result.err.substr(0, result.err.find('\n') + 1));
    EXPECT_EQ("", result.out);
    EXPECT_EQ("the old picture", ReadFile(directory / "old.png"));
  }
  // Without --border the border colour is not drawn, so it need not be one a PC has.
  EXPECT_EQ(0, RunKeyform({"export", "7", "png", "-o", "old.png"}, directory.path()).status);
}

}  // namespace
}  // namespace keyform
