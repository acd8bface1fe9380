#pragma once
// Test helper: runs SKELETON.BAS in pcbasic behind a small driver and reads the screen back.
#include <array>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/screen.h"
#include "store/store.h"
#include "testing/test_support.h"

namespace keyform::testing {

inline bool HavePcBasic() { return std::system("command -v pcbasic >/dev/null 2>&1") == 0; }

struct PaintedCell {
  int code = 0;
  int attribute = 0;
};

struct PcBasicScreen {
  PaintedCell untouched;           ///< row 24, column 80 before the GOSUB
  std::vector<PaintedCell> cells;  ///< rows 1 to 24 of 80 after it; empty when the run failed
  std::string failure;             ///< what went wrong, for the failure message
};

/// MERGEs SKELETON.BAS of `directory` behind a driver that clears the screen, GOSUBs `start`
/// and writes every cell's character and attribute (SCREEN) to a file.
inline PcBasicScreen RunSkeletonInPcBasic(const std::filesystem::path& directory, long start) {
  std::string driver =
      "30000 ON ERROR GOTO 30010\r\n"
      "30001 COLOR 2,4:CLS:B0=SCREEN(24,80):B1=SCREEN(24,80,1):GOSUB " + std::to_string(start) +
      "\r\n"
      "30002 OPEN \"OUT.TXT\" FOR OUTPUT AS #1:PRINT #1, B0; B1\r\n"
      "30003 FOR R=1 TO 24:FOR C=1 TO 80:PRINT #1, SCREEN(R,C); SCREEN(R,C,1):NEXT C,R\r\n"
      "30004 CLOSE #1:SYSTEM\r\n"
      "30010 OPEN \"ERROR.TXT\" FOR OUTPUT AS #2:PRINT #2, \"error\"; ERR; \"in line\"; ERL\r\n"
      "30011 CLOSE #2:SYSTEM\r\n";
  WriteFile(directory / "DRIVER.BAS", driver);
  std::string command = "cd '" + directory.string() +
                        "' && timeout 120 pcbasic --interface=none --codepage=437 "
                        "--exec='LOAD \"DRIVER.BAS\":MERGE \"SKELETON.BAS\":RUN 30000' "
                        "--quit=True </dev/null >pcbasic.log 2>&1";
  int status = std::system(command.c_str());
  PcBasicScreen screen;
  std::istringstream out(ReadFile(directory / "OUT.TXT"));
  out >> screen.untouched.code >> screen.untouched.attribute;
  PaintedCell cell;
  while (out >> cell.code >> cell.attribute) screen.cells.push_back(cell);
  if (screen.cells.size() != 24u * 80u) {
    screen.failure = "pcbasic status " + std::to_string(status) + ", " +
                     std::to_string(screen.cells.size()) + " cells; " +
                     ReadFile(directory / "ERROR.TXT") + ReadFile(directory / "pcbasic.log");
    screen.cells.clear();
  }
  return screen;
}

/// Every cell of rows 1 to 24 holds the skeleton's character in `foreground` on `background`,
/// but row 24, column 80, which the subroutine must leave as it was.
inline void ExpectPaintedSkeleton(const PcBasicScreen& screen,
                                  const std::array<std::string, kSkeletonRows>& rows,
                                  int foreground, int background) {
  ASSERT_EQ(24u * 80u, screen.cells.size()) << screen.failure;
  int wrong = 0;
  for (int r = 1; r <= 24; ++r) {
    for (int column = 1; column <= 80; ++column) {
      const PaintedCell& cell = screen.cells[(r - 1) * 80 + column - 1];
      bool painted = r < 24 || column < 80;
      int code = painted ? static_cast<uint8_t>(rows[r - 1][column - 1]) : screen.untouched.code;
      int attribute =
          painted ? MakeAttribute(foreground, background) : screen.untouched.attribute;
      if ((cell.code != code || cell.attribute != attribute) && ++wrong <= 5) {
        ADD_FAILURE() << "row " << r << ", column " << column << ": " << cell.code << " in "
                      << cell.attribute << ", expected " << code << " in " << attribute;
      }
    }
  }
  EXPECT_EQ(0, wrong) << "cells painted wrongly";
}

}  // namespace keyform::testing
