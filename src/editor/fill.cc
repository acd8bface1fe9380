#include "editor/fill.h"

namespace keyform {

// Not built yet: the function menu shows itself again.
void FillWithBlanks(Program&) {}

}  // namespace keyform
