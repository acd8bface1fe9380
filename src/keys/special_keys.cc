#include "keys/special_keys.h"

namespace keyform {

// Not built yet: the function menu shows itself again.
void RunSpecialCharacterKeys(Program&) {}

}  // namespace keyform
