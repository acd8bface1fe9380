#pragma once
// Test helper: part of a test run in a child process by a user without root's privileges, so
// that file and directory permissions hold for it; CI runs the tests as root.
#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace keyform::test {

/// The parent's side of a forked child that reports on a pipe: closes the write end, reads
/// what the child writes until it closes, waits for the child and returns the text.
inline std::string ReadChildOutcome(int pipeEnds[2], pid_t child) {
  ::close(pipeEnds[1]);
  std::string outcome;
  char buffer[512];
  for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
    outcome.append(buffer, static_cast<size_t>(got));
  }
  ::close(pipeEnds[0]);
  ::waitpid(child, nullptr, 0);
  return outcome;
}

/// Runs `part` (returning a text that says what happened) in a forked child and returns that
/// text. As root, `directory` and everything in it are first given to nobody and the child
/// runs as nobody; as anyone else it runs as that user. "not run: ..." when it could not run.
template <typename Part>
std::string OutcomeAsOrdinaryUser(const std::filesystem::path& directory, Part part) {
  uid_t uid = ::geteuid();
  gid_t gid = ::getegid();
  if (uid == 0) {
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) return "not run: no user nobody";
    uid = nobody->pw_uid;
    gid = nobody->pw_gid;
    if (::chown(directory.c_str(), uid, gid) != 0) return "not run: chown";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
      if (::lchown(entry.path().c_str(), uid, gid) != 0) return "not run: chown";
    }
  }
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return "not run: pipe";
  pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    bool dropped = ::geteuid() != 0 ||
                   (::setgroups(0, nullptr) == 0 && ::setresgid(gid, gid, gid) == 0 &&
                    ::setresuid(uid, uid, uid) == 0);
    std::string outcome = dropped ? part() : std::string("not run: setuid");
    (void)!::write(pipeEnds[1], outcome.data(), outcome.size());
    ::_exit(0);
  }
  return ReadChildOutcome(pipeEnds, child);
}

}  // namespace keyform::test
