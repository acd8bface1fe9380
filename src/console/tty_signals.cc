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
  volatile sig_atomic_t suspend = 0;    ///< number of the suspend signal that came, or 0
};
SignalFlags gSignalFlags;

void RecordStopSignal(int signal) { gSignalFlags.stop = signal; }
void RecordContinued(int) { gSignalFlags.continued = 1; }
void RecordResized(int) { gSignalFlags.resized = 1; }
void RecordSuspend(int signal) { gSignalFlags.suspend = signal; }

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

// A fault signal that another process sent (kill, sigqueue, tgkill) is a request to end, as
// SIGTERM is; one the kernel raised for a fault, or keyform's own abort(), is a fault.
void HandleFaultSignal(int signal, siginfo_t* info, void*) {
  bool sent = info && (info->si_code == SI_USER || info->si_code == SI_QUEUE ||
                       info->si_code == SI_TKILL);
  if (!sent || info->si_pid == getpid()) {
    RestoreAfterFault(signal);
    return;
  }
  gSignalFlags.stop = signal;
  // The fault signals are never blocked, so this one may have come just before a wait went to
  // sleep: a resize, which only the waits let through, wakes it to see the flag.
  raise(SIGWINCH);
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
constexpr int kSuspendSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

void Install(keyform::SavedSignalActions& saved, int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  struct sigaction previous {};
  if (sigaction(signal, &action, &previous) == 0) saved.previous.emplace_back(signal, previous);
}

void InstallWithInfo(keyform::SavedSignalActions& saved, int signal,
                     void (*handler)(int, siginfo_t*, void*)) {
  struct sigaction action {};
  action.sa_sigaction = handler;
  action.sa_flags = SA_SIGINFO;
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

std::vector<int> SuspendSignals() {
  return std::vector<int>(std::begin(kSuspendSignals), std::end(kSuspendSignals));
}

sigset_t HandledSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : StopSignals()) sigaddset(&set, signal);
  for (int signal : kSuspendSignals) sigaddset(&set, signal);
  sigaddset(&set, SIGCONT);
  sigaddset(&set, SIGWINCH);
  return set;
}

void InstallSignalHandlers(SavedSignalActions& saved) {
  gSignalFlags.stop = 0;
  gSignalFlags.continued = 0;
  gSignalFlags.resized = 0;
  gSignalFlags.suspend = 0;
  saved.previous.clear();
  for (int signal : StopSignals()) Install(saved, signal, RecordStopSignal);
  Install(saved, SIGCONT, RecordContinued);
  Install(saved, SIGWINCH, RecordResized);
  for (int signal : kSuspendSignals) Install(saved, signal, RecordSuspend);
  for (int signal : kFaultSignals) InstallWithInfo(saved, signal, HandleFaultSignal);
}

void RestoreSignalHandlers(SavedSignalActions& saved) {
  for (const auto& [signal, action] : saved.previous) sigaction(signal, &action, nullptr);
  saved.previous.clear();
}

int ReceivedStopSignal() { return gSignalFlags.stop; }

int TakeSuspendSignal() {
  int signal = gSignalFlags.suspend;
  gSignalFlags.suspend = 0;
  return signal;
}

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

void StopWithDefaultAction(int signal) {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  struct sigaction previous {};
  sigaction(signal, &standard, &previous);
  sigset_t current;
  sigprocmask(SIG_BLOCK, nullptr, &current);
  sigset_t stopping = current;
  sigdelset(&stopping, signal);
  sigdelset(&stopping, SIGCONT);
  // Pending first, then let through: the process stops here, and goes on once continued.
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_BLOCK, &only, nullptr);
  raise(signal);
  sigprocmask(SIG_SETMASK, &stopping, nullptr);
  sigprocmask(SIG_SETMASK, &current, nullptr);
  sigaction(signal, &previous, nullptr);
}

void RaiseWithDefaultAction(int signal) {
  ::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  raise(signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
}

}  // namespace keyform
