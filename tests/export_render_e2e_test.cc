// The ans and bin exports as ansilove, an outside ANSI-art renderer, draws them: both must give
// the same picture, and the SAUCE record must say what it should.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "console/cp437.h"
#include "convert/sauce.h"
#include "store/skeleton_files.h"
#include "test/keyform_command.h"
#include "test/need_tool.h"
#include "test/png_reader.h"
#include "test/tmux_session.h"

namespace keyform {
namespace {

using test::DecodePng;
using test::DecodedPng;
using test::ReadFile;
using test::RunKeyform;
using test::TempDirectory;
using test::WriteFile;

bool HaveAnsilove() { return std::system("command -v ansilove >/dev/null 2>&1") == 0; }

std::string Output(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  ::pclose(pipe);
  return output;
}

// Skeleton n has foreground n - 1 (all sixteen) on a background of its own, a frame of double
// lines, bytes 128 to 255, and the control bytes an ANSI file can carry as glyphs (ansilove
// reads byte 9 as a tab, so it is left out).
std::string VariedData() {
  std::string data;
  for (int n = 1; n <= kSkeletons; ++n) {
    for (int r = 1; r <= kSkeletonRows; ++r) {
      std::string row(80, ' ');
      if (r == 1 || r == 24) {
        row = std::string(1, r == 1 ? '\xc9' : '\xc8') + std::string(78, '\xcd') +
              std::string(1, r == 1 ? '\xbb' : '\xbc');
      } else {
        row[0] = row[79] = '\xba';
        for (int c = 1; c < 79; ++c) row[c] = static_cast<char>(128 + (r * 78 + c + n) % 128);
      }
      if (r == 2) {
        int c = 1;
        for (int byte = 0; byte < 32; ++byte) {
          if (byte != 9 && byte != 10 && byte != 13 && byte != 26 && byte != 27) {
            row[c++] = static_cast<char>(byte);
          }
        }
        std::string text = " Skeleton " + std::to_string(n);
        row.replace(c, text.size(), text);
      }
      data += row;
    }
    char colours[8];
    std::snprintf(colours, sizeof colours, "%2d%2d 0", n - 1, n % 8);
    data += std::string(colours) + std::string(74, ' ');
  }
  return data;
}

TEST(ExportRenderEndToEnd, AnsiloveDrawsTheAnsAndBinExportsAlike) {
  KEYFORM_NEED(HaveAnsilove(), "ansilove is not installed");
  TempDirectory directory;
  WriteFile(directory / "SKELETON.MNU", FormatNamesFile(DefaultNames()));
  WriteFile(directory / "SKELETON.DAT", VariedData());
  for (int n = 1; n <= 16; ++n) {
    std::string number = std::to_string(n);
    std::filesystem::path pictures[2];
    for (int i = 0; i < 2; ++i) {
      std::string format = i == 0 ? "ans" : "bin";
      std::string file = "skeleton" + number + "." + format;
      ASSERT_EQ(0, RunKeyform({"export", number, format, "-o", file}, directory.path()).status);
      pictures[i] = directory / (file + ".png");
      // -S: the width and the rest from the SAUCE record.
      Output("ansilove -S -o '" + pictures[i].string() + "' '" + (directory / file).string() +
          "' >/dev/null 2>&1");
    }
    DecodedPng ans = DecodePng(ReadFile(pictures[0]));
    DecodedPng bin = DecodePng(ReadFile(pictures[1]));
    ASSERT_TRUE(ans.ok) << "skeleton " << n << ": " << ans.error;
    ASSERT_TRUE(bin.ok) << "skeleton " << n << ": " << bin.error;
    EXPECT_EQ(640, ans.width) << "80 columns of 8 pixels";
    EXPECT_EQ(384, ans.height) << "24 rows of 16 pixels";
    EXPECT_EQ(ans.width, bin.width);
    EXPECT_EQ(ans.height, bin.height);
    size_t differing = 0;
    for (size_t i = 0; i < std::min(ans.pixels.size(), bin.pixels.size()); ++i) {
      differing += ans.pixels[i] != bin.pixels[i];
    }
    EXPECT_EQ(0u, differing) << "skeleton " << n << ": pixels differ";
    // Not one colour all over: the foreground shows against the background.
    EXPECT_NE(ans.pixels.end(), std::find_if(ans.pixels.begin(), ans.pixels.end(),
                                             [&](uint32_t p) { return p != ans.pixels[0]; }));
  }
}

TEST(ExportRenderEndToEnd, AnsiloveReadsTheSauceRecords) {
  KEYFORM_NEED(HaveAnsilove(), "ansilove is not installed");
  TempDirectory directory;
  std::array<std::string, kSkeletons> names = DefaultNames();
  names[6] = "Order entry form";
  WriteFile(directory / "SKELETON.MNU", FormatNamesFile(names));
  WriteFile(directory / "SKELETON.DAT", VariedData());
  char today[16];
  std::time_t now = std::time(nullptr);
  std::strftime(today, sizeof today, "%Y%m%d", std::localtime(&now));
  struct Case {
    const char* format;
    const char* dataType;
    const char* fileType;
  } cases[] = {{"ans", "1", "1"}, {"bin", "5", "40"}};
  for (const Case& c : cases) {
    std::string file = std::string("form.") + c.format;
    ASSERT_EQ(0, RunKeyform({"export", "7", c.format, "-o", file}, directory.path()).status);
    std::string shown = Output("ansilove -s '" + (directory / file).string() + "' 2>&1");
    for (const std::string& line : std::vector<std::string>{"Id: SAUCE v00", "Title: Order entry form                   ",
                             "Author:                     ", "Date: " + std::string(today),
                             "Datatype: " + std::string(c.dataType),
                             "Filetype: " + std::string(c.fileType), "Tinfo1: 80", "Tinfo2: 24",
                             "Tinfos: IBM VGA"}) {
      EXPECT_NE(std::string::npos, shown.find(line + "\n")) << c.format << ": " << line << "\n"
                                                           << shown;
    }
  }
}

// The bytes an ANSI file cannot carry: a viewer or a terminal acts on them.
bool ActsInAnsi(unsigned char byte) {
  return byte == 9 || byte == 10 || byte == 13 || byte == 26 || byte == 27;
}

// Skeleton 1 holds `rows` in yellow on blue; the others are blank.
void WriteSkeleton(const TempDirectory& directory, const std::array<std::string, kSkeletonRows>& rows) {
  std::string data;
  for (const std::string& row : rows) data += row;
  data += "14 1 0" + std::string(74, ' ');
  data += std::string(19 * 25 * 80, ' ');
  WriteFile(directory / "SKELETON.MNU", FormatNamesFile(DefaultNames()));
  WriteFile(directory / "SKELETON.DAT", data);
}

// The cells (row * 80 + column) whose 8 by 16 pixels differ between two pictures of 80 by 24.
std::vector<int> DifferingCells(const DecodedPng& a, const DecodedPng& b) {
  std::vector<int> cells;
  for (int cell = 0; cell < kSkeletonRows * kRecordLength; ++cell) {
    int x0 = cell % kRecordLength * 8, y0 = cell / kRecordLength * 16;
    bool same = true;
    for (int y = y0; y < y0 + 16 && same; ++y) {
      for (int x = x0; x < x0 + 8 && same; ++x) same = PixelAt(a, x, y) == PixelAt(b, x, y);
    }
    if (!same) cells.push_back(cell);
  }
  return cells;
}

DecodedPng Render(const TempDirectory& directory, const std::string& file) {
  std::filesystem::path picture = directory / (file + ".png");
  Output("ansilove -S -o '" + picture.string() + "' '" + (directory / file).string() +
         "' >/dev/null 2>&1");
  return DecodePng(ReadFile(picture));
}

// A skeleton of every byte 0 to 255, each in several places: ansilove draws every cell of its
// ans export as it draws the bin export, which carries each byte as a glyph, but for the bytes
// an ANSI file cannot carry, which are blanks in the skeleton's colours.
TEST(ExportRenderEndToEnd, AnsiloveDrawsEveryCellOfTheAnsExportOfEveryByte) {
  KEYFORM_NEED(HaveAnsilove(), "ansilove is not installed");
  TempDirectory directory;
  std::array<std::string, kSkeletonRows> rows;
  for (int r = 0; r < kSkeletonRows; ++r) {
    for (int c = 0; c < kRecordLength; ++c) rows[r] += static_cast<char>((r * 80 + c * 3) % 256);
  }
  WriteSkeleton(directory, rows);
  std::string all;
  for (const std::string& row : rows) all += row;
  for (int byte = 0; byte < 256; ++byte) {
    ASSERT_NE(std::string::npos, all.find(static_cast<char>(byte))) << "byte " << byte;
  }
  ASSERT_EQ(0, RunKeyform({"export", "1", "ans", "-o", "every.ans"}, directory.path()).status);
  ASSERT_EQ(0, RunKeyform({"export", "1", "bin", "-o", "every.bin"}, directory.path()).status);
  std::vector<int> acting;
  for (int cell = 0; cell < kSkeletonRows * kRecordLength; ++cell) {
    char& byte = rows[cell / kRecordLength][cell % kRecordLength];
    if (ActsInAnsi(static_cast<unsigned char>(byte))) {
      acting.push_back(cell);
      byte = ' ';
    }
  }
  WriteSkeleton(directory, rows);
  ASSERT_EQ(0, RunKeyform({"export", "1", "bin", "-o", "blanked.bin"}, directory.path()).status);
  DecodedPng ans = Render(directory, "every.ans");
  DecodedPng bin = Render(directory, "every.bin");
  DecodedPng blanked = Render(directory, "blanked.bin");
  for (const DecodedPng* picture : {&ans, &bin, &blanked}) {
    ASSERT_TRUE(picture->ok) << picture->error;
    ASSERT_EQ(640, picture->width);
    ASSERT_EQ(384, picture->height);
  }
  // The glyphs of the five bytes differ from a blank, so the comparison can see them.
  EXPECT_EQ(acting, DifferingCells(ans, bin));
  std::vector<int> wrong = DifferingCells(ans, blanked);
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " wrong cells, the first at row "
                             << wrong[0] / 80 + 1 << ", column " << wrong[0] % 80 + 1;
}

// A terminal shows the ans export as ansilove does: shown through a CP437 conversion, each
// row's text stays in its columns, whatever bytes of the skeleton a terminal would act on.
// What ansilove draws of a file is what the imported skeleton shows, drawn by ansilove again: the
// DOS wrap of CP437 text, ink hidden in its background, a bin without SAUCE 160 columns wide.
TEST(ExportRenderEndToEnd, AnsiloveDrawsTheImportedSkeletonAsTheFile) {
  KEYFORM_NEED(HaveAnsilove(), "ansilove is not installed");
  std::string wide;
  for (int r = 0; r < kSkeletonRows; ++r) {
    for (int c = 0; c < 160; ++c) wide += std::string{c < 80 ? 'L' : 'R', '\x1e'};
  }
  struct Case {
    const char* file;
    std::string bytes;
  } cases[] = {
      {"full.ans", std::string(80, 'a') + "\r\nb"},
      {"hidden.ans", "\x1b[30;40m\xdb\xdb\x1b[37mOK\x1b[30m\xb2 \xb1"},
      {"wide.bin", wide},
  };
  for (const Case& c : cases) {
    TempDirectory directory;
    WriteFile(directory / "SKELETON.MNU", FormatNamesFile(DefaultNames()));
    WriteFile(directory / "SKELETON.DAT", std::string(40000, ' '));
    WriteFile(directory / c.file, c.bytes);
    ASSERT_EQ(0, RunKeyform({"import", "1", c.file}, directory.path()).status) << c.file;
    ASSERT_EQ(0, RunKeyform({"export", "1", "ans", "-o", "skeleton.ans"}, directory.path()).status);
    Output("cd '" + directory.path().string() + "' && ansilove -o file.png '" + c.file +
           "' >/dev/null 2>&1 && ansilove -S -o skeleton.png skeleton.ans >/dev/null 2>&1");
    DecodedPng file = DecodePng(ReadFile(directory / "file.png"));
    DecodedPng skeleton = DecodePng(ReadFile(directory / "skeleton.png"));
    ASSERT_TRUE(file.ok) << c.file << ": " << file.error;
    ASSERT_TRUE(skeleton.ok) << c.file << ": " << skeleton.error;
    // Where the file's picture reaches, the same pixels; below it, the black of a cleared screen.
    size_t differing = 0;
    for (int y = 0; y < skeleton.height; ++y) {
      for (int x = 0; x < skeleton.width; ++x) {
        uint32_t expected = y < file.height && x < file.width ? PixelAt(file, x, y) : 0;
        differing += PixelAt(skeleton, x, y) != expected;
      }
    }
    EXPECT_EQ(0u, differing) << c.file << ": " << file.width << " by " << file.height;
  }
}

// UTF-8 art is a terminal's: a row of 80 characters and its CR LF are one row there, and the
// imported skeleton holds the rows where the terminal shows them.
TEST(ExportRenderEndToEnd, ATerminalShowsUtf8ArtAsItsImportHoldsIt) {
  KEYFORM_NEED(test::TmuxAvailable(), "tmux is not installed");
  TempDirectory directory;
  WriteFile(directory / "SKELETON.MNU", FormatNamesFile(DefaultNames()));
  WriteFile(directory / "SKELETON.DAT", std::string(40000, ' '));
  std::string art;
  std::vector<std::string> rows = {"\xe2\x95\x94" + std::string(78, '=') + "\xe2\x95\x97",
                                   "\xe2\x95\x91 caf\xc3\xa9" + std::string(73, '.') + "\xe2\x95\x91",
                                   "short row", "\xe2\x95\x9a" + std::string(78, '=') + "\xe2\x95\x9d"};
  for (const std::string& row : rows) art += "\x1b[1;33m" + row + "\x1b[0m\r\n";
  WriteFile(directory / "art.ans", art);
  ASSERT_EQ(0, RunKeyform({"import", "1", "art.ans"}, directory.path()).status);
  test::CommandResult shown = RunKeyform({"show", "1", "--color=never"}, directory.path());
  ASSERT_EQ(0, shown.status);
  std::vector<std::string> expected = test::Lines(shown.out);
  expected.resize(rows.size() + 1);
  for (std::string& line : expected) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
  }
  test::TmuxSession tmux("cat " + test::ShellQuote((directory / "art.ans").string()) +
                            "; sleep 60");
  ASSERT_TRUE(tmux.started());
  std::string capture = tmux.WaitFor([&](const std::string& pane) {
    std::vector<std::string> lines = test::Lines(pane);
    return lines.size() >= 4 && lines[3] == expected[3];
  });
  std::vector<std::string> lines = test::Lines(capture);
  lines.resize(expected.size());
  EXPECT_EQ(expected, lines);
}

TEST(ExportRenderEndToEnd, ATerminalShowsTheRowsOfTheAnsExportInPlace) {
  KEYFORM_NEED(test::TmuxAvailable(), "tmux is not installed");
  TempDirectory directory;
  // The bytes 32 to 255 but 127 (a terminal ignores DEL, and acts on the other control bytes
  // besides these five), with a tab, a line feed, a CR, byte 26 and an ESC in every row.
  std::string glyphs;
  for (int byte = 32; byte < 256; ++byte) {
    if (byte != 127) glyphs += static_cast<char>(byte);
  }
  std::array<std::string, kSkeletonRows> rows;
  for (int r = 0; r < kSkeletonRows; ++r) {
    for (int c = 0; c < kRecordLength; ++c) {
      rows[r] += glyphs[(r * 80 + c) % glyphs.size()];
    }
    rows[r][3 + r] = '\t';
    rows[r][20 + r] = '\n';
    rows[r][40] = '\r';
    rows[r][50 + r] = '\x1a';
    rows[r][78 - r] = '\x1b';
  }
  WriteSkeleton(directory, rows);
  test::CommandResult exported = RunKeyform({"export", "1", "ans"}, directory.path());
  ASSERT_EQ(0, exported.status);
  // What a viewer sends a UTF-8 terminal: the text before the SAUCE record, the bytes 128 to
  // 255 as their glyphs.
  std::string shown;
  for (char byte : SplitSauce(exported.out).content) {
    shown += static_cast<unsigned char>(byte) < 128 ? std::string(1, byte)
                                                    : Utf8FromCp437(std::string(1, byte));
  }
  WriteFile(directory / "shown", shown);
  test::TmuxSession tmux("cat " + test::ShellQuote((directory / "shown").string()) +
                            "; sleep 60");
  ASSERT_TRUE(tmux.started());
  std::vector<std::string> expected;
  for (std::string row : rows) {
    for (char& byte : row) {
      if (ActsInAnsi(static_cast<unsigned char>(byte))) byte = ' ';
    }
    std::string line = Utf8FromCp437(row);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    expected.push_back(line);
  }
  std::string capture = tmux.WaitFor([&](const std::string& pane) {
    std::vector<std::string> lines = test::Lines(pane);
    return lines.size() >= 24 && lines[23] == expected[23];
  });
  std::vector<std::string> lines = test::Lines(capture);
  lines.resize(24);
  EXPECT_EQ(expected, lines);
}

}  // namespace
}  // namespace keyform
