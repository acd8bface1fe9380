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
/// signal ends the process as it would have. Sent by another process (kill -SEGV) such a
/// signal is a stop signal instead: the run ends as after a termination request.
std::vector<int> FaultSignals();

/// SIGTSTP, SIGTTIN and SIGTTOU: the process gives the terminal back, then stops.
std::vector<int> SuspendSignals();

/// The stop signals, the suspend signals, SIGCONT and SIGWINCH: the set a wait blocks outside
/// its sleep and unblocks inside it.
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
/// The suspend signal that came since the last call, or 0; clears it.
int TakeSuspendSignal();
/// Whether the process was continued (SIGCONT) since the last call; clears the flag.
bool TakeContinued();
/// Whether the window changed size (SIGWINCH) since the last call; clears the flag.
bool TakeResized();

/// Arms the fault path: on a fault, `shellModes` go back on `fd`, then `resetText` is written
/// and unread input is discarded. Texts longer than the room kept for them are cut.
void ArmFaultRestore(int fd, const struct termios& shellModes, std::string_view resetText);
void DisarmFaultRestore();

/// Stops the process with `signal`'s default action (the handled signals stay blocked but
/// SIGCONT, whose handler runs when the process is continued); returns once continued.
void StopWithDefaultAction(int signal);

/// Puts back `signal`'s default action and raises it, so that the parent sees the process end
/// by it; returns only where that action does not end the process.
void RaiseWithDefaultAction(int signal);

}  // namespace keyform
