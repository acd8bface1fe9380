#pragma once
// Test helpers for keyform's command line: the real binary run as a script runs it (standard
// input from /dev/null, TERM unset, output captured), or on a terminal of its own. Needs
// KEYFORM_BINARY.
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test/test_support.h"

namespace keyform::test {

struct CommandResult {
  int status = -1;  ///< the exit status; -1 when it did not exit normally
  std::string out;
  std::string err;
};

inline std::vector<char*> ArgumentVector(std::vector<std::string>& arguments) {
  arguments.insert(arguments.begin(), KEYFORM_BINARY);
  std::vector<char*> vector;
  for (std::string& argument : arguments) vector.push_back(argument.data());
  vector.push_back(nullptr);
  return vector;
}

inline int ExitStatus(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

enum class RunAs { kMe, kOrdinaryUser };

/// Runs keyform with `arguments` in `directory`, without a terminal. With kOrdinaryUser and
/// root running the test, it runs as nobody, so that file permissions count.
inline CommandResult RunKeyform(std::vector<std::string> arguments,
                                const std::filesystem::path& directory, RunAs as = RunAs::kMe) {
  TempDirectory outputs;
  std::string outPath = outputs / "out";
  std::string errPath = outputs / "err";
  std::vector<char*> argv = ArgumentVector(arguments);
  std::vector<std::string> asNobody = {"setpriv", "--reuid=nobody", "--regid=nogroup",
                                       "--clear-groups"};
  if (as == RunAs::kOrdinaryUser && ::geteuid() == 0) {
    std::vector<char*> wrapped;
    for (std::string& word : asNobody) wrapped.push_back(word.data());
    argv.insert(argv.begin(), wrapped.begin(), wrapped.end());
  }
  pid_t pid = ::fork();
  if (pid == 0) {
    int in = ::open("/dev/null", O_RDONLY);
    int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || ::chdir(directory.c_str()) != 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::unsetenv("TERM");
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  CommandResult result;
  result.status = ExitStatus(pid);
  result.out = ReadFile(outPath);
  result.err = ReadFile(errPath);
  return result;
}

/// Runs keyform with `arguments` in `directory` on a pseudo-terminal (TERM=xterm-256color):
/// standard output and standard error both go to it, and `out` holds what it showed.
inline CommandResult RunKeyformOnTerminal(std::vector<std::string> arguments,
                                          const std::filesystem::path& directory) {
  std::vector<char*> argv = ArgumentVector(arguments);
  int master = -1;
  pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    ::setenv("TERM", "xterm-256color", 1);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  CommandResult result;
  char buffer[4096];
  for (;;) {
    ssize_t got = ::read(master, buffer, sizeof buffer);
    if (got <= 0) break;  // EIO once the child has closed its side
    result.out.append(buffer, static_cast<size_t>(got));
  }
  ::close(master);
  result.status = ExitStatus(pid);
  return result;
}

}  // namespace keyform::test
