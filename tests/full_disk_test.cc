// A disk that is really full: a small tmpfs mounted in a private mount namespace (root only),
// filled to the last page before the session starts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "store/skeleton_files.h"
#include "test/need_tool.h"
#include "test/ordinary_user.h"
#include "test/test_support.h"
#include "test/whole_run.h"

namespace keyform {
namespace {

using test::AfterBanners;
using test::ReadFile;
using test::RunScript;
using test::TempDirectory;
using test::WriteFile;

// Mounts a 128 KB tmpfs on `directory`, writes the two files, fills every page left and runs
// `keys`. The mount is seen only by the child, so it describes here what it saw: the run's
// end, row 24 at each <snap>, and the directory's entries with their sizes.
std::string SessionOnAFullTmpfs(const std::filesystem::path& directory, const std::string& names,
                                const std::string& data, const std::string& keys) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return "not run: pipe";
  pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    auto finish = [&](const std::string& text) {
      (void)!::write(pipeEnds[1], text.data(), text.size());
      ::_exit(0);
    };
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", directory.c_str(), "tmpfs", 0, "size=128k") != 0) {
      finish("not run: " + std::string(std::strerror(errno)));
    }
    WriteFile(directory / "SKELETON.MNU", names);
    WriteFile(directory / "SKELETON.DAT", data);
    int filler = ::open((directory / "FILLER").c_str(), O_WRONLY | O_CREAT, 0600);
    std::string page(4096, 'f');
    while (::write(filler, page.data(), page.size()) > 0) {
    }
    ::close(filler);
    test::Run run = RunScript(directory, AfterBanners(keys));
    std::string text = std::to_string(run.end.status) + " " + run.end.report;
    for (const Screen& screen : run.program->console.terminal.headless.snapshots) {
      text += "|" + test::MessageRows(screen);
    }
    text += "\n";
    for (const char* name : {"SKELETON.MNU", "SKELETON.DAT"}) {
      text += std::string(name) + (ReadFile(directory / name) == (name[9] == 'M' ? names : data)
                                       ? " unchanged\n"
                                       : " changed\n");
    }
    std::string dataNow = ReadFile(directory / "SKELETON.DAT");
    text += "skeleton 3: " + dataNow.substr(50 * 80, 5) + "..." + dataNow.substr(74 * 80, 6) + "\n";
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
      std::string name = entry.path().filename().string();
      if (name != "FILLER" && name != "SKELETON.MNU" && name != "SKELETON.DAT") text += name + "\n";
    }
    finish(text);
  }
  return test::ReadChildOutcome(pipeEnds, child);
}

// The renaming and the save write into pages SKELETON.MNU and SKELETON.DAT already have; the
// generation needs a new file and is reported, the work kept, and so is the first copy of
// unsaved work the recovery file cannot take (once).
TEST(FullDisk, OnAFullTmpfsTheSaveGoesInPlaceAndTheRestIsReported) {
  KEYFORM_NEED(::geteuid() == 0, "mounting a tmpfs needs root (the file-size limit tests cover it)");
  TempDirectory directory;
  std::string outcome = SessionOnAFullTmpfs(
      directory.path(), FormatNamesFile(DefaultNames()), test::NumberedRecords("abc"),
      "1<enter>x<enter><snap><enter><esc><snap><enter>2<enter>3<enter>6<enter>3<enter><enter>"
      "<snap><enter>8<enter><snap>");
  KEYFORM_NEED(!outcome.starts_with("not run: "), outcome);
  const std::string kNoCrash(kNoCrashCopyRow);
  EXPECT_EQ(
      "0 |SKELETON.keyform-recover: cannot write: No space left on device / " + kNoCrash +
      "|Function: - 1-Change Skeleton Names  2-Select Skeleton  3-Exit"
      "|SKELETON.BAS: cannot write: No space left on device"
      "|Function: - 1-Change Skeleton Names  2-Select Skeleton  3-Exit\n"
      "SKELETON.MNU changed\n"
      "SKELETON.DAT changed\n"
      "skeleton 3:      ... 70000\n",
      outcome);
}

}  // namespace
}  // namespace keyform
