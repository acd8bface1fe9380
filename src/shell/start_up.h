#pragma once
// From the start of a run to the first catalogue menu: screen, function keys, field tables,
// the three banner screens and the skeleton files.
#include <span>
#include <string_view>

#include "shell/place.h"

namespace keyform {

struct Program;

/// The credit, notice and title screens as their 24 rows (UTF-8; 80 characters, row 24 79).
std::span<const std::string_view> CreditScreenRows();
std::span<const std::string_view> NoticeScreenRows();
std::span<const std::string_view> TitleScreenRows();

/// The frame of the screen that offers an earlier run's unsaved work (UTF-8, as above).
std::span<const std::string_view> RecoveryScreenRows();

/// Draws the credit screen on the cleared screen, in white on black with a black border.
void ShowCreditScreen(Program& program);
/// Draws the notice screen from the cursor on row 24; it rises and pushes the credit screen off,
/// shown row by row as it rises.
void ShowNoticeScreen(Program& program);
/// Draws the title screen the same way over the notice screen.
void ShowTitleScreen(Program& program);

/// The whole start-up (without the banner screens and their waits when `program.quick`);
/// returns the catalogue menu. A recovery file left by an earlier run is offered first (R
/// restores it, D discards it); one that cannot be read ends the run with a report, as other
/// file failures do.
Place RunStartUp(Program& program);

}  // namespace keyform
