#include "shell/run_program.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>

#include "console/terminal_tty.h"
#include "console/tty_signals.h"
#include "shell/catalogue_menu.h"
#include "shell/command_line.h"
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
// and with `skeletonToo` a loaded skeleton. Each write is tried even when the other failed; the
// report lines of what is lost, or "" when everything is kept.
std::string SaveUnsavedWork(Program& program, bool skeletonToo) {
  std::string unsaved;
  auto note = [&unsaved](const FileError& error, const std::string& what) {
    unsaved += (unsaved.empty() ? "" : "\n") + FileErrorReport(error) + "; " + what +
               " not saved";
  };
  if (program.store.renaming) {
    if (auto error = WriteSkeletonNames(program.store, program.directory)) {
      note(*error, "the skeleton names are");
    } else {
      program.store.renaming = false;
      NoteNamesOnDisk(program.recovery, program.store);
    }
  }
  if (skeletonToo && program.store.loaded) {
    if (auto error = WriteSkeletonRecords(program.store, program.directory)) {
      note(*error, "skeleton " + std::to_string(program.store.number) + " is");
    } else {
      NoteSkeletonOnDisk(program.recovery, program.store);
      program.store.loaded = false;
    }
  }
  // All saved: the recovery file goes. Something lost: it keeps what was lost for the next
  // start, as far as it can be written (its own failure adds nothing to the report).
  KeepRecovery(program, true);
  return unsaved;
}

// `first` and then `second`, one report line each.
std::string Lines(const std::string& first, const std::string& second) {
  if (first.empty() || second.empty()) return first + second;
  return first + "\n" + second;
}

}  // namespace

ProgramEnd RunProgram(Program& program) {
  try {
    FollowMenus(program);
    // "3-Exit" after a renaming that could not be written: the names are tried once more, and
    // their loss is not an ordinary end.
    std::string unsaved = SaveUnsavedWork(program, true);
    return unsaved.empty() ? ProgramEnd{} : ProgramEnd::Failure(unsaved);
  } catch (const ProgramEnd& end) {
    if (!end.inputEnded) {
      // A failure that ends the run still tries the names once more, and says when they are
      // lost; the skeleton in memory stays as the failure left it, kept in the recovery file.
      ProgramEnd failed = end;
      failed.report = Lines(end.report, SaveUnsavedWork(program, false));
      return failed;
    }
    // The keyboard went away or a stop signal came: keep the user's work as ESC during the
    // renaming and choice 8 would, but leave the screen as it was.
    std::string unsaved = SaveUnsavedWork(program, true);
    if (unsaved.empty()) return end;
    // A signal's own status stays, so the shell still sees what ended keyform.
    ProgramEnd failed = ProgramEnd::Failure(unsaved);
    if (end.status != 0) failed.status = end.status;
    failed.signal = end.signal;
    return failed;
  } catch (const std::exception& failure) {
    return ProgramEnd::Failure(Lines(failure.what(), SaveUnsavedWork(program, false)));
  }
}

int RunScreens(const FileDirectory& directory, bool quick, Palette palette) {
  Program program;
  program.console.terminal.palette = palette;
  program.directory = directory;
  program.quick = quick;
  // Before the files are read and before the screen is taken: a second keyform on the same
  // files would overwrite this one's saves, or this one its.
  DirectoryLock lock = LockSkeletonDirectory(program.directory);
  if (lock.inUse || lock.error) {
    Say(lock.inUse ? InUseReport(lock) : FileErrorReport(*lock.error));
    return 1;
  }
  // Every file is reached through the directory locked, even if it is renamed meanwhile.
  program.directory.fd = lock.fd;
  try {
    program.console.terminal.tty = StartTty(program.console.terminal.palette);
  } catch (const ProgramEnd& end) {
    ReleaseSkeletonDirectory(lock);
    // Ended while it waited in the background for the terminal: by that signal.
    if (end.signal != 0) RaiseWithDefaultAction(end.signal);
    // Where keyform is started (not on a terminal, a terminal it cannot drive) is a wrong use.
    Say(end.report);
    return 2;
  }
  ProgramEnd end = RunProgram(program);
  // Given back before the report is printed and the directory let go; the program's end would
  // give it back too, but only after them.
  program.console.terminal.tty.reset();
  ReleaseSkeletonDirectory(lock);
  if (!end.report.empty()) Say(end.report);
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
