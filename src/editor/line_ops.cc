#include "editor/line_ops.h"

#include <algorithm>
#include <cassert>

#include "console/program_end.h"
#include "program.h"
#include "store/skeleton_files.h"

namespace keyform {
namespace {

const std::string kBlankRow(kRecordLength, ' ');

std::string& Row(Program& program, int row) {
  assert(row >= 1 && row <= kSkeletonRows);
  return program.store.rows[row - 1];
}

}  // namespace

void RowCopy(std::string& destination, std::string_view source) {
  size_t count = std::min(destination.size(), source.size());
  destination.replace(0, count, source.substr(0, count));
}

void SaveLine(Program& program, int row) {
  std::string& savedLine = program.editor.savedLine;
  savedLine = kBlankRow;
  RowCopy(savedLine, Row(program, row));
}

void DeleteLine(Program& program, int row) {
  for (int j = row; j < kSkeletonRows; ++j) RowCopy(Row(program, j), Row(program, j + 1));
  RowCopy(Row(program, kSkeletonRows), std::string(kRecordLength - 1, ' '));
  RedrawSkeleton(program);
}

void ReplaceLine(Program& program, int row) {
  std::string_view savedLine = program.editor.savedLine;
  if (row == kSkeletonRows) savedLine = savedLine.substr(0, kRecordLength - 1);
  RowCopy(Row(program, row), savedLine);
  RedrawSkeleton(program);
}

void InsertLine(Program& program, int row) {
  for (int j = kSkeletonRows; j > row; --j) RowCopy(Row(program, j), Row(program, j - 1));
  RowCopy(Row(program, row), kBlankRow);
  RedrawSkeleton(program);
}

void EraseLine(Program& program, int row) {
  RowCopy(Row(program, row), kBlankRow);
  RedrawSkeleton(program);
}

void RedrawSkeleton(Program& program) {
  Store& store = program.store;
  Console& console = program.console;
  SetColoursFromRecord(store);
  // A hand-edited or damaged data file can hold any digits here; the PC refuses such a COLOR.
  if (store.foreground < 0 || store.foreground > 31 || store.background < 0 ||
      store.background > 7 || store.border < 0 || store.border > 15) {
    throw ProgramEnd::Failure("Illegal function call: colours " + std::to_string(store.foreground) +
                              ", " + std::to_string(store.background) + ", " +
                              std::to_string(store.border) + " in the colour record of skeleton " +
                              std::to_string(store.number));
  }
  SetColor(console, store.foreground, store.background, store.border);
  ClearScreen(console);
  // Each row from its own first column, so control codes in one row cannot move the next.
  PrintScreenRows(console, store.rows, RowStart::kLocated);
}

}  // namespace keyform
