// The README's pictures in docs/ are what docs/make-pictures draws from today's program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "convert/bitmap_font.h"
#include "test/need_tool.h"
#include "test/png_reader.h"
#include "test/test_support.h"

namespace keyform {
namespace {

// Returns bare file names, not paths, so that the sets of two directories compare equal when they
// hold the same pictures; the set also makes the listing order irrelevant.
std::set<std::string> PicturesIn(const std::filesystem::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    if (entry.path().extension() == ".png") names.insert(entry.path().filename().string());
  }
  return names;
}

TEST(PicturesEndToEnd, EachCommittedPictureIsWhatTheProgramDrawsNow) {
  BitmapFont font;
  std::optional<std::string> error = LoadFont(std::nullopt, font);
  KEYFORM_NEED(!error, *error);
  std::filesystem::path docs = std::filesystem::path(KEYFORM_SOURCE_DIR) / "docs";
  test::TempDirectory fresh;
  // The script takes the program from SCREENPNG and the target directory as its argument, so the
  // fresh pictures can be held against the committed ones.
  std::string command = "SCREENPNG='" SCREENPNG_BINARY "' bash '" + (docs / "make-pictures").string() +
                        "' '" + fresh.path().string() + "'";
  ASSERT_EQ(0, std::system(command.c_str())) << command;

  std::set<std::string> committed = PicturesIn(docs);
  EXPECT_EQ(committed, PicturesIn(fresh.path())) << "run docs/make-pictures and commit docs/";
  EXPECT_EQ((std::set<std::string>{"catalogue.png", "colours.png", "editor.png",
                                   "special-characters.png", "title.png"}),
            committed);
  for (const std::string& name : committed) {
    SCOPED_TRACE(name);
    test::DecodedPng old = test::DecodePng(test::ReadFile(docs / name));
    test::DecodedPng now = test::DecodePng(test::ReadFile(fresh / name));
    ASSERT_TRUE(old.ok) << old.error;
    ASSERT_TRUE(now.ok) << now.error;
    // The cells take 720 by 400; the border adds 40 pixels left and right and 24 above and below,
    // the offsets that the failure message subtracts again.
    EXPECT_EQ(800, now.width);  // 80 by 25 cells of 9 by 16 in the border
    EXPECT_EQ(448, now.height);
    // Both sizes must agree first, since the loops run to the new picture's bounds but index the
    // old one too.
    ASSERT_EQ(old.width, now.width);
    ASSERT_EQ(old.height, now.height);
    for (int y = 0; y < now.height; ++y) {
      for (int x = 0; x < now.width; ++x) {
        // Fatal, so the first wrong pixel ends the test instead of up to 358400 failures. Pixel
        // 49,40 is reported as cell 2,2.
        ASSERT_EQ(PixelAt(old, x, y), PixelAt(now, x, y))
            << "pixel " << x << "," << y << " (cell " << (x - 40) / 9 + 1 << "," << (y - 24) / 16 + 1
            << "): run docs/make-pictures and commit docs/";
      }
    }
  }
}

}  // namespace
}  // namespace keyform
