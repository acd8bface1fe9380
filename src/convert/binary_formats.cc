#include "convert/binary_formats.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "console/pc_colours.h"
#include "convert/cell_grid.h"
#include "convert/sauce.h"

namespace keyform {
namespace {

constexpr std::string_view kXBinMagic = "XBIN\x1A";
constexpr size_t kXBinHeaderLength = 11;
constexpr int kFontHeight = 16;
constexpr char kEndOfFile = 26;
constexpr size_t kPaletteLength = 48;  // 16 colours of red, green and blue, 0 to 63 each
// BIN art without SAUCE is 160 columns wide by the scene's convention (and ansilove's).
constexpr int kBinWidth = 160;

// XBin flags.
constexpr int kHasPalette = 1;
constexpr int kHasFont = 2;
constexpr int kCompressed = 4;
constexpr int kNonBlink = 8;
constexpr int kFont512 = 16;

// Gives every row exactly 80 cells: a shorter one is filled with blanks, a longer one cut. A
// skeleton has one pair of colours, so one attribute serves all cells.
std::string Cells(const SkeletonImage& image) {
  std::string cells;
  char attribute = static_cast<char>(CellAttribute(image.foreground, image.background));
  for (const std::string& row : image.rows) {
    for (int column = 0; column < kRecordLength; ++column) {
      cells += column < static_cast<int>(row.size()) ? row[column] : ' ';
      cells += attribute;
    }
  }
  return cells;
}

// Low byte first, as XBin stores its numbers: 80 becomes 50 00. Bits above the lowest 16 are lost.
void AppendWord(std::string& out, int value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

// The casts keep bytes from 128 up from turning negative where char is signed: A0 00 must give
// 160. The caller makes sure that `at + 1` is inside `bytes`.
int Word(std::string_view bytes, size_t at) {
  return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

// Puts one (character, attribute) pair at cell `index` of the grid, when the skeleton keeps that
// cell (MeasureCells tells how far the others reach). In non-blink mode the attribute's top bit
// brightens the background, which a skeleton cannot show: it is dropped and counted.
// How an attribute byte reads: in non-blink mode its top bit brightens the background; with a
// font of 512 characters bit 3 picks the second 256 instead of brightening the foreground.
struct PairMode {
  bool nonBlink = false;
  bool font512 = false;
};

void PutPair(CellGrid& grid, int width, size_t index, uint8_t character, uint8_t attribute,
             PairMode mode) {
  if (index / width >= static_cast<size_t>(kSkeletonRows) ||
      index % width >= static_cast<size_t>(kRecordLength)) {
    return;
  }
  ArtCell cell;
  cell.character = character;
  if (mode.font512 && (attribute & 0x08) != 0) {
    cell.secondFont = true;
    attribute &= 0xF7;
  }
  if (mode.nonBlink && (attribute & 0x80) != 0) {
    cell.brightBackground = true;
    attribute &= 0x7F;
  }
  ColoursOfAttribute(attribute, cell.foreground, cell.background);
  PutCell(grid, static_cast<int>(index / width), static_cast<int>(index % width), cell);
}

// Counts the cells kept, so that a bright background drawn over is not counted.
void NoteBrightBackgrounds(const CellGrid& grid, std::string_view why, ImportedSkeleton& out) {
  if (int count = BrightBackgroundCells(grid); count > 0) {
    out.notes.push_back(std::to_string(count) +
                        " cells with a bright background take its dark shade" + std::string(why));
  }
}

// The first `count` pairs of uncompressed `data`: the cells the skeleton keeps put, the rest
// measured.
void PutPairs(CellGrid& grid, int width, std::string_view data, size_t count, PairMode mode) {
  size_t kept = std::min(count, static_cast<size_t>(kSkeletonRows) * width);
  for (size_t cell = 0; cell < kept; ++cell) {
    PutPair(grid, width, cell, static_cast<uint8_t>(data[2 * cell]),
            static_cast<uint8_t>(data[2 * cell + 1]), mode);
  }
  MeasureCells(grid, width, 0, static_cast<long long>(count));
}

// The entries of an XBin palette (0 to 63 a channel) that a PC shows otherwise, as "1, 3 and 7".
std::string OtherPaletteEntries(std::string_view palette, int& count) {
  std::vector<int> others;
  for (int colour = 0; colour < 16; ++colour) {
    Rgb pc = PcColourShade(colour);
    bool same = true;
    for (int channel = 0; channel < 3; ++channel) {
      int level = static_cast<unsigned char>(palette[3 * colour + channel]) & 63;
      int shade = level << 2 | level >> 4;  // 63 is 255
      int expected = channel == 0 ? pc.red : channel == 1 ? pc.green : pc.blue;
      same = same && std::abs(shade - expected) <= 4;  // a step of 0 to 63 either way
    }
    if (!same) others.push_back(colour);
  }
  count = static_cast<int>(others.size());
  std::string list;
  for (size_t i = 0; i < others.size(); ++i) {
    if (i > 0) list += i + 1 == others.size() ? " and " : ", ";
    list += std::to_string(others[i]);
  }
  return list;
}

// What of an XBin's palette and font the skeleton, shown in a PC's colours and glyphs, loses.
void NotePaletteAndFont(std::string_view palette, int fontCharacters, int fontHeight,
                        const CellGrid& grid, ImportedSkeleton& out) {
  if (!palette.empty()) {
    int count = 0;
    std::string entries = OtherPaletteEntries(palette, count);
    if (count > 0) {
      out.notes.push_back("the file's palette gives " + std::string(count == 1 ? "colour " : "colours ") +
                          entries + " (" + std::to_string(count) +
                          " of 16) other shades than a PC's, which the skeleton shows");
    }
  }
  if (fontCharacters > 0) {
    int drawn = static_cast<int>(std::count_if(
        grid.cells.begin(), grid.cells.end(), [](const ArtCell& cell) {
          return cell.written && cell.character != 0 && cell.character != ' ' &&
                 cell.character != 255;
        }));
    out.notes.push_back("the file carries its own font (" + std::to_string(fontCharacters) +
                        " characters, " + std::to_string(fontHeight) +
                        " pixels high), which is not kept: " + std::to_string(drawn) +
                        " cells show its glyphs, the skeleton a PC's");
    int second = static_cast<int>(std::count_if(grid.cells.begin(), grid.cells.end(),
                                                [](const ArtCell& cell) { return cell.secondFont; }));
    if (second > 0) {
      out.notes.push_back(std::to_string(second) +
                          (second == 1 ? " cell shows a character" : " cells show characters") +
                          " of the font's second 256 (attribute bit 3), which the skeleton shows "
                          "as the CP437 character of the same number");
    }
  }
}

// XBin's run-length scheme: a byte of two type bits and a count of 1 to 64, then the run. Runs
// below the skeleton's rows are only counted, so a picture of millions of rows costs its bytes.
std::optional<std::string> Decompress(std::string_view data, size_t cellCount, CellGrid& grid,
                                      int width, PairMode mode, size_t& cell) {
  size_t at = 0;
  size_t kept = static_cast<size_t>(kSkeletonRows) * width;
  auto byte = [&](size_t i) { return static_cast<uint8_t>(data[i]); };
  while (cell < cellCount && at < data.size()) {
    int type = byte(at) >> 6;
    size_t count = (byte(at) & 0x3F) + 1u;
    ++at;
    size_t need = type == 0 ? 2 * count : type == 3 ? 2 : 1 + count;
    if (at + need > data.size()) return "compressed data ends inside a run";
    if (cell >= kept) {
      cell += std::min(count, cellCount - cell);
      at += need;
      continue;
    }
    for (size_t i = 0; i < count && cell < cellCount; ++i, ++cell) {
      uint8_t character = type == 0 ? byte(at + 2 * i) : type == 2 ? byte(at + 1 + i) : byte(at);
      uint8_t attribute = type == 0   ? byte(at + 2 * i + 1)
                          : type == 1 ? byte(at + 1 + i)
                                      : type == 2 ? byte(at) : byte(at + 1);
      PutPair(grid, width, cell, character, attribute, mode);
    }
    at += need;
  }
  return std::nullopt;
}

}  // namespace

std::string FormatBinaryText(const SkeletonImage& image, std::string_view date) {
  std::string file = Cells(image);
  SauceRecord sauce;
  sauce.title = image.name;
  sauce.date = std::string(date);
  // Taken before byte 26 and the record are added, so it counts the 3,840 bytes of cells alone.
  sauce.fileSize = static_cast<uint32_t>(file.size());
  sauce.dataType = 5;
  // For DataType 5 this field holds half the width, which is why ReadBinaryText doubles it.
  sauce.fileType = kRecordLength / 2;
  sauce.tInfo1 = kRecordLength;
  sauce.tInfo2 = kSkeletonRows;
  file += kEndOfFile;
  file += FormatSauce(sauce);
  return file;
}

std::string FormatXBin(const SkeletonImage& image) {
  std::string file(kXBinMagic);
  AppendWord(file, kRecordLength);
  AppendWord(file, kSkeletonRows);
  file += static_cast<char>(kFontHeight);
  // No flags: no palette or font follows, the cells are not compressed, and bit 7 of an attribute
  // means blinking.
  file += '\0';
  file += Cells(image);
  return file;
}

// A file shorter than the magic gives a shorter piece, which simply compares unequal.
bool IsXBin(std::string_view file) { return file.substr(0, kXBinMagic.size()) == kXBinMagic; }

std::optional<std::string> ReadBinaryText(std::string_view file, ImportedSkeleton& out,
                                          const ImportSettings& settings) {
  SauceSplit split = SplitSauce(file);
  if (split.content.empty()) return "the file holds a SAUCE record and no cells";
  CellGrid grid;
  int width = 0;
  if (split.sauce && split.sauce->dataType == 5 && split.sauce->fileType > 0) {
    width = split.sauce->fileType * 2;
  } else if (split.sauce && split.sauce->tInfo1 > 0) {
    width = split.sauce->tInfo1;
  }
  if (width > 0 && settings.width > 0 && settings.width != width) {
    out.notes.push_back("the SAUCE record gives the width, " + std::to_string(width) +
                        " columns; the width asked for, " + std::to_string(settings.width) +
                        ", is not used");
  }
  bool widthGiven = width > 0 || settings.width > 0;
  if (width == 0) width = settings.width > 0 ? settings.width : kBinWidth;
  bool ice = split.sauce && (split.sauce->flags & kIceColours) != 0;
  std::string_view data = split.content;
  if (data.size() % 2 != 0) {
    out.notes.push_back("the last byte is half a cell and is left out");
  }
  PutPairs(grid, width, data, data.size() / 2, PairMode{ice, false});
  NoteBrightBackgrounds(
      grid, ice ? " (the SAUCE record's iCE flag makes bit 7 a bright background)" : "", out);
  // A picture read at another width than it was drawn comes apart: say what was assumed.
  if (!widthGiven) {
    out.notes.push_back("no SAUCE record gives the width: read as " + std::to_string(kBinWidth) +
                        " columns, as BIN art is drawn (--width sets it)");
  }
  TakeCells(grid, out);
  return std::nullopt;
}

std::optional<std::string> ReadXBin(std::string_view file, ImportedSkeleton& out) {
  if (!IsXBin(file)) return "not an XBin file (no XBIN header)";
  if (file.size() < kXBinHeaderLength) return "the XBin header is cut short";
  int width = Word(file, 5);
  int height = Word(file, 7);
  int fontHeight = static_cast<unsigned char>(file[9]);
  int flags = static_cast<unsigned char>(file[10]);
  if (width == 0) return "the XBin header gives a width of 0";
  size_t at = kXBinHeaderLength;
  std::string_view palette;
  if ((flags & kHasPalette) != 0) {
    palette = file.substr(at, kPaletteLength);
    at += kPaletteLength;
  }
  int fontCharacters = (flags & kHasFont) == 0 ? 0 : (flags & kFont512) != 0 ? 512 : 256;
  at += static_cast<size_t>(fontHeight) * fontCharacters;
  if (at > file.size()) return "the XBin palette or font is cut short";
  std::string_view data = SplitSauce(file.substr(at)).content;
  CellGrid grid;
  size_t cellCount = static_cast<size_t>(width) * height;
  PairMode mode{(flags & kNonBlink) != 0, fontCharacters == 512};
  size_t read = 0;
  if ((flags & kCompressed) != 0) {
    if (auto error = Decompress(data, cellCount, grid, width, mode, read)) return error;
    MeasureCells(grid, width, 0, static_cast<long long>(read));
  } else {
    read = std::min(cellCount, data.size() / 2);
    PutPairs(grid, width, data, read, mode);
  }
  if (read < cellCount) {
    out.notes.push_back("the file holds " + std::to_string(read) + " of its " +
                        std::to_string(cellCount) + " cells; the rest stay blank");
  }
  NoteBrightBackgrounds(grid, "", out);
  NotePaletteAndFont(palette, fontCharacters, fontHeight, grid, out);
  TakeCells(grid, out);
  return std::nullopt;
}

}  // namespace keyform
