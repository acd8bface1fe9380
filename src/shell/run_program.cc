#include "shell/run_program.h"

#include <cstdio>
#include <exception>
#include <string>

#include "console/terminal_tty.h"
#include "console/tty_signals.h"
#include "shell/catalogue_menu.h"
#include "shell/function_menu.h"
#include "shell/start_up.h"
#include "store/directory_lock.h"
#include "store/skeleton_files.h"

namespace keyform {
namespace {

void FollowMenus(Program& program) {
  Place place = RunStartUp(program);
  while (place != Place::kEnd) {
    place = place == Place::kCatalogueMenu ? RunCatalogueMenu(program) : RunFunctionMenu(program);
  }
}

// Writes what the user changed and has not yet saved: names left unsaved by a failed renaming,
// a loaded skeleton. Each write is tried even when the other failed; the report of what is
// lost, or "" when everything is kept.
std::string SaveUnsavedWork(Program& program) {
  std::string unsaved;
  auto note = [&unsaved](const FileError& error, const std::string& what) {
    unsaved += (unsaved.empty() ? "" : "; ") + FileErrorReport(error) + ": " + what +
               " not saved";
  };
  if (program.store.renaming) {
    if (auto error = WriteSkeletonNames(program.store, program.directory)) {
      note(*error, "the skeleton names");
    } else {
      program.store.renaming = false;
    }
  }
  if (program.store.loaded) {
    if (auto error = WriteSkeletonRecords(program.store, program.directory)) {
      note(*error, "skeleton " + std::to_string(program.store.number));
    } else {
      program.store.loaded = false;
    }
  }
  return unsaved;
}

}  // namespace

ProgramEnd RunProgram(Program& program) {
  try {
    FollowMenus(program);
    // "3-Exit" after a renaming that could not be written: the names are tried once more, and
    // their loss is not an ordinary end.
    std::string unsaved = SaveUnsavedWork(program);
    return unsaved.empty() ? ProgramEnd{} : ProgramEnd::Failure(unsaved);
  } catch (const ProgramEnd& end) {
    if (!end.inputEnded) return end;
    // The keyboard went away or a stop signal came: keep the user's work as ESC during the
    // renaming and choice 8 would, but leave the screen as it was.
    std::string unsaved = SaveUnsavedWork(program);
    if (unsaved.empty()) return end;
    // A signal's own status stays, so the shell still sees what ended keyform.
    ProgramEnd failed = ProgramEnd::Failure(unsaved);
    if (end.status != 0) failed.status = end.status;
    failed.signal = end.signal;
    return failed;
  } catch (const std::exception& failure) {
    return ProgramEnd::Failure(failure.what());
  }
}

int RunScreens(const std::filesystem::path& directory, bool quick, Palette palette) {
  Program program;
  program.console.terminal.palette = palette;
  program.directory = directory;
  program.quick = quick;
  // Before the files are read and before the screen is taken: a second keyform in the same
  // directory would overwrite this one's saves, or this one its.
  DirectoryLock lock = LockSkeletonDirectory(program.directory);
  if (lock.inUse) {
    std::fprintf(stderr, "keyform: %s\n", InUseReport(program.directory, lock.holder).c_str());
    return 1;
  }
  if (lock.error) {
    std::fprintf(stderr, "%s\n", FileErrorReport(*lock.error).c_str());
    return 1;
  }
  try {
    program.console.terminal.tty = StartTty(program.console.terminal.palette);
  } catch (const ProgramEnd& end) {
    std::fprintf(stderr, "keyform: %s\n", end.report.c_str());
    return 1;
  }
  ProgramEnd end = RunProgram(program);
  StopTty(program.console.terminal.tty);
  ReleaseSkeletonDirectory(lock);
  if (!end.report.empty()) std::fprintf(stderr, "%s\n", end.report.c_str());
  // Ended by a signal, as the shell and any other parent should see it, not as an exit.
  if (end.signal != 0) {
    std::fflush(nullptr);
    RaiseWithDefaultAction(end.signal);
  }
  if (!end.report.empty()) return end.status != 0 ? end.status : 1;
  if (!end.inputEnded) std::printf("%.*s\n", static_cast<int>(kEndedLine.size()), kEndedLine.data());
  return end.status;
}

}  // namespace keyform
