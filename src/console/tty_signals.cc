#include "console/tty_signals.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

// The program's one global besides the fault data below: what the handlers saw. The handlers
// do nothing else; the waiting loops look at it.
struct SignalFlags {
  volatile sig_atomic_t stop = 0;       ///< number of the stop signal that came, or 0
  volatile sig_atomic_t continued = 0;  ///< SIGCONT came
  volatile sig_atomic_t resized = 0;    ///< SIGWINCH came
};
SignalFlags gSignalFlags;

void RecordStopSignal(int signal) { gSignalFlags.stop = signal; }
void RecordContinued(int) { gSignalFlags.continued = 1; }
void RecordResized(int) { gSignalFlags.resized = 1; }

// What a fault handler needs to give the terminal back. A handler cannot be handed data, so
// this is written once at start-up (and disarmed at the end), and only read there.
struct FaultRestore {
  volatile sig_atomic_t armed = 0;
  int fd = -1;
  struct termios shellModes {};
  char resetText[512] = {};
  size_t resetLength = 0;
};
FaultRestore gFaultRestore;

void RestoreAfterFault(int signal) {
  if (gFaultRestore.armed) {
    tcsetattr(gFaultRestore.fd, TCSANOW, &gFaultRestore.shellModes);
    ssize_t ignored = write(gFaultRestore.fd, gFaultRestore.resetText, gFaultRestore.resetLength);
    (void)ignored;
    tcflush(gFaultRestore.fd, TCIFLUSH);
  }
  ::signal(signal, SIG_DFL);
  raise(signal);
}

// Default action "terminate" or "core" in signal(7), sent from outside rather than raised by a
// fault of the program. SIGPIPE and SIGXFSZ are left out: a failed write reports itself.
constexpr int kNamedStopSignals[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
    SIGPROF, SIGXCPU, SIGTRAP, SIGSYS,  SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void Install(keyform::SavedSignalActions& saved, int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  struct sigaction previous {};
  if (sigaction(signal, &action, &previous) == 0) saved.previous.emplace_back(signal, previous);
}

}  // namespace

namespace keyform {

std::vector<int> StopSignals() {
  std::vector<int> signals(std::begin(kNamedStopSignals), std::end(kNamedStopSignals));
  // Not constants: the C library keeps the first few real-time signals for itself.
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
  return signals;
}

std::vector<int> FaultSignals() {
  return std::vector<int>(std::begin(kFaultSignals), std::end(kFaultSignals));
}

sigset_t HandledSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : StopSignals()) sigaddset(&set, signal);
  sigaddset(&set, SIGCONT);
  sigaddset(&set, SIGWINCH);
  return set;
}

void InstallSignalHandlers(SavedSignalActions& saved) {
  gSignalFlags.stop = 0;
  gSignalFlags.continued = 0;
  gSignalFlags.resized = 0;
  saved.previous.clear();
  for (int signal : StopSignals()) Install(saved, signal, RecordStopSignal);
  Install(saved, SIGCONT, RecordContinued);
  Install(saved, SIGWINCH, RecordResized);
  for (int signal : kFaultSignals) Install(saved, signal, RestoreAfterFault);
}

void RestoreSignalHandlers(SavedSignalActions& saved) {
  for (const auto& [signal, action] : saved.previous) sigaction(signal, &action, nullptr);
  saved.previous.clear();
}

int ReceivedStopSignal() { return gSignalFlags.stop; }

bool TakeContinued() {
  if (!gSignalFlags.continued) return false;
  gSignalFlags.continued = 0;
  return true;
}

bool TakeResized() {
  if (!gSignalFlags.resized) return false;
  gSignalFlags.resized = 0;
  return true;
}

void ArmFaultRestore(int fd, const struct termios& shellModes, std::string_view resetText) {
  gFaultRestore.armed = 0;
  gFaultRestore.fd = fd;
  gFaultRestore.shellModes = shellModes;
  gFaultRestore.resetLength = std::min(resetText.size(), sizeof gFaultRestore.resetText);
  std::memcpy(gFaultRestore.resetText, resetText.data(), gFaultRestore.resetLength);
  gFaultRestore.armed = 1;
}

void DisarmFaultRestore() { gFaultRestore.armed = 0; }

}  // namespace keyform
