#include "convert/bitmap_font.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>

#include <unordered_map>
#include <vector>

#include "console/cp437.h"
#include "store/file_error.h"
#include "store/file_replace.h"

namespace keyform {
namespace {

// No font is near this big (GNU Unifont's whole hex file is under 4 MB): more, read or
// inflated, is a damaged or hostile file, not a font.
constexpr size_t kMaxInflatedSize = 64u << 20;

bool IsBlankCode(int code) { return code == 0 || code == ' ' || code == 255; }

std::string HexCode(char32_t codePoint) {
  static const char* digits = "0123456789ABCDEF";
  std::string text;
  for (int shift = codePoint > 0xFFFF ? 20 : 12; shift >= 0; shift -= 4) {
    text += digits[(codePoint >> shift) & 0xF];
  }
  return text;
}

std::string CodeName(int code) {
  return "U+" + HexCode(Cp437ToUnicode(static_cast<uint8_t>(code))) + " (code " +
         std::to_string(code) + ")";
}

// A file that yields none of the glyphs is not a font for this code page at all.
std::optional<std::string> CheckAnyGlyph(const BitmapFont& font) {
  for (int code = 0; code < 256; ++code) {
    if (!IsBlankCode(code) && !font.missing[code]) return std::nullopt;
  }
  return "No glyph for any code-page-437 character";
}

bool StartsWith(std::string_view bytes, std::string_view magic) {
  return bytes.substr(0, magic.size()) == magic;
}

uint32_t ReadLittle32(std::string_view bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

std::optional<std::string> Inflate(std::string_view compressed, std::string& out) {
  z_stream stream{};
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return "Cannot start gzip decoding";
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = static_cast<uInt>(compressed.size());
  out.clear();
  int result = Z_OK;
  char buffer[65536];
  while (result == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    result = inflate(&stream, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - stream.avail_out);
    if (out.size() > kMaxInflatedSize) result = Z_MEM_ERROR;
    // No progress with input left over means the stream is cut short.
    if (result == Z_BUF_ERROR || (result == Z_OK && stream.avail_in == 0 && stream.avail_out != 0)) {
      result = Z_DATA_ERROR;
    }
  }
  inflateEnd(&stream);
  if (result != Z_STREAM_END) return "Damaged gzip data";
  return std::nullopt;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A line "CODE:DIGITS": the code point in 4 to 6 hex digits, then 32 digits for an 8 by 16
// glyph (64 for a 16 by 16 one).
std::optional<std::string> ParseHexFont(std::string_view text, BitmapFont& font) {
  // CP437 code for each code point wanted; all of them lie in the Basic Multilingual Plane.
  std::vector<int16_t> wanted(0x10000, -1);
  for (int code = 0; code < 256; ++code) {
    if (!IsBlankCode(code)) wanted[Cp437ToUnicode(static_cast<uint8_t>(code))] = static_cast<int16_t>(code);
  }
  std::array<bool, 256> found{};
  int toFind = 256 - 3;  // all but the blank codes
  size_t position = 0;
  int lineNumber = 0;
  // GNU Unifont lists its glyphs by code point, so all of these lie in its first fifth; the
  // rest of the file is not even read in.
  while (position < text.size() && toFind > 0) {
    size_t end = text.find('\n', position);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(position, end - position);
    position = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    size_t colon = line.find(':');
    char32_t codePoint = 0;
    bool valid = colon >= 4 && colon <= 6 && colon != std::string_view::npos;
    for (size_t i = 0; valid && i < colon; ++i) {
      int digit = HexDigit(line[i]);
      valid = digit >= 0;
      codePoint = codePoint << 4 | static_cast<char32_t>(std::max(digit, 0));
    }
    if (!valid) return "Line " + std::to_string(lineNumber) + " is not CODE:DIGITS of a hex font";
    if (codePoint >= wanted.size() || wanted[codePoint] < 0) continue;
    int code = wanted[codePoint];
    if (found[code]) continue;  // the first glyph of a code point counts
    std::string_view digits = line.substr(colon + 1);
    if (digits.size() == 64) {
      return "The glyph for U+" + HexCode(codePoint) + " is 16 pixels wide, not 8";
    }
    if (digits.size() != 2 * kGlyphHeight) {
      return "Line " + std::to_string(lineNumber) + " holds no 8 by 16 glyph";
    }
    for (int row = 0; row < kGlyphHeight; ++row) {
      int high = HexDigit(digits[2 * row]);
      int low = HexDigit(digits[2 * row + 1]);
      if (high < 0 || low < 0) {
        return "Line " + std::to_string(lineNumber) + " is not CODE:DIGITS of a hex font";
      }
      font.glyphs[code][row] = static_cast<uint8_t>(high << 4 | low);
    }
    found[code] = true;
    --toFind;
  }
  for (int code = 0; code < 256; ++code) font.missing[code] = !IsBlankCode(code) && !found[code];
  return CheckAnyGlyph(font);
}

// The glyphs of a PSF font: `count` glyphs of 16 bytes from `data`, and the glyph index of
// each code point its Unicode table names (empty without a table).
struct PsfGlyphs {
  std::string_view data;
  uint32_t count = 0;
  std::unordered_map<char32_t, uint32_t> byCodePoint;
  bool hasTable = false;
};

std::optional<std::string> PickPsfGlyphs(const PsfGlyphs& psf, BitmapFont& font) {
  for (int code = 0; code < 256; ++code) {
    if (IsBlankCode(code)) continue;
    uint32_t index = static_cast<uint32_t>(code);
    if (psf.hasTable) {
      auto it = psf.byCodePoint.find(Cp437ToUnicode(static_cast<uint8_t>(code)));
      index = it == psf.byCodePoint.end() ? psf.count : it->second;
    }
    if (index >= psf.count) {
      font.missing[code] = true;
      continue;
    }
    for (int row = 0; row < kGlyphHeight; ++row) {
      font.glyphs[code][row] = static_cast<uint8_t>(psf.data[index * kGlyphHeight + row]);
    }
  }
  return CheckAnyGlyph(font);
}

constexpr std::string_view kTruncated = "The PSF font is cut short";

// PSF1: magic 36 04, mode, glyph height; 256 glyphs (512 with mode bit 0) 8 pixels wide. With
// mode bit 1 or 2 a table follows: per glyph 16-bit code points up to FFFF, sequences from FFFE.
std::optional<std::string> ParsePsf1(std::string_view bytes, BitmapFont& font) {
  if (bytes.size() < 4) return std::string(kTruncated);
  int mode = static_cast<uint8_t>(bytes[2]);
  int height = static_cast<uint8_t>(bytes[3]);
  if (height != kGlyphHeight) {
    return "Glyphs are 8 by " + std::to_string(height) + ", not 8 by 16";
  }
  PsfGlyphs psf;
  psf.count = (mode & 1) ? 512 : 256;
  size_t tableStart = 4 + size_t{psf.count} * kGlyphHeight;
  if (bytes.size() < tableStart) return std::string(kTruncated);
  psf.data = bytes.substr(4);
  psf.hasTable = (mode & 6) != 0;
  size_t at = tableStart;
  for (uint32_t glyph = 0; psf.hasTable && glyph < psf.count; ++glyph) {
    bool inSequence = false;
    for (;;) {
      if (at + 2 > bytes.size()) return std::string(kTruncated);
      char32_t value = static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8;
      at += 2;
      if (value == 0xFFFF) break;
      if (value == 0xFFFE) inSequence = true;
      if (!inSequence) psf.byCodePoint.emplace(value, glyph);
    }
  }
  return PickPsfGlyphs(psf, font);
}

// PSF2: magic 72 B5 4A 86, then version, header size, flags, glyph count, bytes a glyph,
// height and width (little-endian 32 bits each). With flag bit 0 a table follows: per glyph
// UTF-8 characters up to byte FF, sequences from byte FE.
std::optional<std::string> ParsePsf2(std::string_view bytes, BitmapFont& font) {
  if (bytes.size() < 32) return std::string(kTruncated);
  uint32_t headerSize = ReadLittle32(bytes, 8);
  uint32_t flags = ReadLittle32(bytes, 12);
  uint32_t count = ReadLittle32(bytes, 16);
  uint32_t glyphBytes = ReadLittle32(bytes, 20);
  uint32_t height = ReadLittle32(bytes, 24);
  uint32_t width = ReadLittle32(bytes, 28);
  if (width != kGlyphWidth || height != kGlyphHeight) {
    return "Glyphs are " + std::to_string(width) + " by " + std::to_string(height) +
           ", not 8 by 16";
  }
  if (glyphBytes != kGlyphHeight || headerSize < 32) return "The PSF2 header is damaged";
  uint64_t tableStart = uint64_t{headerSize} + uint64_t{count} * glyphBytes;
  if (bytes.size() < tableStart) return std::string(kTruncated);
  PsfGlyphs psf;
  psf.count = count;
  psf.data = bytes.substr(headerSize);
  psf.hasTable = (flags & 1) != 0;
  size_t at = static_cast<size_t>(tableStart);
  for (uint32_t glyph = 0; psf.hasTable && glyph < count; ++glyph) {
    size_t end = bytes.find('\xFF', at);
    if (end == std::string_view::npos) return std::string(kTruncated);
    std::string_view entry = bytes.substr(at, end - at);
    entry = entry.substr(0, entry.find('\xFE'));
    for (size_t i = 0; i < entry.size();) psf.byCodePoint.emplace(NextUtf8(entry, i), glyph);
    at = end + 1;
  }
  return PickPsfGlyphs(psf, font);
}

std::optional<std::string> ParseUncompressed(std::string_view bytes, BitmapFont& font) {
  if (StartsWith(bytes, "\x36\x04")) return ParsePsf1(bytes, font);
  if (StartsWith(bytes, "\x72\xB5\x4A\x86")) return ParsePsf2(bytes, font);
  size_t colon = bytes.substr(0, 8).find(':');
  if (colon >= 4 && colon != std::string_view::npos) return ParseHexFont(bytes, font);
  return "Not a hex, PSF1 or PSF2 font";
}

bool IsFile(std::string_view path) {
  struct stat status {};
  return ::stat(std::string(path).c_str(), &status) == 0;
}

}  // namespace

std::optional<std::string> ParseBitmapFont(std::string_view bytes, BitmapFont& font) {
  font = BitmapFont{};
  if (StartsWith(bytes, "\x1F\x8B")) {
    std::string inflated;
    if (auto error = Inflate(bytes, inflated)) return error;
    return ParseUncompressed(inflated, font);
  }
  return ParseUncompressed(bytes, font);
}

// Mapped rather than read: GNU Unifont's hex file is nearly 4 MB, of which only the
// pages up to the last glyph wanted are touched.
std::optional<std::string> ReadBitmapFont(const std::filesystem::path& path, BitmapFont& font) {
  OpenedFile opened = OpenRegularFile(FileDirectory{}, path);
  if (opened.missing) opened.error = FileErrorFromErrno(path.string(), kCannotRead, ENOENT);
  if (opened.error) return FileErrorReport(*opened.error);
  struct stat status {};
  void* mapped = MAP_FAILED;
  size_t size = 0;
  if (::fstat(opened.fd, &status) == 0 && status.st_size > 0) {
    size = static_cast<size_t>(status.st_size);
    mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, opened.fd, 0);
  }
  ::close(opened.fd);
  std::optional<std::string> cause;
  if (mapped != MAP_FAILED) {
    cause = ParseBitmapFont(std::string_view(static_cast<const char*>(mapped), size), font);
    ::munmap(mapped, size);
  } else {
    // Empty, or on a file system that cannot map it: read as usual.
    std::string bytes;
    if (auto error = ReadFileStart(FileDirectory{}, path, kMaxInflatedSize, bytes)) {
      return FileErrorReport(*error);
    }
    cause = ParseBitmapFont(bytes, font);
  }
  if (cause) return FileErrorReport(FileError{path.string(), std::string(kCannotRead), *cause});
  return std::nullopt;
}

std::optional<std::string> ReadFirstFont(std::span<const std::string_view> candidates,
                                         BitmapFont& font) {
  std::string looked;
  for (std::string_view candidate : candidates) {
    if (IsFile(candidate)) return ReadBitmapFont(std::filesystem::path(candidate), font);
    looked += (looked.empty() ? "" : ", ") + std::string(candidate);
  }
  return "GNU Unifont not found (looked for " + looked +
         "): install the Debian package unifont, or name a font with --font FILE";
}

std::optional<std::string> MissingGlyphsNote(const BitmapFont& font, std::string_view used) {
  std::bitset<256> seen;
  for (char c : used) seen[static_cast<uint8_t>(c)] = true;
  seen &= font.missing;
  if (seen.none()) return std::nullopt;
  std::string note = "the font has no glyph for ";
  for (int code = 0, listed = 0; code < 256; ++code) {
    if (seen[code]) note += (listed++ > 0 ? ", " : "") + CodeName(code);
  }
  return note + "; drawn blank";
}

std::optional<std::string> LoadFont(const std::optional<std::filesystem::path>& fontFile,
                                    BitmapFont& font) {
  if (fontFile) return ReadBitmapFont(*fontFile, font);
  return ReadFirstFont(kUnifontLocations, font);
}

}  // namespace keyform
