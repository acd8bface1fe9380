#include "convert/ansi_import.h"

#include <algorithm>
#include <vector>

#include "convert/cell_grid.h"
#include "console/pc_colours.h"
#include "convert/sauce.h"

namespace keyform {
namespace {

constexpr char kEndOfFile = 26;
constexpr char kEscape = 0x1B;
// Far enough for any picture; keeps a hostile "ESC[99999B" from running the counters away.
constexpr int kFarthest = 10000;

struct Pen {
  int foreground = 7;     // PC colour 0 to 15
  bool basicForeground = true;  // set by 30-37 or 39, so that bold brightens it
  int background = 0;     // PC colour 0 to 7
  bool bold = false;
  bool blink = false;
  bool inverse = false;
};

struct Reader {
  CellGrid grid;
  Pen pen;
  int width = kRecordLength;
  int row = 0;
  int column = 0;
  int savedRow = 0;
  int savedColumn = 0;
  int ignored = 0;  // escape sequences that mean nothing to a skeleton
};

int PenForeground(const Pen& pen) {
  return pen.basicForeground && pen.bold ? pen.foreground | 8 : pen.foreground;
}

ArtCell CellFromPen(const Pen& pen, uint8_t character) {
  ArtCell cell;
  cell.character = character;
  int foreground = PenForeground(pen);
  int background = pen.background;
  if (pen.inverse) {
    cell.foreground = background;
    cell.background = NearestPcColour(PcColourShade(foreground), 8);
  } else {
    cell.foreground = foreground;
    cell.background = background;
  }
  if (pen.blink) cell.foreground += 16;
  return cell;
}

void PutGlyph(Reader& reader, uint8_t character) {
  PutCell(reader.grid, reader.row, reader.column, CellFromPen(reader.pen, character));
  if (++reader.column >= reader.width) {
    reader.column = 0;
    reader.row = std::min(reader.row + 1, kFarthest);
  }
}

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
  index = codes.size();
  return std::nullopt;
}

void SelectGraphics(Reader& reader, std::vector<int> codes) {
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
      pen.background = PcColourOfAnsi(code - 40);
    } else if (code == 49) {
      pen.background = 0;
    } else if (code >= 90 && code <= 97) {
      pen.foreground = PcColourOfAnsi(code - 90) + 8;
      pen.basicForeground = false;
    } else if (code >= 100 && code <= 107) {
      pen.background = NearestPcColour(PcColourShade(PcColourOfAnsi(code - 100) + 8), 8);
    } else if (code == 38 || code == 48) {
      std::optional<Rgb> shade = ExtendedColour(codes, i);
      if (!shade) continue;
      if (code == 38) {
        pen.foreground = NearestPcColour(*shade, 16);
        pen.basicForeground = false;
      } else {
        pen.background = NearestPcColour(*shade, 8);
      }
    }
  }
}

void Erase(Reader& reader, int fromRow, int fromColumn, int toRow, int toColumn) {
  for (int row = fromRow; row <= std::min(toRow, kSkeletonRows - 1); ++row) {
    int first = row == fromRow ? fromColumn : 0;
    int last = row == toRow ? toColumn : kRecordLength - 1;
    for (int column = first; column <= std::min(last, kRecordLength - 1); ++column) {
      reader.grid.cells[static_cast<size_t>(row) * kRecordLength + column] = ArtCell{};
    }
  }
}

void RunControlSequence(Reader& reader, const std::vector<int>& codes, bool isPrivate, char final) {
  auto count = [&](size_t i, int otherwise) {
    return i < codes.size() && codes[i] > 0 ? std::min(codes[i], kFarthest) : otherwise;
  };
  if (isPrivate) {
    ++reader.ignored;
    return;
  }
  int last = reader.width - 1;
  switch (final) {
    case 'A': reader.row = std::max(0, reader.row - count(0, 1)); break;
    case 'B': reader.row = std::min(kFarthest, reader.row + count(0, 1)); break;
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
    case 's':
      reader.savedRow = reader.row;
      reader.savedColumn = reader.column;
      break;
    case 'u':
      reader.row = reader.savedRow;
      reader.column = std::min(last, reader.savedColumn);
      break;
    case 'm': SelectGraphics(reader, codes); break;
    default: ++reader.ignored; break;
  }
}

// Reads "ESC [ parameters final" from `at` (just past the ESC); returns where reading goes on.
size_t ReadEscape(Reader& reader, std::string_view text, size_t at) {
  if (at >= text.size() || text[at] != '[') {
    ++reader.ignored;
    return at;
  }
  ++at;
  std::vector<int> codes;
  bool isPrivate = false;
  int value = -1;
  for (; at < text.size(); ++at) {
    unsigned char byte = static_cast<unsigned char>(text[at]);
    if (byte >= '0' && byte <= '9') {
      value = std::min((value < 0 ? 0 : value) * 10 + (byte - '0'), 1 << 20);
    } else if (byte == ';' || byte == ':') {
      codes.push_back(value < 0 ? 0 : value);
      value = -1;
    } else if (byte >= 0x3C && byte <= 0x3F) {
      isPrivate = true;
    } else if (byte >= 0x40 && byte <= 0x7E) {
      if (value >= 0 || !codes.empty()) codes.push_back(value < 0 ? 0 : value);
      RunControlSequence(reader, codes, isPrivate, static_cast<char>(byte));
      return at + 1;
    } else if (byte < 0x20 || byte > 0x7E) {
      break;  // not a control sequence after all; the byte is read again as text
    }
  }
  ++reader.ignored;
  return at;
}

}  // namespace

std::optional<std::string> ReadAnsiArt(std::string_view file, ImportedSkeleton& out) {
  Reader reader;
  SauceSplit split = SplitSauce(file);
  if (split.sauce && split.sauce->dataType == 1 && split.sauce->tInfo1 > 0) {
    reader.width = split.sauce->tInfo1;
  }
  std::string_view text = split.content.substr(0, split.content.find(kEndOfFile));
  size_t at = 0;
  while (at < text.size()) {
    char byte = text[at++];
    if (byte == '\r') {
      reader.column = 0;
    } else if (byte == '\n') {
      reader.column = 0;
      reader.row = std::min(reader.row + 1, kFarthest);
    } else if (byte == kEscape) {
      at = ReadEscape(reader, text, at);
    } else {
      PutGlyph(reader, static_cast<uint8_t>(byte));
    }
  }
  TakeCells(reader.grid, out);
  if (reader.ignored > 0) {
    out.notes.push_back(std::to_string(reader.ignored) +
                        " escape sequences that do not apply to a skeleton ignored");
  }
  return std::nullopt;
}

}  // namespace keyform
