#pragma once
#include <filesystem>

#include "console/program_end.h"
#include "program.h"

namespace keyform {

/// Runs keyform from start-up to its end on `program` (its terminal already chosen).
/// Returns the ProgramEnd that ended the run: status 0 after "3-Exit" (names a failed renaming
/// left unsaved are written first; 1 with a report when that fails again); 1 with a report
/// after an unhandled failure (names left unsaved are tried there too, and named when lost). When input ended (status 0) or a stop signal came (128 + signal), a
/// loaded skeleton is first saved exactly as choice 8 saves it, without message 12, and names
/// still unsaved are written; the report of a failed write there names what was not saved
/// (status 1 after the end of input, 128 + signal after a signal).
ProgramEnd RunProgram(Program& program);

/// The screens on the real terminal, with the skeleton files in `directory`; `quick` leaves out
/// the banner screens; `palette` chooses how colours are sent. Prints the report on stderr, or
/// "Skeleton Generator Program Ended" on stdout after "3-Exit"; returns the status (2 where
/// there is no terminal it can use).
int RunScreens(const FileDirectory& directory, bool quick,
               Palette palette = Palette::kAuto);

}  // namespace keyform
