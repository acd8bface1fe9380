// The ans and bin exports as ansilove, an outside ANSI-art renderer, draws them: both must give
// the same picture, and the SAUCE record must say what it should.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "store/skeleton_files.h"
#include "testing/png_reader.h"
#include "tests/keyform_command.h"

namespace keyform {
namespace {

using testing::DecodePng;
using testing::DecodedPng;
using testing::ReadFile;
using testing::RunKeyform;
using testing::TempDirectory;
using testing::WriteFile;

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
  if (!HaveAnsilove()) GTEST_SKIP() << "ansilove is not installed";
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
  if (!HaveAnsilove()) GTEST_SKIP() << "ansilove is not installed";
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

}  // namespace
}  // namespace keyform
