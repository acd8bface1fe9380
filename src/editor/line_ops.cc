/*
 * Edits whole rows of the skeleton in memory, then redraws the screen from the result; saving a
 * row is the exception and touches only the buffer. Row contents move through RowCopy, so a row 24
 * cut to 79 characters keeps that length whatever is copied into it.
 */
#include "editor/line_ops.h"

#include <algorithm>
#include <cassert>

#include "console/console.h"
#include "console/program_end.h"
#include "store/editor_state.h"
#include "store/skeleton_files.h"
#include "store/store.h"

namespace keyform {
namespace {

const std::string kBlankRow(kRecordLength, ' ');

std::string& Row(Store& store, int row) {
  assert(row >= 1 && row <= kSkeletonRows);
  return store.rows[row - 1];
}
const std::string& Row(const Store& store, int row) {
  assert(row >= 1 && row <= kSkeletonRows);
  return store.rows[row - 1];
}

}  // namespace

void RowCopy(std::string& destination, std::string_view source) {
  size_t count = std::min(destination.size(), source.size());
  destination.replace(0, count, source.substr(0, count));
}

void SaveLine(EditorState& editor, const Store& store, int row) {
  // Blanking first keeps an earlier save's 80th character from lingering when a 79-character row
  // is saved.
  editor.savedLine = kBlankRow;
  RowCopy(editor.savedLine, Row(store, row));
}

void DeleteLine(Console& console, Store& store, int row) {
  // Runs downwards so that each row is read before it is overwritten; for row 24 the loop does
  // nothing.
  for (int j = row; j < kSkeletonRows; ++j) RowCopy(Row(store, j), Row(store, j + 1));
  RowCopy(Row(store, kSkeletonRows), std::string(kRecordLength - 1, ' '));
  RedrawSkeleton(console, store);
}

void ReplaceLine(Console& console, Store& store, const EditorState& editor, int row) {
  std::string_view savedLine = editor.savedLine;
  // Row 24's own 80th character, if it has one, stays.
  if (row == kSkeletonRows) savedLine = savedLine.substr(0, kRecordLength - 1);
  RowCopy(Row(store, row), savedLine);
  RedrawSkeleton(console, store);
}

void InsertLine(Console& console, Store& store, int row) {
  // Runs from the bottom up; the other direction would copy `row` into every row below it.
  for (int j = kSkeletonRows; j > row; --j) RowCopy(Row(store, j), Row(store, j - 1));
  RowCopy(Row(store, row), kBlankRow);
  RedrawSkeleton(console, store);
}

void EraseLine(Console& console, Store& store, int row) {
  RowCopy(Row(store, row), kBlankRow);
  RedrawSkeleton(console, store);
}

void RedrawSkeleton(Console& console, Store& store) {
  // Must come first: the range check and SetColor use the numbers it sets.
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
  DrawSkeletonRows(console, store.rows);
}

}  // namespace keyform
