#include "file_screens/file_report.h"

#include <string>
#include <vector>

namespace keyform {

namespace {
// Row 24 up to column 79: the cell in column 80 is never written, so the screen never scrolls.
constexpr size_t kReportWidth = 79;
constexpr std::string_view kCut = "...";
}  // namespace

std::vector<std::string> FileErrorRows(const FileError& error) {
  std::string report = FileErrorReport(error);
  std::vector<std::string> rows;
  // A long directory name gives way from its start: what failed and why stay in view.
  if (report.size() > kReportWidth) {
    size_t rest = report.size() - error.fileName.size();
    if (rest + kCut.size() < kReportWidth) {
      size_t kept = kReportWidth - rest - kCut.size();
      report = std::string(kCut) + error.fileName.substr(error.fileName.size() - kept) +
               report.substr(error.fileName.size());
    } else {
      // A cause too long for one row goes on in the next, broken at a blank.
      size_t cut = report.rfind(' ', kReportWidth);
      if (cut == std::string::npos || cut == 0) cut = kReportWidth;
      rows.push_back(report.substr(0, cut));
      report = report.substr(report[cut] == ' ' ? cut + 1 : cut);
    }
  }
  rows.push_back(report.substr(0, kReportWidth));
  for (std::string& row : rows) row.resize(kReportWidth, ' ');
  return rows;
}

void ShowFileErrorUntilKey(Console& console, const FileError& error) {
  int foreground = console.foreground;
  int background = console.background;
  std::vector<std::string> rows = FileErrorRows(error);
  SetColor(console, 7, 0);
  int row = 25 - static_cast<int>(rows.size());
  for (const std::string& text : rows) {
    Locate(console, row++, 1);
    // The cause may be the system's own text; nothing in it may move or clear the screen.
    PrintGlyphs(console, text);
  }
  SetColor(console, foreground, background);
  WaitForWholeKey(console);
}

void ShowRecoveryFailure(Console& console, const FileError& error) {
  const Screen saved = console.screen;
  const int row = console.cursorRow, column = console.cursorColumn;
  const int foreground = console.foreground, background = console.background;
  std::vector<std::string> rows = FileErrorRows(error);
  if (error.action == kCannotWrite) {
    rows.emplace_back(kNoCrashCopyRow);
    rows.back().resize(kReportWidth, ' ');
  }
  const int first = 25 - static_cast<int>(rows.size());
  SetColor(console, 7, 0);
  for (int at = first; const std::string& text : rows) {
    Locate(console, at++, 1);
    PrintGlyphs(console, text);
  }
  WaitForKeyLeavingIt(console);
  // The screen under the message comes back: the key goes on to whatever was there.
  for (int covered = first; covered <= 24; ++covered) {
    for (int at = 1; at <= kScreenColumns; ++at) {
      CellAt(console.screen, covered, at) = CellAt(saved, covered, at);
    }
  }
  console.cursorRow = row;
  console.cursorColumn = column;
  SetColor(console, foreground, background);
}

}  // namespace keyform
