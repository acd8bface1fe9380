#include "file_screens/file_report.h"

#include <string>

namespace keyform {

namespace {
// Row 24 up to column 79: the cell in column 80 is never written, so the screen never scrolls.
constexpr size_t kReportWidth = 79;
constexpr std::string_view kCut = "...";
}  // namespace

std::string FileErrorRow(const FileError& error) {
  std::string report = FileErrorReport(error);
  // A long directory name gives way from its start: what failed and why stay in view.
  if (report.size() > kReportWidth) {
    size_t rest = report.size() - error.fileName.size();
    if (rest + kCut.size() < kReportWidth) {
      size_t kept = kReportWidth - rest - kCut.size();
      report = std::string(kCut) + error.fileName.substr(error.fileName.size() - kept) +
               report.substr(error.fileName.size());
    }
  }
  report = report.substr(0, kReportWidth);
  report.resize(kReportWidth, ' ');
  return report;
}

void ShowFileErrorUntilKey(Console& console, const FileError& error) {
  int foreground = console.foreground;
  int background = console.background;
  std::string report = FileErrorRow(error);
  SetColor(console, 7, 0);
  Locate(console, 24, 1);
  // The cause may be the system's own text; nothing in it may move or clear the screen.
  PrintGlyphs(console, report);
  SetColor(console, foreground, background);
  WaitForWholeKey(console);
}

void ShowRecoveryFailure(Console& console, const FileError& error) {
  const Screen saved = console.screen;
  const int row = console.cursorRow, column = console.cursorColumn;
  const int foreground = console.foreground, background = console.background;
  SetColor(console, 7, 0);
  bool written = error.action == kCannotWrite;
  Locate(console, written ? 23 : 24, 1);
  PrintGlyphs(console, FileErrorRow(error));
  if (written) {
    std::string consequence(kNoCrashCopyRow);
    consequence.resize(kReportWidth, ' ');
    Locate(console, 24, 1);
    PrintGlyphs(console, consequence);
  }
  WaitForKeyLeavingIt(console);
  // The screen under the message comes back: the key goes on to whatever was there.
  for (int covered = 23; covered <= 24; ++covered) {
    for (int at = 1; at <= kScreenColumns; ++at) CellAt(console.screen, covered, at) = CellAt(saved, covered, at);
  }
  console.cursorRow = row;
  console.cursorColumn = column;
  SetColor(console, foreground, background);
}

}  // namespace keyform
