#include "writer/basic_writer.h"

namespace keyform {

// Not built yet: the function menu shows itself again.
void RunBasicWriter(Program&) {}

}  // namespace keyform
