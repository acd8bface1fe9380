/*
 * Builds small fonts in memory in each supported format, feeds them to the parser and checks
 * glyphs, missing codes and error texts. One formula gives the pixel rows for both the built fonts
 * and the expected results, so a glyph filed under the wrong code shows up as a mismatch. The
 * builders return plain byte strings, which the tests then compress, cut short or patch at
 * computed offsets. The later tests go through real files: temporary ones, then the installed GNU
 * Unifont.
 */
#include "convert/bitmap_font.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <bitset>
#include <cstdio>

#include "console/cp437.h"
#include "test/need_tool.h"
#include "test/test_support.h"

namespace keyform {
namespace {

// Restates the parser's rule, whose own helper is local to its source file. These three codes are
// neither drawn nor reported missing.
bool IsBlank(int code) { return code == 0 || code == ' ' || code == 255; }

// Every code's glyph differs from every other's in its first row.
uint8_t TestRow(int code, int row) { return static_cast<uint8_t>(code + row * 17); }

// Pads with zeros to at least `digits` places, so 0x41 with 4 gives "0041". A larger value is not
// cut.
std::string Hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

// For 'A' (65) the line starts "0041:4152": row 0 is 65 and row 1 is 65 + 17 = 82.
std::string HexLine(char32_t codePoint, int code) {
  std::string line = Hex(codePoint, 4) + ":";
  for (int row = 0; row < kGlyphHeight; ++row) line += Hex(TestRow(code, row), 2);
  return line + "\n";
}

// A hex font with the test glyph of every non-blank code, from code 254 down, among glyphs the
// reader must pass over: a control picture, a wide glyph and a second glyph for 'A'.
std::string TestHexFont(int without = -1) {
  // Both glyphs are 64 digits wide, which is an error for a wanted character. They pass only
  // because the parser skips unwanted code points before it looks at the width.
  std::string text = "0000:" + std::string(64, 'A') + "\n4E00:" + std::string(64, 'F') + "\n";
  for (int code = 254; code >= 1; --code) {
    if (!IsBlank(code) && code != without) text += HexLine(Cp437ToUnicode(code), code);
  }
  // The parser stops once all 253 wanted glyphs are found, so it reaches this line only when
  // `without` leaves one out. For 'A' itself left out, this blank glyph would be the one taken.
  return text + "0041:" + std::string(32, '0') + "\n";
}

// Lowest byte first: 256 becomes 00 01 00 00.
void AppendLittle32(std::string& bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>(value >> (8 * i));
}

// PSF fonts keep the glyph of code c at index 255 - c, so only a table read right finds it.
std::string TestPsf1(bool table) {
  // Mode 2 announces a table and leaves bit 0 clear, which means 256 glyphs; the last byte is the
  // height, 16.
  std::string bytes = {'\x36', '\x04', static_cast<char>(table ? 2 : 0), '\x10'};
  for (int index = 0; index < 256; ++index) {
    int code = table ? 255 - index : index;
    for (int row = 0; row < kGlyphHeight; ++row) bytes += static_cast<char>(TestRow(code, row));
  }
  // Each entry takes 8 bytes. Were the sequence counted, glyph 0 would claim U+0041 first, and 'A'
  // would get the glyph of code 255.
  for (int index = 0; table && index < 256; ++index) {
    char32_t codePoint = Cp437ToUnicode(static_cast<uint8_t>(255 - index));
    // A sequence after FFFE names no single character and must not count.
    bytes += {static_cast<char>(codePoint), static_cast<char>(codePoint >> 8), '\xFE', '\xFF',
              '\x41', '\x00', '\xFF', '\xFF'};
  }
  return bytes;
}

// Other sizes give a well-formed font that the parser must refuse. A row is rounded up to whole
// bytes, so a width of 9 takes 2 bytes a row and 32 a glyph.
std::string TestPsf2(uint32_t width = 8, uint32_t height = 16) {
  std::string bytes = "\x72\xB5\x4A\x86";
  // In file order: version, header size, flags (1 for a table), glyph count, bytes a glyph,
  // height, width.
  for (uint32_t value : {0u, 32u, 1u, 256u, height * ((width + 7) / 8), height, width}) {
    AppendLittle32(bytes, value);
  }
  for (int index = 0; index < 256; ++index) {
    for (uint32_t row = 0; row < height * ((width + 7) / 8); ++row) {
      bytes += static_cast<char>(TestRow(255 - index, static_cast<int>(row)));
    }
  }
  for (int index = 0; index < 256; ++index) {
    AppendUtf8(bytes, Cp437ToUnicode(static_cast<uint8_t>(255 - index)));
    // The literal is split because "\xFEA" would be read as one hex escape.
    bytes += "\xFE" "A\xFF";
  }
  return bytes;
}

std::string Gzip(std::string_view bytes) {
  z_stream stream{};
  // Adding 16 to the window bits asks zlib for a gzip wrapper, whose first bytes the parser
  // recognises.
  deflateInit2(&stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // Room for the worst case lets a single deflate call with Z_FINISH write everything.
  std::string out(deflateBound(&stream, bytes.size()) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

std::string WithCrLf(std::string text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

std::string Lowercase(std::string text) {
  // The cast matters because tolower is undefined for negative char values.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

TEST(BitmapFontTest, EveryFormatGivesEachCodeItsOwnGlyphAndBlanksZeroSpaceAnd255) {
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"hex", TestHexFont()},
      {"hex, CR LF and lowercase", WithCrLf(Lowercase(TestHexFont()))},
      {"gzip'ed hex", Gzip(TestHexFont())},
      {"PSF1 without a table", TestPsf1(false)},
      {"PSF1 with a table", TestPsf1(true)},
      {"PSF2 with a table", TestPsf2()},
      {"gzip'ed PSF2", Gzip(TestPsf2())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BitmapFont font;
    font.glyphs[' '][3] = 0xFF;  // left from an earlier font: must not survive
    ASSERT_EQ(std::nullopt, ParseBitmapFont(c.bytes, font));
    for (int code = 0; code < 256; ++code) {
      for (int row = 0; row < kGlyphHeight; ++row) {
        ASSERT_EQ(IsBlank(code) ? 0 : TestRow(code, row), font.glyphs[code][row])
            << "code " << code << " row " << row;
      }
    }
    EXPECT_TRUE(font.missing.none());
  }
}

TEST(BitmapFontTest, CodesWithoutAGlyphAreBlankAndTheNoteNamesThoseInUse) {
  std::string psf1 = TestPsf1(true);
  // The table entry of code 2 (index 253) names a character of no CP437 code instead.
  size_t entry = 4 + 256 * 16 + 253 * 8;
  psf1[entry] = '\x00';
  psf1[entry + 1] = '\x4E';
  struct Case {
    const char* name;
    std::string bytes;
    int missing;
  } cases[] = {
      {"hex", TestHexFont(176), 176},
      {"PSF1", psf1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BitmapFont font;
    ASSERT_EQ(std::nullopt, ParseBitmapFont(c.bytes, font));
    std::bitset<256> expected;
    expected[c.missing] = true;
    EXPECT_EQ(expected, font.missing);
    EXPECT_EQ((std::array<uint8_t, kGlyphHeight>{}), font.glyphs[c.missing]);
    // The next code still has its own glyph, so the gap has shifted nothing.
    EXPECT_EQ(TestRow(c.missing + 1, 0), font.glyphs[c.missing + 1][0]);
  }
  BitmapFont font;
  ASSERT_EQ(std::nullopt, ParseBitmapFont(TestHexFont(176), font));
  // Code 176 is missing but not used here, so there is nothing to report.
  EXPECT_EQ(std::nullopt, MissingGlyphsNote(font, "Only text \xB1\xB2"));
  font.missing[1] = true;
  // Codes are listed in ascending order and once each, whatever their order and number in the
  // text.
  EXPECT_EQ("the font has no glyph for U+263A (code 1), U+2591 (code 176); drawn blank",
            MissingGlyphsNote(font, "\xB0 and \x01 and \xB0 again"));
}

TEST(BitmapFontTest, RefusesWhatIsNoUsableFontAndSaysWhy) {
  std::string psf2 = TestPsf2();
  struct Case {
    const char* name;
    std::string bytes;
    // Only the start of the message, as the check below accepts any text after it.
    std::string cause;
  } cases[] = {
      {"no glyph wanted", "0000:" + std::string(32, '0') + "\n4E00:" + std::string(64, '0'),
       "No glyph for any code-page-437 character"},
      {"PSF2 with a table of other characters", psf2.substr(0, 32 + 256 * 16) +
       std::string(256, '\xFF'), "No glyph for any code-page-437 character"},
      {"a wide glyph wanted", "0041:" + std::string(64, '0') + "\n" + TestHexFont('A'),
       "The glyph for U+0041 is 16 pixels wide, not 8"},
      {"a damaged line", "0020:" + std::string(32, '0') + "\n2588 FFFF\n" + TestHexFont(),
       "Line 2 is not CODE:DIGITS"},
      {"bad digits", "0041:" + std::string(31, '0') + "G\n", "Line 1 is not CODE:DIGITS"},
      {"a short glyph", "0041:" + std::string(30, '0') + "\n", "Line 1 holds no 8 by 16 glyph"},
      {"text", "This is not a font\n", "Not a hex, PSF1 or PSF2 font"},
      {"empty", "", "Not a hex, PSF1 or PSF2 font"},
      {"PSF1 of 8 by 14", std::string("\x36\x04\x00\x0E", 4) + std::string(256 * 14, '\0'),
       "Glyphs are 8 by 14, not 8 by 16"},
      {"PSF1 cut short", TestPsf1(false).substr(0, 1000), "The PSF font is cut short"},
      {"PSF1 table cut short", TestPsf1(true).substr(0, 4 + 4096 + 100),
       "The PSF font is cut short"},
      {"PSF2 of 9 by 16", TestPsf2(9, 16), "Glyphs are 9 by 16, not 8 by 16"},
      {"PSF2 cut short", psf2.substr(0, 2000), "The PSF font is cut short"},
      {"PSF2 table cut short", psf2.substr(0, psf2.size() - 10), "The PSF font is cut short"},
      {"gzip cut short", Gzip(TestHexFont()).substr(0, 500), "Damaged gzip data"},
  };
  // Cut lengths decide which check fails: 1000 bytes end inside the PSF1 glyphs, while 100 bytes
  // of table end midway through its thirteenth entry.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BitmapFont font;
    std::optional<std::string> cause = ParseBitmapFont(c.bytes, font);
    ASSERT_TRUE(cause.has_value());
    EXPECT_EQ(0u, cause->find(c.cause)) << *cause;
  }
}

TEST(BitmapFontTest, ReportsNameTheFileAndAMissingUnifontNamesThePackage) {
  test::TempDirectory directory;
  BitmapFont font;
  std::string missing = (directory / "none.hex").string();
  EXPECT_EQ(missing + ": cannot read: No such file or directory", ReadBitmapFont(missing, font));

  std::string text = (directory / "text.psf").string();
  test::WriteFile(text, "hello");
  EXPECT_EQ(text + ": cannot read: Not a hex, PSF1 or PSF2 font", ReadBitmapFont(text, font));

  std::string other = (directory / "other.hex").string();
  // The views point into `missing` and `other`, which must outlive them. Neither file exists yet.
  std::string_view nowhere[] = {missing, other};
  EXPECT_EQ("GNU Unifont not found (looked for " + missing + ", " + other +
                "): install the Debian package unifont, or name a font with --font FILE",
            ReadFirstFont(nowhere, font));

  // The first candidate that exists is the one read.
  test::WriteFile(other, TestHexFont());
  EXPECT_EQ(std::nullopt, ReadFirstFont(nowhere, font));
  EXPECT_EQ(TestRow('A', 5), font.glyphs['A'][5]);
  EXPECT_EQ(std::nullopt, LoadFont(std::filesystem::path(other), font));
}

TEST(BitmapFontTest, UnifontAsInstalledCoversCodePage437) {
  BitmapFont font;
  std::optional<std::string> error = LoadFont(std::nullopt, font);
  // The condition fails only when no font was found; any other error is left to the next
  // assertion.
  KEYFORM_NEED(!(error && error->starts_with("GNU Unifont not found")), *error);
  ASSERT_EQ(std::nullopt, error);
  // Built by appending, since code 0 would end a C string.
  std::string everyCode;
  for (int code = 0; code < 256; ++code) everyCode += static_cast<char>(code);
  EXPECT_EQ(std::nullopt, MissingGlyphsNote(font, everyCode));
  // 196 is the single horizontal line, across the middle of the cell.
  for (int row = 0; row < kGlyphHeight; ++row) {
    EXPECT_EQ(row == 7 ? 0xFF : 0x00, font.glyphs[196][row]) << row;
  }
}

}  // namespace
}  // namespace keyform
