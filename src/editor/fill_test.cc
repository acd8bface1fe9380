/*
 * Fills a loaded skeleton of '#' rows with blanks, once with an 80-character row 24 and once with
 * 79, and checks what the fill changes against what it leaves alone. Row 5 is saved first, so the
 * save-line buffer holds something that the fill could lose.
 */
#include "editor/fill.h"

#include <gtest/gtest.h>

#include "editor/line_ops.h"
#include "program.h"
#include "store/skeleton_files.h"
#include "test/test_support.h"

namespace keyform {
namespace {

TEST(FillWithBlanksTest, BlanksRowsCutsRow24AndResetsOnlyTheColourRecord) {
  for (size_t row24Length : {80u, 79u}) {
    test::TempDirectory directory;
    test::SkeletonSetup skeleton{.colours = "14 1 3" + std::string(34, ' ') + "Z"};
    skeleton.rows.fill(std::string(80, '#'));
    skeleton.rows[23].resize(row24Length);
    auto program = test::LoadedSkeleton(directory.path(), "", skeleton);
    Store& store = program->store;
    SaveLine(program->editor, program->store, 5);  // a saved row survives the fill

    FillWithBlanks(*program);

    for (int i = 0; i < 23; ++i) EXPECT_EQ(std::string(80, ' '), store.rows[i]) << "row " << i + 1;
    EXPECT_EQ(std::string(79, ' '), store.rows[23]);
    std::string colourRecord = " 70000" + std::string(74, ' ');
    // RowCopy overwrites just the first six characters of the record, so the Z at index 40 stays
    // and shows that the rest was not blanked.
    colourRecord[40] = 'Z';
    EXPECT_EQ(colourRecord, store.colourRecord);
    EXPECT_EQ(14, store.foreground);
    EXPECT_EQ(1, store.background);
    EXPECT_EQ(3, store.border);
    EXPECT_EQ(std::string(80, '#'), program->editor.savedLine);
    const Screen& screen = program->console.screen;
    EXPECT_EQ("Filling Skeleton with Blanks ...", RowText(screen, 24).substr(0, 32)) << ScreenDump(screen);
    EXPECT_EQ(MakeAttribute(7, 0), CellAt(screen, 24, 1).attribute);
  }
}

}  // namespace
}  // namespace keyform
