#include "console/tty_utf8_probe.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "console/write_all.h"

namespace keyform {
namespace {

constexpr std::string_view kProbe = "\033[6n\xc3\xa9\033[6n";  // é between two requests

// Reads decimal digits at `at`; -1 when there are none.
int ReadNumber(std::string_view bytes, size_t& at) {
  size_t start = at;
  int value = 0;
  while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9' && at - start < 6) {
    value = value * 10 + (bytes[at++] - '0');
  }
  return at == start ? -1 : value;
}

std::string CursorTo(const CursorReport& at) {
  return "\033[" + std::to_string(at.row) + ";" + std::to_string(at.column) + "H";
}

}  // namespace

std::vector<CursorReport> CursorReports(std::string_view bytes) {
  std::vector<CursorReport> reports;
  for (size_t at = bytes.find("\033["); at != std::string_view::npos;
       at = bytes.find("\033[", at)) {
    at += 2;
    size_t cursor = at;
    CursorReport report;
    report.row = ReadNumber(bytes, cursor);
    if (report.row < 0 || cursor >= bytes.size() || bytes[cursor++] != ';') continue;
    report.column = ReadNumber(bytes, cursor);
    if (report.column < 0 || cursor >= bytes.size() || bytes[cursor] != 'R') continue;
    reports.push_back(report);
    at = cursor + 1;
  }
  return reports;
}

bool AnswerShowsUtf8(std::string_view answer) {
  std::vector<CursorReport> reports = CursorReports(answer);
  if (reports.size() < 2) return true;
  return !(reports[0].row == reports[1].row && reports[1].column - reports[0].column == 2);
}

bool ProbeShowsUtf8(int inFd, int outFd, int patienceMilliseconds) {
  struct termios saved {};
  if (tcgetattr(inFd, &saved) != 0) return true;
  // The answer must come unechoed and without waiting for a line end.
  struct termios quiet = saved;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  quiet.c_cc[VMIN] = 0;
  quiet.c_cc[VTIME] = 0;
  if (tcsetattr(inFd, TCSANOW, &quiet) != 0) return true;
  WriteAll(outFd, kProbe);

  std::string answer;
  auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(patienceMilliseconds);
  while (CursorReports(answer).size() < 2) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    struct pollfd input {inFd, POLLIN, 0};
    if (poll(&input, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[64];
    ssize_t count = read(inFd, buffer, sizeof buffer);
    if (count <= 0) break;
    answer.append(buffer, static_cast<size_t>(count));
  }

  // Blank the cells the character took and put the cursor back where it was.
  std::vector<CursorReport> reports = CursorReports(answer);
  if (reports.size() >= 2 && reports[0].row == reports[1].row) {
    int cells = std::clamp(reports[1].column - reports[0].column, 0, 2);
    WriteAll(outFd, CursorTo(reports[0]) + std::string(static_cast<size_t>(cells), ' ') +
                        CursorTo(reports[0]));
  } else {
    WriteAll(outFd, "\b \b");
  }
  tcsetattr(inFd, TCSANOW, &saved);
  return AnswerShowsUtf8(answer);
}

}  // namespace keyform
