#include "editor/design_editor.h"

namespace keyform {

// Not built yet: the function menu shows itself again.
void RunDesignEditor(Program&) {}

}  // namespace keyform
