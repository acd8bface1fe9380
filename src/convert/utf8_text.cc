#include "convert/utf8_text.h"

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
  std::string line = row.substr(0, kRecordLength);
  line.resize(kRecordLength, ' ');
  return Utf8FromCp437(line);
}

// One character at `at`, advancing past it; nothing where the bytes there are not UTF-8 (a
// character cut short by the end of the file included).
std::optional<char32_t> DecodeStrict(std::string_view text, size_t& at) {
  Utf8Character character = DecodeUtf8(text.substr(at));
  if (character.status != Utf8Status::kValid) return std::nullopt;
  at += character.length;
  return character.codePoint;
}

std::string CodePointName(char32_t code) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code));
  return name;
}

// One line's characters into `row` (80 bytes); notes what is cut or has no CP437 form.
void ReadLine(std::string_view line, int lineNumber, std::string& row, ImportedSkeleton& out) {
  std::vector<char32_t> characters;
  size_t at = 0;
  while (at < line.size()) characters.push_back(*DecodeStrict(line, at));
  int column = 0;  // from 0; may run past 80
  for (char32_t character : characters) {
    if (character == '\t') {
      int next = (column / kTabWidth + 1) * kTabWidth;
      for (; column < next; ++column) {
        if (column < kRecordLength) row[column] = ' ';
      }
      continue;
    }
    std::optional<uint8_t> code = UnicodeToCp437(character);
    if (!code && column < kRecordLength) {
      out.notes.push_back("line " + std::to_string(lineNumber) + ", column " +
                          std::to_string(column + 1) + ": " + CodePointName(character) +
                          " has no CP437 form; a blank stands for it");
    }
    if (column < kRecordLength) row[column] = static_cast<char>(code.value_or(' '));
    ++column;
  }
  if (column > kRecordLength) {
    out.notes.push_back("line " + std::to_string(lineNumber) + ": " +
                        CutRange("column", "columns", 81, column) +
                        " cut: a skeleton has 80 columns");
  }
}

}  // namespace

std::string FormatPlainText(const SkeletonImage& image) {
  std::string text;
  for (const std::string& row : image.rows) text += Line(row) + "\n";
  return text;
}

std::string FormatColouredText(const SkeletonImage& image) {
  std::string text;
  std::string sgr = ColourSgr(image.foreground, image.background);
  for (const std::string& row : image.rows) {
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
    if (!DecodeStrict(file, at)) {
      return "invalid UTF-8 at line " + std::to_string(lineNumber) + ", byte " +
             std::to_string(before - lineStart + 1) + " of the line";
    }
  }
  size_t at = 0;
  if (file.size() >= 3) {
    size_t probe = 0;
    if (DecodeStrict(file, probe) == kByteOrderMark) at = probe;
  }
  int lines = 0;
  while (at < file.size()) {
    size_t end = file.find('\n', at);
    if (end == std::string_view::npos) end = file.size();
    std::string_view line = file.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++lines;
    if (lines <= kSkeletonRows) ReadLine(line, lines, out.rows[lines - 1], out);
    at = end + 1;
  }
  if (lines > kSkeletonRows) {
    out.notes.push_back(CutRange("line", "lines", 25, lines) + " cut: a skeleton has 24 rows");
  }
  return std::nullopt;
}

}  // namespace keyform
