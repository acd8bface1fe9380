#pragma once
// Test helper: runs generated SKELETON.BAS files in pcbasic behind a small driver, reads the
// text screen back, and compares it with the screen the design editor shows.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "console/screen.h"
#include "editor/design_editor.h"
#include "store/store.h"
#include "test/test_support.h"

namespace keyform::test {

inline bool HavePcBasic() { return std::system("command -v pcbasic >/dev/null 2>&1") == 0; }

/// One generated file for PaintInPcBasic: its bytes, the line its subroutine starts at, the
/// caller's COLOR statement, which comes before CLS, and the statements that call it (empty: one
/// GOSUB to `start`).
struct SubroutineRun {
  std::string file;
  long start = 10000;
  std::string colour = "COLOR 2,4";
  std::string call;
  bool markLastCell = true;  ///< leave kUntouchedMarker in row 24, column 80 before the GOSUB
};

/// The character the driver leaves in row 24, column 80 before the GOSUB; the subroutine must
/// not write that cell.
inline constexpr int kUntouchedMarker = 'M';

struct PcBasicScreen {
  std::vector<Cell> cells;  ///< rows 1 to 24 of 80 after the GOSUB; empty when the run failed
  std::string failure;      ///< what went wrong, for the failure message
};

/// Runs each file as a user would (`colour:CLS:GOSUB start`) in one pcbasic session and saves
/// the text screen after it returns (BSAVE of the PC's video memory). The files are MERGEd
/// together, so their line numbers must not overlap (nor 30000 to 30999, the driver's); BASIC's
/// memory holds about ten.
inline std::vector<PcBasicScreen> PaintInPcBasic(const std::filesystem::path& directory,
                                                 const std::vector<SubroutineRun>& runs) {
  std::string merges;
  std::string driver = "30000 ON ERROR GOTO 30900\r\n";
  for (size_t j = 0; j < runs.size(); ++j) {
    std::string n = std::to_string(j);
    WriteFile(directory / ("K" + n + ".BAS"), runs[j].file);
    merges += ":MERGE \"K" + n + ".BAS\"";
    std::string marker = runs[j].markLastCell ? ":DEF SEG=&HB800:POKE 3838," +
                                                    std::to_string(kUntouchedMarker) + ":DEF SEG"
                                              : "";
    driver += std::to_string(30001 + j) + " " + runs[j].colour + ":CLS" + marker + ":" +
              (runs[j].call.empty() ? "GOSUB " + std::to_string(runs[j].start) : runs[j].call) +
              ":DEF SEG=&HB800:BSAVE \"A" + n + ".BIN\",0,4000:DEF SEG\r\n";
  }
  driver +=
      "30500 SYSTEM\r\n"
      "30900 OPEN \"ERROR.TXT\" FOR OUTPUT AS #2:PRINT #2,\"error\";ERR;\"in line\";ERL\r\n"
      "30901 CLOSE:SYSTEM\r\n\x1a";
  WriteFile(directory / "DRIVER.BAS", driver);
  std::string command = "cd '" + directory.string() +
                        "' && timeout 120 pcbasic --interface=none --codepage=437 "
                        "--exec='LOAD \"DRIVER.BAS\"" + merges +
                        ":RUN 30000' --quit=True </dev/null >pcbasic.log 2>&1";
  int status = std::system(command.c_str());
  std::string failure = "pcbasic status " + std::to_string(status) + "; " +
                        ReadFile(directory / "ERROR.TXT") + ReadFile(directory / "pcbasic.log");
  std::vector<PcBasicScreen> screens(runs.size());
  for (size_t j = 0; j < runs.size(); ++j) {
    // BSAVE writes a 7-byte header, the 4,000 bytes (a character and an attribute for each cell
    // of 25 rows) and an end-of-file byte.
    std::string saved = ReadFile(directory / ("A" + std::to_string(j) + ".BIN"));
    if (saved.size() != 4008u) {
      screens[j].failure = "the subroutine did not return: " + failure;
      continue;
    }
    for (size_t cell = 0; cell < 24u * 80u; ++cell) {
      screens[j].cells.push_back(Cell{static_cast<uint8_t>(saved[7 + 2 * cell]),
                                      static_cast<uint8_t>(saved[8 + 2 * cell])});
    }
  }
  return screens;
}

/// The SKELETON.BAS of `directory`, run from `start` after COLOR 2,4 and CLS.
inline PcBasicScreen RunSkeletonInPcBasic(const std::filesystem::path& directory, long start) {
  return PaintInPcBasic(directory, {{ReadFile(directory / "SKELETON.BAS"), start, "COLOR 2,4", ""}}).front();
}

/// What the user sees on entering the design editor with `rows` in the colours of
/// `colourRecord`: the headless program's screen once the help screen's key is pressed.
inline Screen EditorScreen(const std::array<std::string, kSkeletonRows>& rows,
                           std::string_view colourRecord) {
  TempDirectory dir;
  SkeletonSetup skeleton;
  skeleton.rows = rows;
  skeleton.colours = colourRecord;
  auto program = LoadedSkeleton(dir.path(), "<enter>", skeleton);
  EnterDesignEditor(*program);
  return program->console.screen;
}

/// Every cell of rows 1 to 24, character and colours, as the editor shows it (`shown`), but
/// row 24, column 80, which the subroutine never writes: it holds `lastCode` (the driver's
/// marker unless the caller wrote it, or the screen scrolled it away).
inline void ExpectPaintsTheEditorScreen(const PcBasicScreen& painted, const Screen& shown,
                                        int lastCode = kUntouchedMarker) {
  ASSERT_EQ(24u * 80u, painted.cells.size()) << painted.failure;
  Screen seen;
  int wrong = 0;
  for (int r = 1; r <= 24; ++r) {
    for (int column = 1; column <= 80; ++column) {
      const Cell& cell = painted.cells[(r - 1) * 80 + column - 1];
      CellAt(seen, r, column) = cell;
      bool untouched = r == 24 && column == 80;
      Cell expected = untouched ? Cell{static_cast<uint8_t>(lastCode), cell.attribute}
                                : CellAt(shown, r, column);
      if (cell != expected && ++wrong <= 5) {
        ADD_FAILURE() << "row " << r << ", column " << column << ": " << int{cell.code} << " in "
                      << int{cell.attribute} << ", expected " << int{expected.code} << " in "
                      << int{expected.attribute};
      }
    }
  }
  EXPECT_EQ(0, wrong) << "cells painted wrongly; the editor shows\n"
                      << ScreenDump(shown) << "and BASIC painted\n"
                      << ScreenDump(seen);
}

/// As ExpectPaintsTheEditorScreen for a skeleton of `rows` in `foreground` on `background`.
inline void ExpectPaintedSkeleton(const PcBasicScreen& painted,
                                  const std::array<std::string, kSkeletonRows>& rows,
                                  int foreground, int background) {
  char colours[8];
  std::snprintf(colours, sizeof colours, "%2d%2d 0", foreground, background);
  ExpectPaintsTheEditorScreen(painted, EditorScreen(rows, colours));
}

}  // namespace keyform::test
