#pragma once
// The commands that work on the skeleton files without the screens: list, show, export and
// import. Each loads what it needs, calls a converter and writes the result.
#include "shell/command_line.h"

namespace keyform {

/// The 20 names, one a line, as much of each as the catalogue shows.
int RunList(const CommandRun& run);
/// Skeleton N as 24 lines of text, coloured where --color asks for it.
int RunShow(const CommandRun& run);
/// Skeleton N in FORMAT, to standard output or replacing -o's file whole.
int RunExport(const CommandRun& run);
/// Skeleton N's rows and colours (and with --name its name) from FILE, under the directory's lock.
int RunImport(const CommandRun& run);

}  // namespace keyform
