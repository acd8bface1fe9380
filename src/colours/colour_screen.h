#pragma once

namespace keyform {

struct Program;

/// Function-menu choice 7: asks foreground, background and border on the colour screen,
/// refuses a background equal to the foreground, stores the three in the colour record and
/// previews the skeleton in them; again and again until ESC at a prompt.
void RunColourScreen(Program& program);

}  // namespace keyform
