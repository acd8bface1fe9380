#include "console/tty_signals.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

namespace keyform {
namespace {

bool Contains(const std::vector<int>& signals, int signal) {
  return std::find(signals.begin(), signals.end(), signal) != signals.end();
}

// Whether `signal` with its default action ends a process, found out on a child.
bool DefaultEndsTheProcess(int signal) {
  pid_t child = fork();
  if (child == 0) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigaction(signal, &action, nullptr);
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_UNBLOCK, &all, nullptr);
    raise(signal);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, WUNTRACED);
  if (WIFSTOPPED(status)) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return false;
  }
  return WIFSIGNALED(status);
}

// Every signal that would end keyform unhandled either ends the run cleanly (a stop signal) or
// gives the terminal back first (a fault); only SIGKILL, SIGPIPE and SIGXFSZ are left out.
TEST(TtySignalsTest, EverySignalThatWouldEndTheProcessIsHandled) {
  std::vector<int> stops = StopSignals();
  std::vector<int> faults = FaultSignals();
  for (int signal = 1; signal <= SIGRTMAX; ++signal) {
    if (signal == SIGKILL || signal == SIGPIPE || signal == SIGXFSZ) continue;
    if (signal > SIGSYS && signal < SIGRTMIN) continue;  // kept by the C library for itself
    bool handled = Contains(stops, signal) || Contains(faults, signal);
    EXPECT_EQ(DefaultEndsTheProcess(signal), handled) << "signal " << signal;
  }
  EXPECT_FALSE(Contains(stops, SIGPIPE));
  EXPECT_FALSE(Contains(stops, SIGXFSZ));
}

TEST(TtySignalsTest, TheWaitsLetThroughTheStopSignalsContinuesAndResizes) {
  sigset_t set = HandledSignalSet();
  for (int signal : StopSignals()) EXPECT_EQ(1, sigismember(&set, signal)) << signal;
  EXPECT_EQ(1, sigismember(&set, SIGCONT));
  EXPECT_EQ(1, sigismember(&set, SIGWINCH));
  for (int signal : FaultSignals()) EXPECT_EQ(0, sigismember(&set, signal)) << signal;
}

}  // namespace
}  // namespace keyform
