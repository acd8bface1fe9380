#include "convert/ansi_import.h"

#include <algorithm>
#include <vector>

#include "console/cp437.h"
#include "console/pc_colours.h"
#include "console/utf8.h"
#include "convert/cell_grid.h"
#include "convert/sauce.h"
#include "convert/utf8_text.h"

namespace keyform {
namespace {

constexpr char kEndOfFile = 26;
constexpr char kEscape = 0x1B;
constexpr char kBell = 7;
constexpr int kTabWidth = 8;
constexpr char32_t kByteOrderMark = 0xFEFF;
// Beyond any picture: where an erase ends when it runs to the end.
constexpr int kFarthest = 1 << 20;
// The parameters of one escape sequence that are read; SGR needs at most a handful at once.
constexpr size_t kMaxParameters = 32;

// What the SGR codes have asked for so far. Bold, blink and inverse stay apart from the colours
// because they can be switched on and off in any order; CellFromPen combines them when a character
// is written.
struct Pen {
  int foreground = 7;     // PC colour 0 to 15
  bool basicForeground = true;  // set by 30-37 or 39, so that bold brightens it
  int background = 0;     // PC colour 0 to 7
  bool brightBackground = false;  // asked for bright; `background` is its dark shade
  bool bold = false;
  bool blink = false;
  bool inverse = false;
};

// Characters of one kind that a skeleton cannot hold: how many, and the first.
struct Misfits {
  int count = 0;
  char32_t first = 0;
  long long row = 0;
  long long column = 0;
};

struct Reader {
  CellGrid grid;
  Pen pen;
  bool iceColours = false;  // SAUCE's flag: blinking is a bright background
  bool utf8 = false;
  int width = kRecordLength;
  long long row = 0;  // no bound: a note says how far the picture reached
  int column = 0;
  // UTF-8 text is a terminal's: after the last column the wrap waits for the next glyph.
  bool wrapPending = false;
  long long savedRow = 0;
  int savedColumn = 0;
  int ignored = 0;  // escape sequences and strings that mean nothing to a skeleton
  long long ignoredParameters = 0;  // past the first kMaxParameters of a sequence
  std::optional<size_t> unendedString;  // where a string that runs to the end began
  // The cell a combining mark would join, and what it holds.
  long long glyphRow = -1;
  int glyphColumn = -1;
  char32_t glyph = 0;
  Misfits unmapped;    // characters without a CP437 form
  Misfits approximated;  // characters without a CP437 form, drawn as the nearest
  Misfits uncomposed;  // combining marks without a CP437 letter
};

// Bold brightens by setting bit 8, so red, 4, becomes 12. A colour chosen with 38 or 90 to 97
// carries its own brightness and is left alone.
int PenForeground(const Pen& pen) {
  return pen.basicForeground && pen.bold ? pen.foreground | 8 : pen.foreground;
}

// Inverse swaps the colours after bold has been applied: a bold 7 on 1 is 15 on 1, and inverted it
// becomes foreground 1 on background 7 with `brightBackground` set.
ArtCell CellFromPen(const Reader& reader, uint8_t character) {
  const Pen& pen = reader.pen;
  ArtCell cell;
  cell.character = character;
  int foreground = PenForeground(pen);
  // The iCE flag moves blink from the foreground to the background, so this line and the next test
  // it in opposite ways; one blink must not do both.
  bool brightBackground = pen.brightBackground || (reader.iceColours && pen.blink);
  bool blink = pen.blink && !reader.iceColours;
  if (pen.inverse) {
    cell.foreground = pen.background + (brightBackground ? 8 : 0);
    cell.background = foreground & 7;
    cell.brightBackground = foreground >= 8;
  } else {
    cell.foreground = foreground;
    cell.background = pen.background;
    cell.brightBackground = brightBackground;
  }
  // Added after the swap, so that the blink bit sits on the foreground whichever colour ended up
  // there.
  if (blink) cell.foreground += 16;
  return cell;
}

void NoteMisfit(Misfits& misfits, char32_t character, long long row, long long column) {
  if (misfits.count++ == 0) {
    misfits.first = character;
    misfits.row = row;
    misfits.column = column;
  }
}

void NextLine(Reader& reader) {
  reader.column = 0;
  ++reader.row;
}

// DOS (and ansilove) wrap as soon as the last column is written; a terminal waits for the next
// glyph, so that a full row and its CR LF take one row, not two.
void PutGlyph(Reader& reader, uint8_t character, char32_t unicode) {
  if (reader.wrapPending) NextLine(reader);
  reader.wrapPending = false;
  PutCell(reader.grid, reader.row, reader.column, CellFromPen(reader, character));
  reader.glyphRow = reader.row;
  reader.glyphColumn = reader.column;
  reader.glyph = unicode;
  if (reader.column + 1 < reader.width) {
    ++reader.column;
  } else if (reader.utf8) {
    reader.wrapPending = true;
  } else {
    NextLine(reader);
  }
}

// A character of UTF-8 text: its CP437 glyph, joined to the glyph before it when it is a
// combining mark, a blank when CP437 lacks it.
void PutCharacter(Reader& reader, char32_t character) {
  if (IsCombiningMark(character)) {
    std::optional<uint8_t> composed = ComposeCp437(reader.glyph, character);
    bool inside = reader.glyphRow >= 0 && reader.glyphRow < kSkeletonRows &&
                  reader.glyphColumn < kRecordLength;
    if (composed && inside) {
      reader.grid.cells[static_cast<size_t>(reader.glyphRow) * kRecordLength + reader.glyphColumn]
          .character = *composed;
    } else if (!composed) {
      NoteMisfit(reader.uncomposed, character, std::max(reader.glyphRow, 0LL),
                 std::max(reader.glyphColumn, 0));
    }
    reader.glyph = 0;
    return;
  }
  std::optional<uint8_t> code = UnicodeToCp437(character);
  if (!code) {
    code = ApproximateCp437(character);
    NoteMisfit(code ? reader.approximated : reader.unmapped, character,
               reader.row + (reader.wrapPending ? 1 : 0), reader.wrapPending ? 0 : reader.column);
  }
  PutGlyph(reader, code.value_or(' '), character);
}

// Numbers below 16 are the basic colours in ANSI order, 16 to 231 a cube of six levels a side, and
// the rest greys. For 208, 192 is left after the subtraction, which picks levels 5, 2 and 0: 255,
// 135, 0.
Rgb ShadeOf256(int n) {
  if (n < 16) return PcColourShade(n < 8 ? PcColourOfAnsi(n) : PcColourOfAnsi(n - 8) + 8);
  if (n < 232) {
    static constexpr uint8_t kLevels[6] = {0, 95, 135, 175, 215, 255};
    n -= 16;
    return Rgb{kLevels[n / 36], kLevels[n / 6 % 6], kLevels[n % 6]};
  }
  uint8_t grey = static_cast<uint8_t>(8 + 10 * (n - 232));
  return Rgb{grey, grey, grey};
}

// 38 and 48: ";5;n" or ";2;r;g;b" after the code at `index`; returns the shade and moves
// `index` to the last parameter used.
std::optional<Rgb> ExtendedColour(const std::vector<int>& codes, size_t& index) {
  if (index + 2 < codes.size() && codes[index + 1] == 5) {
    index += 2;
    return ShadeOf256(std::clamp(codes[index], 0, 255));
  }
  if (index + 4 < codes.size() && codes[index + 1] == 2) {
    auto part = [&](size_t i) { return static_cast<uint8_t>(std::clamp(codes[i], 0, 255)); };
    Rgb shade{part(index + 2), part(index + 3), part(index + 4)};
    index += 4;
    return shade;
  }
  // A form that cannot be read uses up all the remaining codes, because its numbers would
  // otherwise act as attributes: the 5 of a bare "38;5" would switch on blinking.
  index = codes.size();
  return std::nullopt;
}

void SetBackground(Pen& pen, int colour, bool bright) {
  pen.background = colour;
  pen.brightBackground = bright;
}

void SelectGraphics(Reader& reader, std::vector<int> codes) {
  // ESC[m without a number is a full reset, the same as ESC[0m.
  if (codes.empty()) codes.push_back(0);
  Pen& pen = reader.pen;
  for (size_t i = 0; i < codes.size(); ++i) {
    int code = codes[i];
    if (code == 0) {
      pen = Pen{};
    } else if (code == 1) {
      pen.bold = true;
    } else if (code == 5) {
      pen.blink = true;
    } else if (code == 7) {
      pen.inverse = true;
    } else if (code == 22) {
      pen.bold = false;
    } else if (code == 25) {
      pen.blink = false;
    } else if (code == 27) {
      pen.inverse = false;
    } else if (code >= 30 && code <= 37) {
      pen.foreground = PcColourOfAnsi(code - 30);
      pen.basicForeground = true;
    } else if (code == 39) {
      pen.foreground = 7;
      pen.basicForeground = true;
    } else if (code >= 40 && code <= 47) {
      SetBackground(pen, PcColourOfAnsi(code - 40), false);
    } else if (code == 49) {
      SetBackground(pen, 0, false);
    } else if (code >= 90 && code <= 97) {
      // Bright in itself, so a later bold or code 22 must not change it; hence `basicForeground`
      // is cleared.
      pen.foreground = PcColourOfAnsi(code - 90) + 8;
      pen.basicForeground = false;
    } else if (code >= 100 && code <= 107) {
      SetBackground(pen, PcColourOfAnsi(code - 100), true);  // the dark shade of the same hue
    } else if (code == 38 || code == 48) {
      // Leaves `i` on the colour's last number, so that the loop goes on with the code after it.
      std::optional<Rgb> shade = ExtendedColour(codes, i);
      if (!shade) continue;
      if (code == 38) {
        pen.foreground = NearestPcColour(*shade, 16);
        pen.basicForeground = false;
      } else {
        // The cell can show only a dark background, so its hue is the nearest of the first 8
        // colours. The search among all 16 just tells whether a bright one was meant, which the
        // note on bright backgrounds needs.
        SetBackground(pen, NearestPcColour(*shade, 8), NearestPcColour(*shade, 16) >= 8);
      }
    }
  }
}

void Erase(Reader& reader, long long fromRow, int fromColumn, long long toRow, int toColumn) {
  for (long long row = fromRow; row <= std::min<long long>(toRow, kSkeletonRows - 1); ++row) {
    int first = row == fromRow ? fromColumn : 0;
    int last = row == toRow ? toColumn : kRecordLength - 1;
    for (int column = first; column <= std::min(last, kRecordLength - 1); ++column) {
      reader.grid.cells[static_cast<size_t>(row) * kRecordLength + column] = ArtCell{};
    }
  }
}

// One saved place serves both ESC[s and ESC 7; before the first save it is the top left corner.
void SaveCursor(Reader& reader) {
  reader.savedRow = reader.row;
  reader.savedColumn = reader.column;
}

void RestoreCursor(Reader& reader) {
  reader.wrapPending = false;
  reader.row = reader.savedRow;
  reader.column = std::min(reader.width - 1, reader.savedColumn);
}

void RunControlSequence(Reader& reader, const std::vector<int>& codes, bool isPrivate, char final) {
  auto count = [&](size_t i, int otherwise) {
    return i < codes.size() && codes[i] > 0 ? codes[i] : otherwise;
  };
  if (isPrivate) {
    ++reader.ignored;
    return;
  }
  if (final != 'm') reader.wrapPending = false;
  int last = reader.width - 1;
  switch (final) {
    case 'A': reader.row = std::max(0LL, reader.row - count(0, 1)); break;
    case 'B': reader.row += count(0, 1); break;
    case 'C': reader.column = std::min(last, reader.column + count(0, 1)); break;
    case 'D': reader.column = std::max(0, reader.column - count(0, 1)); break;
    case 'H':
    case 'f':
      reader.row = count(0, 1) - 1;
      reader.column = std::min(last, count(1, 1) - 1);
      break;
    case 'J': {
      int mode = codes.empty() ? 0 : codes[0];
      if (mode == 2) {
        reader.grid = CellGrid{};
        reader.row = reader.column = 0;
      } else if (mode == 1) {
        Erase(reader, 0, 0, reader.row, reader.column);
      } else {
        Erase(reader, reader.row, reader.column, kFarthest, kFarthest);
      }
      break;
    }
    case 'K': {
      int mode = codes.empty() ? 0 : codes[0];
      int from = mode == 0 ? reader.column : 0;
      int to = mode == 1 ? reader.column : kFarthest;
      Erase(reader, reader.row, from, reader.row, to);
      break;
    }
    case 's': SaveCursor(reader); break;
    case 'u': RestoreCursor(reader); break;
    case 'm': SelectGraphics(reader, codes); break;
    default: ++reader.ignored; break;
  }
}

// A parameter (-1 for an empty one, read as 0), unless the sequence holds enough already.
void KeepParameter(Reader& reader, std::vector<int>& codes, int value) {
  if (codes.size() < kMaxParameters) {
    codes.push_back(value < 0 ? 0 : value);
  } else {
    ++reader.ignoredParameters;
  }
}

// Reads "ESC [ parameters final" from `at` (just past the '['); returns where reading goes on.
size_t ReadControlSequence(Reader& reader, std::string_view text, size_t at) {
  std::vector<int> codes;
  bool isPrivate = false;
  bool intermediate = false;  // a byte 0x20 to 0x2F makes it another function, unknown here
  int value = -1;
  for (; at < text.size(); ++at) {
    unsigned char byte = static_cast<unsigned char>(text[at]);
    if (byte >= '0' && byte <= '9') {
      value = std::min((value < 0 ? 0 : value) * 10 + (byte - '0'), 1 << 20);
    } else if (byte == ';' || byte == ':') {
      KeepParameter(reader, codes, value);
      value = -1;
    } else if (byte >= 0x3C && byte <= 0x3F) {
      isPrivate = true;
    } else if (byte >= 0x20 && byte <= 0x2F) {
      intermediate = true;
    } else if (byte >= 0x40 && byte <= 0x7E) {
      if (value >= 0 || !codes.empty()) KeepParameter(reader, codes, value);
      if (intermediate) {
        ++reader.ignored;
      } else {
        RunControlSequence(reader, codes, isPrivate, static_cast<char>(byte));
      }
      return at + 1;
    } else {
      break;  // not a control sequence after all; the byte is read again as text
    }
  }
  ++reader.ignored;
  return at;
}

// Skips the string of OSC, DCS, APC, PM or SOS from `at` (just past its introducer) to its
// terminator: ST (ESC \) for all, BEL for OSC too, as terminals take them.
size_t SkipString(Reader& reader, std::string_view text, size_t at, bool bellEnds) {
  // Goes back over the introducer and the ESC, so that the note can name the byte where the string
  // began.
  size_t start = at - 2;
  ++reader.ignored;
  for (; at < text.size(); ++at) {
    if (bellEnds && text[at] == kBell) return at + 1;
    if (text[at] == kEscape && at + 1 < text.size() && text[at + 1] == '\\') return at + 2;
  }
  // `at` is now the end of the text, so the main loop stops as well and the note has to explain
  // the lost rest.
  reader.unendedString = start;
  return at;
}

// Reads an escape sequence from `at` (just past the ESC); returns where reading goes on.
size_t ReadEscape(Reader& reader, std::string_view text, size_t at) {
  if (at >= text.size()) {
    ++reader.ignored;
    return at;
  }
  char introducer = text[at];
  switch (introducer) {
    case '[': return ReadControlSequence(reader, text, at + 1);
    case ']': return SkipString(reader, text, at + 1, true);
    case 'P':
    case 'X':
    case '^':
    case '_': return SkipString(reader, text, at + 1, false);
    default: break;
  }
  // ESC, intermediates 0x20 to 0x2F, a final byte 0x30 to 0x7E (ESC 7 and ESC 8 save and
  // restore the cursor); a byte outside that ends it and is read again as text.
  size_t end = at;
  while (end < text.size() && text[end] >= 0x20 && text[end] <= 0x2F) ++end;
  if (end < text.size() && text[end] >= 0x30 && text[end] <= 0x7E) {
    // `end == at` means there were no intermediates; without that test ESC ( 7 would save the
    // cursor.
    if (end == at && text[end] == '7') {
      SaveCursor(reader);
    } else if (end == at && text[end] == '8') {
      RestoreCursor(reader);
    } else {
      ++reader.ignored;
    }
    return end + 1;
  }
  ++reader.ignored;
  return end;
}

std::string Place(long long row, long long column) {
  return "row " + std::to_string(row + 1) + ", column " + std::to_string(column + 1);
}

void NoteMisfits(const Misfits& misfits, std::string_view what, ImportedSkeleton& out) {
  if (misfits.count == 0) return;
  out.notes.push_back(std::to_string(misfits.count) + " " + std::string(what) + ", the first " +
                      CodePointName(misfits.first) + " at " + Place(misfits.row, misfits.column));
}

// Whether the text is to be read as UTF-8; the cause when it was asked for and is not UTF-8.
std::optional<std::string> ChooseEncoding(std::string_view text, bool hasSauce,
                                          const ImportSettings& settings, Reader& reader,
                                          ImportedSkeleton& out) {
  std::optional<size_t> invalid = FirstInvalidUtf8(text);
  // Only an explicit wish for UTF-8 can fail. A guess needs three things: no SAUCE record, no
  // invalid byte, and at least one byte from 0x80 up. Plain ASCII reads the same either way, so it
  // is left as CP437 without a note.
  if (settings.encoding == TextEncoding::kUtf8) {
    if (invalid) return "invalid UTF-8 at byte " + std::to_string(*invalid + 1);
    reader.utf8 = true;
  } else if (settings.encoding == TextEncoding::kGuess && !hasSauce && !invalid &&
             std::any_of(text.begin(), text.end(),
                         [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
    reader.utf8 = true;
    out.notes.push_back(
        "read as UTF-8: there is no SAUCE record and the bytes are UTF-8 (--encoding cp437 reads "
        "them as CP437)");
  }
  return std::nullopt;
}

// A width in the SAUCE record wins over the one in the settings, and a note tells the user when
// they differ. Without either, the reader keeps its default of one record length.
void ChooseWidth(const SauceSplit& split, const ImportSettings& settings, Reader& reader,
                 ImportedSkeleton& out) {
  if (split.sauce && split.sauce->dataType == 1 && split.sauce->tInfo1 > 0) {
    reader.width = split.sauce->tInfo1;
    if (settings.width > 0 && settings.width != reader.width) {
      out.notes.push_back("the SAUCE record gives the width, " + std::to_string(reader.width) +
                          " columns; the width asked for, " + std::to_string(settings.width) +
                          ", is not used");
    }
  } else if (settings.width > 0) {
    reader.width = settings.width;
  }
}

}  // namespace

std::optional<std::string> ReadAnsiArt(std::string_view file, ImportedSkeleton& out,
                                       const ImportSettings& settings) {
  Reader reader;
  SauceSplit split = SplitSauce(file);
  ChooseWidth(split, settings, reader, out);
  if (split.sauce && split.sauce->dataType == 1) {
    reader.iceColours = (split.sauce->flags & kIceColours) != 0;
  }
  std::string_view text = split.content.substr(0, split.content.find(kEndOfFile));
  if (auto cause = ChooseEncoding(text, split.sauce.has_value(), settings, reader, out)) {
    return cause;
  }
  size_t at = 0;
  if (reader.utf8) {
    size_t probe = 0;
    if (!text.empty() && DecodeUtf8Strict(text, probe) == kByteOrderMark) at = probe;
  }
  while (at < text.size()) {
    unsigned char byte = static_cast<unsigned char>(text[at]);
    if (reader.utf8 && byte >= 0x80) {
      PutCharacter(reader, *DecodeUtf8Strict(text, at));
      continue;
    }
    ++at;
    // Controls end a pending wrap as a terminal's do; SGR keeps it (RunControlSequence).
    if (byte == '\r' || byte == '\n' || byte == '\t') reader.wrapPending = false;
    if (byte == '\r') {
      reader.column = 0;
    } else if (byte == '\n') {
      NextLine(reader);
    } else if (byte == '\t') {
      reader.column = std::min(reader.width - 1, (reader.column / kTabWidth + 1) * kTabWidth);
    } else if (byte == kEscape) {
      at = ReadEscape(reader, text, at);
    } else {
      PutGlyph(reader, byte, byte);
    }
  }
  if (int bright = BrightBackgroundCells(reader.grid); bright > 0) {
    out.notes.push_back(std::to_string(bright) +
                        " cells with a bright background take its dark shade" +
                        (reader.iceColours ? " (the SAUCE record's iCE flag makes blinking a "
                                             "bright background)"
                                           : ""));
  }
  TakeCells(reader.grid, out);
  NoteMisfits(reader.unmapped, "characters have no CP437 form and are blanks", out);
  NoteMisfits(reader.approximated,
              "characters have no CP437 form and are approximated by the nearest one", out);
  NoteMisfits(reader.uncomposed,
              "combining marks have no CP437 form with the character before them and are left out",
              out);
  if (reader.ignored > 0) {
    out.notes.push_back(std::to_string(reader.ignored) +
                        " escape sequences that do not apply to a skeleton ignored");
  }
  if (reader.ignoredParameters > 0) {
    out.notes.push_back(std::to_string(reader.ignoredParameters) +
                        " parameters ignored: an escape sequence is read up to its first " +
                        std::to_string(kMaxParameters));
  }
  if (reader.unendedString) {
    out.notes.push_back("the string that begins at byte " +
                        std::to_string(*reader.unendedString + 1) +
                        " has no end: the rest of the file is part of it and is ignored");
  }
  return std::nullopt;
}

}  // namespace keyform
