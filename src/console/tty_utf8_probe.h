#pragma once
// Whether the terminal shows UTF-8: one two-byte character written between two cursor position
// requests (ESC [ 6 n). A UTF-8 terminal moves one cell; one that takes the bytes as two
// characters (Latin-1 and the like) moves two.
#include <string_view>
#include <vector>

namespace keyform {

/// One cursor position report, ESC [ row ; column R.
struct CursorReport {
  int row = 0;
  int column = 0;
};

/// The cursor position reports in `bytes`, in order; anything else around them is skipped.
std::vector<CursorReport> CursorReports(std::string_view bytes);

/// From what the terminal sent back to the probe: false only when it reported two positions on
/// one row two cells apart. No answer, a partial or a strange one count as UTF-8.
bool AnswerShowsUtf8(std::string_view answer);

/// Probes the terminal on `inFd` / `outFd` (both a tty), waiting at most `patienceMilliseconds`
/// for its answer, and leaves its modes and the cells it wrote on as they were.
bool ProbeShowsUtf8(int inFd, int outFd, int patienceMilliseconds);

}  // namespace keyform
