#include "colours/colour_screen.h"

namespace keyform {

// Not built yet: the function menu shows itself again.
void RunColourScreen(Program&) {}

}  // namespace keyform
