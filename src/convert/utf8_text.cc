/*
 * Writes a skeleton as UTF-8 text, plain or coloured, and reads UTF-8 text into CP437 rows.
 * Reading takes two passes: ReadUtf8Text decodes the whole file to check it, then hands the first
 * 24 lines to ReadLine one by one. There a character gets its exact CP437 byte, else an
 * approximation, else a blank, while a combining mark changes the cell before it. Invalid UTF-8 is
 * the one cause of failure; other losses become notes.
 */
#include "convert/utf8_text.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "console/cp437.h"
#include "console/pc_colours.h"
#include "console/utf8.h"

namespace keyform {
namespace {

constexpr int kTabWidth = 8;
constexpr char32_t kByteOrderMark = 0xFEFF;

std::string Line(const std::string& row) {
  // Cut and then padded, so that a row of another length still gives exactly 80 cells.
  std::string line = row.substr(0, kRecordLength);
  line.resize(kRecordLength, ' ');
  return Utf8FromCp437(line);
}

// CP437's accented letters as a letter and a combining mark.
struct Composition {
  char32_t base;
  char32_t mark;
  char32_t composed;
};
constexpr char32_t kGrave = 0x300, kAcute = 0x301, kCircumflex = 0x302, kTilde = 0x303,
                   kDiaeresis = 0x308, kRing = 0x30A, kCedilla = 0x327;
constexpr Composition kCompositions[] = {
    {'C', kCedilla, U'\u00C7'},    {'u', kDiaeresis, U'\u00FC'}, {'e', kAcute, U'\u00E9'},
    {'a', kCircumflex, U'\u00E2'}, {'a', kDiaeresis, U'\u00E4'}, {'a', kGrave, U'\u00E0'},
    {'a', kRing, U'\u00E5'},       {'c', kCedilla, U'\u00E7'},   {'e', kCircumflex, U'\u00EA'},
    {'e', kDiaeresis, U'\u00EB'},  {'e', kGrave, U'\u00E8'},     {'i', kDiaeresis, U'\u00EF'},
    {'i', kCircumflex, U'\u00EE'}, {'i', kGrave, U'\u00EC'},     {'A', kDiaeresis, U'\u00C4'},
    {'A', kRing, U'\u00C5'},       {'E', kAcute, U'\u00C9'},     {'o', kCircumflex, U'\u00F4'},
    {'o', kDiaeresis, U'\u00F6'},  {'o', kGrave, U'\u00F2'},     {'u', kCircumflex, U'\u00FB'},
    {'u', kGrave, U'\u00F9'},      {'y', kDiaeresis, U'\u00FF'}, {'O', kDiaeresis, U'\u00D6'},
    {'U', kDiaeresis, U'\u00DC'},  {'a', kAcute, U'\u00E1'},     {'i', kAcute, U'\u00ED'},
    {'o', kAcute, U'\u00F3'},      {'u', kAcute, U'\u00FA'},     {'n', kTilde, U'\u00F1'},
    {'N', kTilde, U'\u00D1'},
};

// Characters drawn as the nearest CP437 form: how many, and the first.
struct Approximated {
  int count = 0;
  char32_t first = 0;
  int line = 0;
  int column = 0;
};

// One line's characters into `row` (80 bytes); notes what is cut or has no CP437 form.
void ReadLine(std::string_view line, int lineNumber, std::string& row, ImportedSkeleton& out,
              Approximated& approximated) {
  // The decoded value is used below without a check, which holds because ReadUtf8Text has already
  // decoded the whole file. Cutting at line breaks cannot split a character, as the bytes of a
  // longer one are all 128 or more.
  std::vector<char32_t> characters;
  size_t at = 0;
  while (at < line.size()) characters.push_back(*DecodeUtf8Strict(line, at));
  int column = 0;  // from 0; may run past 80
  char32_t previous = 0;  // the character in the cell before `column`, for a combining mark
  for (char32_t character : characters) {
    if (IsCombiningMark(character)) {
      std::optional<uint8_t> composed = ComposeCp437(previous, character);
      // An e followed by U+0301 turns the e's cell into é and takes no cell of its own. A
      // composition needs a letter in `previous`, so `column` is at least 1 here; a letter beyond
      // column 80 has no cell to change.
      if (composed && column - 1 < kRecordLength) row[column - 1] = static_cast<char>(*composed);
      if (!composed && column <= kRecordLength) {
        out.notes.push_back("line " + std::to_string(lineNumber) + ", column " +
                            std::to_string(std::max(column, 1)) + ": " +
                            CodePointName(character) +
                            " has no CP437 form with the character before it and is left out");
      }
      // A second mark on the same letter therefore finds no base and gets a note.
      previous = 0;
      continue;
    }
    previous = character;
    if (character == '\t') {
      // The next multiple of 8 after `column`: 3 goes to 8, and 8 goes to 16. The count runs on
      // past 80 so that the note on cut columns includes the tab's blanks.
      int next = (column / kTabWidth + 1) * kTabWidth;
      for (; column < next; ++column) {
        if (column < kRecordLength) row[column] = ' ';
      }
      continue;
    }
    std::optional<uint8_t> code = UnicodeToCp437(character);
    if (!code && column < kRecordLength) {
      code = ApproximateCp437(character);
      // The assignment replaces the count just raised, so it starts again at 1 along with the
      // first position. Later hits only raise it.
      if (code && approximated.count++ == 0) approximated = {1, character, lineNumber, column + 1};
    }
    if (!code && column < kRecordLength) {
      out.notes.push_back("line " + std::to_string(lineNumber) + ", column " +
                          std::to_string(column + 1) + ": " + CodePointName(character) +
                          " has no CP437 form; a blank stands for it");
    }
    if (column < kRecordLength) row[column] = static_cast<char>(code.value_or(' '));
    ++column;
  }
  // `column` now equals the number of cells the line needed: 83 gives "columns 81 to 83", and 81
  // gives "column 81".
  if (column > kRecordLength) {
    out.notes.push_back("line " + std::to_string(lineNumber) + ": " +
                        CutRange("column", "columns", 81, column) +
                        " cut: a skeleton has 80 columns");
  }
}

}  // namespace

// `at` moves past the character only on success and stays at its start on failure. It must not
// exceed the size of the text, or substr throws.
std::optional<char32_t> DecodeUtf8Strict(std::string_view text, size_t& at) {
  Utf8Character character = DecodeUtf8(text.substr(at));
  if (character.status != Utf8Status::kValid) return std::nullopt;
  at += character.length;
  return character.codePoint;
}

bool IsCombiningMark(char32_t character) { return character >= 0x300 && character <= 0x36F; }

// Base 0 matches no entry, which ReadLine relies on for a mark at the start of a line.
std::optional<uint8_t> ComposeCp437(char32_t base, char32_t mark) {
  for (const Composition& each : kCompositions) {
    if (each.base == base && each.mark == mark) return UnicodeToCp437(each.composed);
  }
  return std::nullopt;
}

std::optional<uint8_t> ApproximateCp437(char32_t character) {
  // Rounded corners as the square ones: the box keeps its shape.
  constexpr struct {
    char32_t rounded;
    char32_t square;
  } kCorners[] = {{0x256D, 0x250C}, {0x256E, 0x2510}, {0x256F, 0x2518}, {0x2570, 0x2514}};
  for (const auto& corner : kCorners) {
    if (corner.rounded == character) return UnicodeToCp437(corner.square);
  }
  // Nothing close is known, and ReadLine puts a blank in the cell.
  return std::nullopt;
}

std::string CodePointName(char32_t code) {
  // Room for "U+", the eight hex digits a 32-bit value can need, and the final zero.
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code));
  return name;
}

