#include "shell/run_program.h"

#include <csignal>
#include <cstdio>
#include <exception>

#include "console/terminal_tty.h"
#include "shell/catalogue_menu.h"
#include "shell/function_menu.h"
#include "shell/start_up.h"
#include "store/skeleton_files.h"

namespace keyform {
namespace {

void FollowMenus(Program& program) {
  Place place = RunStartUp(program);
  while (place != Place::kEnd) {
    place = place == Place::kCatalogueMenu ? RunCatalogueMenu(program) : RunFunctionMenu(program);
  }
}

}  // namespace

ProgramEnd RunProgram(Program& program) {
  try {
    FollowMenus(program);
    return ProgramEnd{};
  } catch (const ProgramEnd& end) {
    // The keyboard went away or a stop signal came: keep the user's work as ESC during the
    // renaming and choice 8 would, but leave the screen as it was.
    if (end.inputEnded && program.store.renaming) {
      if (auto error = WriteSkeletonNames(program)) {
        return ProgramEnd::Failure(FileErrorReport(*error));
      }
      program.store.renaming = false;
    }
    if (end.inputEnded && program.store.loaded) {
      if (auto error = WriteSkeletonRecords(program)) {
        return ProgramEnd::Failure(FileErrorReport(*error));
      }
      program.store.loaded = false;
    }
    return end;
  } catch (const std::exception& failure) {
    return ProgramEnd::Failure(failure.what());
  }
}

int RunMain() {
  // A write past the file-size limit then fails with EFBIG and is reported like a full disk.
  std::signal(SIGXFSZ, SIG_IGN);
  Program program;
  program.directory = ".";
  try {
    program.console.terminal.tty = StartTty(program.console.terminal.palette);
  } catch (const ProgramEnd& end) {
    std::fprintf(stderr, "keyform: %s\n", end.report.c_str());
    return 1;
  }
  ProgramEnd end = RunProgram(program);
  StopTty(program.console.terminal.tty);
  if (!end.report.empty()) {
    std::fprintf(stderr, "%s\n", end.report.c_str());
    return end.status != 0 ? end.status : 1;
  }
  if (!end.inputEnded) std::printf("%.*s\n", static_cast<int>(kEndedLine.size()), kEndedLine.data());
  return end.status;
}

}  // namespace keyform
