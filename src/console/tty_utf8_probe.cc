/*
 * Asks the terminal for the state of some modes and for how wide it shows one two-byte character,
 * then interprets the reply. StartProbe quiets the input, sends the requests and sets a deadline;
 * FinishProbe collects bytes until two cursor reports are in or the wait ends, erases the test
 * character and puts the saved terminal modes back. The raw answer it returns is what the parsing
 * functions take: they keep no state, so they can be called on it in whatever order suits.
 */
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
  // Six digits at most, so the value stays within int; a seventh is left at `at`, where the
  // caller's check for a separator rejects it.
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
    // The search resumes right after this introducer when the candidate fails, so a report that
    // follows a broken one is still found.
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
  // Reports 5;1 and 5;3 differ by two columns and give false; 5;1 and 5;2 give true, as do reports
  // on different rows.
  return !(reports[0].row == reports[1].row && reports[1].column - reports[0].column == 2);
}

ModeState ReportedMode(std::string_view answer, int mode) {
  // The closing semicolon keeps a mode from matching a longer number that begins with the same
  // digits, as 20 would match 2004.
  std::string start = "\033[?" + std::to_string(mode) + ";";
  for (size_t at = answer.find(start); at != std::string_view::npos; at = answer.find(start, at + 1)) {
    size_t cursor = at + start.size();
    int state = ReadNumber(answer, cursor);
    if (state < 0 || answer.substr(cursor, 2) != "$y") continue;
    switch (state) {
      case 1: return ModeState::kSet;
      case 2: return ModeState::kReset;
      case 3: return ModeState::kPermanentlySet;
      case 4: return ModeState::kPermanentlyReset;
      default: return ModeState::kNotRecognised;
    }
  }
  return ModeState::kNoAnswer;
}

ModeSwitch SwitchModes(std::string_view answer, std::span<const int> modes) {
  ModeSwitch result;
  std::string unanswered;
  for (int mode : modes) {
    std::string number = std::to_string(mode);
    switch (ReportedMode(answer, mode)) {
      case ModeState::kReset:
        result.on += "\033[?" + number + "h";
        result.off += "\033[?" + number + "l";
        break;
      case ModeState::kNoAnswer:
        // Unanswered modes share one list: 1004 and 2004 become "1004;2004", saved and restored by
        // a single sequence each.
        unanswered += (unanswered.empty() ? "" : ";") + number;
        result.on += "\033[?" + number + "h";
        break;
      default:
        break;
    }
  }
  if (!unanswered.empty()) {
    result.save = "\033[?" + unanswered + "s";
    result.off += "\033[?" + unanswered + "r";
  }
  return result;
}

std::string KeysAround(std::string_view answer) {
  std::string keys;
  for (size_t at = 0; at < answer.size();) {
    if (answer.substr(at, 2) == "\033[") {
      // A cursor report (row ; column R) or a mode report (? mode ; state $ y).
      size_t cursor = at + 2;
      bool mode = cursor < answer.size() && answer[cursor] == '?';
      if (mode) ++cursor;
      // A failed match moves only `cursor`, so an arrow key such as ESC [ A, or a report cut
      // short, is kept byte by byte from `at`.
      bool report = ReadNumber(answer, cursor) >= 0 && cursor < answer.size() && answer[cursor++] == ';' &&
                    ReadNumber(answer, cursor) >= 0 &&
                    answer.substr(cursor, mode ? 2 : 1) == (mode ? "$y" : "R");
      if (report) {
        at = cursor + (mode ? 2 : 1);
        continue;
      }
    }
    keys += answer[at++];
  }
  return keys;
}

TerminalProbe StartProbe(int inFd, int outFd, std::span<const int> modes, int patienceMilliseconds) {
  TerminalProbe probe;
  probe.inFd = inFd;
  probe.outFd = outFd;
  // Returning with `sent` still false makes FinishProbe do nothing.
  if (tcgetattr(inFd, &probe.saved) != 0) return probe;
  // The answer must come unechoed and without waiting for a line end.
  struct termios quiet = probe.saved;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  // With both at zero a read returns at once with whatever is there; the waiting is left to poll
  // and its deadline.
  quiet.c_cc[VMIN] = 0;
  quiet.c_cc[VTIME] = 0;
  if (tcsetattr(inFd, TCSANOW, &quiet) != 0) return probe;
  std::string requests;
  for (int mode : modes) requests += "\033[?" + std::to_string(mode) + "$p";
  WriteAll(outFd, requests + std::string(kProbe));
  probe.sent = true;
  probe.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(patienceMilliseconds);
  return probe;
}

std::string FinishProbe(TerminalProbe& probe) {
  if (!probe.sent) return "";
  probe.sent = false;
  std::string answer;
  // The whole answer is parsed again after each read, since a report can be split between two
  // reads.
  while (CursorReports(answer).size() < 2) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        probe.deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    struct pollfd input {probe.inFd, POLLIN, 0};
    if (poll(&input, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[64];
    ssize_t count = read(probe.inFd, buffer, sizeof buffer);
    if (count <= 0) break;
    answer.append(buffer, static_cast<size_t>(count));
  }

  // Blank the cells the character took and put the cursor back where it was.
  std::vector<CursorReport> reports = CursorReports(answer);
  if (reports.size() >= 2 && reports[0].row == reports[1].row) {
    // Limits the blanks to the two cells the character can take, whatever columns come back.
    int cells = std::clamp(reports[1].column - reports[0].column, 0, 2);
    WriteAll(probe.outFd, CursorTo(reports[0]) + std::string(static_cast<size_t>(cells), ' ') +
                              CursorTo(reports[0]));
  } else {
    WriteAll(probe.outFd, "\b \b");
  }
  tcsetattr(probe.inFd, TCSANOW, &probe.saved);
  return answer;
}

}  // namespace keyform
