#pragma once
// The signals keyform handles while it holds the terminal, in one table shared by the handlers
// and by the waits that unblock them. A stop signal only sets a flag that the waiting loops read;
// a program fault gives the terminal back from data written at start-up, then ends as it would.
#include <signal.h>
#include <termios.h>

#include <string_view>
#include <utility>
#include <vector>

namespace keyform {

/// Every signal whose default is to end the process and that comes from outside (SIGHUP,
/// SIGTERM, SIGQUIT, SIGUSR1, SIGALRM, SIGXCPU, the real-time signals...): the run ends as after
/// a termination request. SIGPIPE and SIGXFSZ are not among them: they are ignored.
std::vector<int> StopSignals();

/// Faults of the program itself (SIGSEGV, SIGABRT...): the terminal is restored, then the
/// signal ends the process as it would have.
std::vector<int> FaultSignals();

/// The stop signals, SIGCONT and SIGWINCH: the set a wait blocks outside its sleep and unblocks
/// inside it.
sigset_t HandledSignalSet();

/// The actions that were in place before InstallSignalHandlers, put back by RestoreSignalHandlers.
struct SavedSignalActions {
  std::vector<std::pair<int, struct sigaction>> previous;
};

/// Handlers for the stop signals, SIGCONT, SIGWINCH and the fault signals; clears the flags.
void InstallSignalHandlers(SavedSignalActions& saved);
void RestoreSignalHandlers(SavedSignalActions& saved);

/// The stop signal that came, or 0.
int ReceivedStopSignal();
/// Whether the process was continued (SIGCONT) since the last call; clears the flag.
bool TakeContinued();
/// Whether the window changed size (SIGWINCH) since the last call; clears the flag.
bool TakeResized();

/// Arms the fault path: on a fault, `shellModes` go back on `fd`, then `resetText` is written
/// and unread input is discarded. Texts longer than the room kept for them are cut.
void ArmFaultRestore(int fd, const struct termios& shellModes, std::string_view resetText);
void DisarmFaultRestore();

}  // namespace keyform
