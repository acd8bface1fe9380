#include "editor/fill.h"

#include "editor/line_ops.h"
#include "field/field.h"
#include "program.h"

namespace keyform {

void FillWithBlanks(Program& program) {
  RunField(program, "24010114Ow");
  Store& store = program.store;
  std::string& lastRow = store.rows[kSkeletonRows - 1];
  if (lastRow.size() > kRecordLength - 1) lastRow.resize(kRecordLength - 1);
  for (std::string& row : store.rows) RowCopy(row, std::string(kRecordLength, ' '));
  // Only the colour record changes; the current colour numbers follow at the next redraw.
  RowCopy(store.colourRecord, " 70000");
}

}  // namespace keyform
