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
  for (int signal : SuspendSignals()) EXPECT_EQ(1, sigismember(&set, signal)) << signal;
  EXPECT_EQ(1, sigismember(&set, SIGCONT));
  EXPECT_EQ(1, sigismember(&set, SIGWINCH));
  for (int signal : FaultSignals()) EXPECT_EQ(0, sigismember(&set, signal)) << signal;
}

// The same SIGSEGV or SIGABRT is a fault when the process raises it itself, and a request to
// end when another process sends it: only the fault writes the terminal's reset text (here
// into a pipe) and ends the process at once; the request is a stop signal for the waits.
TEST(TtySignalsTest, AFaultSignalSentByAnotherProcessIsARequestNotAFault) {
  struct Case {
    const char* what;
    int signal;
    bool fromOutside;
  };
  const Case cases[] = {{"abort()", SIGABRT, false},
                        {"SIGSEGV raised by the process", SIGSEGV, false},
                        {"kill -SEGV from the parent", SIGSEGV, true},
                        {"kill -ABRT from the parent", SIGABRT, true}};
  for (const Case& c : cases) {
    int pipeEnds[2];
    ASSERT_EQ(0, pipe(pipeEnds));
    int ready[2];
    ASSERT_EQ(0, pipe(ready));
    pid_t child = fork();
    if (child == 0) {
      close(pipeEnds[0]);
      close(ready[0]);
      SavedSignalActions saved;
      InstallSignalHandlers(saved);
      ArmFaultRestore(pipeEnds[1], termios{}, "RESET");
      if (!c.fromOutside) {
        if (c.signal == SIGABRT) abort();
        raise(c.signal);
        _exit(3);
      }
      ssize_t ignored = write(ready[1], "r", 1);
      (void)ignored;
      for (int i = 0; i < 500 && !ReceivedStopSignal(); ++i) usleep(10000);
      _exit(ReceivedStopSignal() == c.signal ? 0 : 4);
    }
    close(pipeEnds[1]);
    close(ready[1]);
    if (c.fromOutside) {
      char byte = 0;
      ASSERT_EQ(1, read(ready[0], &byte, 1)) << c.what;
      kill(child, c.signal);
    }
    int status = 0;
    waitpid(child, &status, 0);
    char text[16] = {};
    ssize_t count = read(pipeEnds[0], text, sizeof text - 1);
    close(pipeEnds[0]);
    close(ready[0]);
    if (c.fromOutside) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.what << ": status " << status;
      EXPECT_EQ(0, count) << c.what;
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << c.what << ": status " << status;
      EXPECT_EQ("RESET", std::string(text, std::max<ssize_t>(count, 0))) << c.what;
    }
  }
}

}  // namespace
}  // namespace keyform