std::string FormatPlainText(const SkeletonImage& image) {
  std::string text;
  for (const std::string& row : image.rows) text += Line(row) + "\n";
  return text;
}

std::string FormatColouredText(const SkeletonImage& image) {
  std::string text;
  std::string sgr = ColourSgr(image.foreground, image.background);
  for (const std::string& row : image.rows) {
    // The reset comes before the line break so that the background does not run on past the row,
    // which is why each row sets its colours again.
    text += sgr + Line(row) + std::string(kResetSgr) + "\n";
  }
  return text;
}

std::optional<std::string> ReadUtf8Text(std::string_view file, ImportedSkeleton& out) {
  // Check the whole file first, so that a bad byte anywhere changes nothing.
  int lineNumber = 1;
  size_t lineStart = 0;
  for (size_t at = 0; at < file.size();) {
    if (file[at] == '\n') {
      ++lineNumber;
      lineStart = ++at;
      continue;
    }
    size_t before = at;
    if (!DecodeUtf8Strict(file, at)) {
      return "invalid UTF-8 at line " + std::to_string(lineNumber) + ", byte " +
             std::to_string(before - lineStart + 1) + " of the line";
    }
  }
  size_t at = 0;
  if (file.size() >= 3) {
    size_t probe = 0;
    // `at` stays 0 unless the first character is the mark, which would otherwise take a cell in
    // row 1.
    if (DecodeUtf8Strict(file, probe) == kByteOrderMark) at = probe;
  }
  int lines = 0;
  Approximated approximated;
  while (at < file.size()) {
    size_t end = file.find('\n', at);
    if (end == std::string_view::npos) end = file.size();
    std::string_view line = file.substr(at, end - at);
    // Takes off the CR of a CR LF line end, which would otherwise be read as a character of the
    // row.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++lines;
    // Lines past 24 are counted for the note below but not read, so they add no notes of their
    // own.
    if (lines <= kSkeletonRows) ReadLine(line, lines, out.rows[lines - 1], out, approximated);
    // After a last line without a line break this is one past the size, which ends the loop; a
    // final line break starts no extra line.
    at = end + 1;
  }
  if (lines > kSkeletonRows) {
    out.notes.push_back(CutRange("line", "lines", 25, lines) + " cut: a skeleton has 24 rows");
  }
  if (approximated.count > 0) {
    out.notes.push_back(std::to_string(approximated.count) +
                        " characters have no CP437 form and are approximated by the nearest "
                        "one, the first " + CodePointName(approximated.first) + " at line " +
                        std::to_string(approximated.line) + ", column " +
                        std::to_string(approximated.column));
  }
  return std::nullopt;
}

}  // namespace keyform
