/*
 * Tests the directory lock against real directories and a real second process. The search through
 * the kernel's table is tried alone on made-up text, then locking, refusal, report, release and
 * locking again are run in turn, and last the clearing away of temporary files. The descriptor -1
 * in each FileDirectory makes LockSkeletonDirectory open the path itself. DirectoryLock has no
 * destructor, so a lock that was taken lasts until ReleaseSkeletonDirectory or the end of the
 * process.
 */
#include "store/directory_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <set>

#include "test/test_support.h"

namespace keyform {
namespace {

using test::TempDirectory;
using test::WriteFile;

TEST(DirectoryLock, TheHolderIsFoundInTheKernelsTableOfLocks) {
  // The table gives major and minor in hexadecimal and the inode in decimal, so this device reads
  // fe:01.
  const dev_t device = makedev(0xfe, 0x01);
  const std::string table =
      "1: POSIX  ADVISORY  WRITE 11 fe:01:500 0 EOF\n"       // a record lock, not a flock
      "2: FLOCK  ADVISORY  WRITE 22 fe:00:500 0 EOF\n"       // another device
      "3: FLOCK  ADVISORY  WRITE 33 fe:01:5000 0 EOF\n"      // another inode
      "4: FLOCK  ADVISORY  WRITE 44 fe:01:500 0 EOF\n"
      "4: -> FLOCK  ADVISORY  WRITE 55 fe:01:500 0 EOF\n";  // waiting for it
  EXPECT_EQ(44, FlockHolder(table, device, 500));
  EXPECT_EQ(33, FlockHolder(table, device, 5000));
  EXPECT_EQ(0, FlockHolder(table, device, 501));
  EXPECT_EQ(0, FlockHolder("", device, 500));
}

// A second real process holds the lock: the first is refused and told which process it is,
// until that process is killed outright.
TEST(DirectoryLock, OneHolderAtATimeUntilItDies) {
  TempDirectory directory;
  // The child writes its byte only after its try for the lock, so the parent's blocking read keeps
  // the parent from getting there first.
  int ready[2];
  ASSERT_EQ(0, ::pipe(ready));
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    DirectoryLock held = LockSkeletonDirectory(FileDirectory{directory.path(), -1, {}});
    char byte = held.fd >= 0 ? '1' : '0';
    (void)!::write(ready[1], &byte, 1);
    // The child must stay here holding the lock; leaving the block would run the rest of the test
    // a second time.
    for (;;) ::pause();
  }
  char byte = 0;
  ASSERT_EQ(1, ::read(ready[0], &byte, 1));
  ASSERT_EQ('1', byte);

  DirectoryLock refused = LockSkeletonDirectory(FileDirectory{directory.path(), -1, {}});
  EXPECT_TRUE(refused.inUse);
  EXPECT_EQ(-1, refused.fd);
  EXPECT_FALSE(refused.error);
  EXPECT_EQ(child, refused.holder);
  EXPECT_EQ(directory.path().string() +
                ": cannot take the skeleton files: another keyform has them (process " +
                std::to_string(child) + ")",
            InUseReport(refused));

  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  // waitpid returns once the child has ended, when its descriptors are closed and the kernel has
  // dropped the flock.
  DirectoryLock taken = LockSkeletonDirectory(FileDirectory{directory.path(), -1, {}});
  EXPECT_GE(taken.fd, 0);
  EXPECT_FALSE(taken.inUse);
  ReleaseSkeletonDirectory(taken);
  EXPECT_EQ(-1, taken.fd);
  DirectoryLock again = LockSkeletonDirectory(FileDirectory{directory.path(), -1, {}});
  EXPECT_GE(again.fd, 0) << "released";
  ReleaseSkeletonDirectory(again);

  DirectoryLock missing = LockSkeletonDirectory(FileDirectory{directory / "gone", -1, {}});
  ASSERT_TRUE(missing.error);
  EXPECT_FALSE(missing.inUse);
  EXPECT_EQ((directory / "gone").string() + ": cannot open the directory: No such file or directory",
            FileErrorReport(*missing.error));
}

// Only the temporary files of keyform's own replacements go; names that merely look alike,
// and anything but a regular file, stay.
TEST(DirectoryLock, TakingItRemovesWhatKilledSavesLeft) {
  TempDirectory directory;
  const std::set<std::string> leftovers = {"SKELETON.DAT.keyform-unsaved-a1B2c3",
                                           "SKELETON.MNU.keyform-unsaved-XXXXXX",
                                           "SKELETON.BAS.keyform-unsaved-000000"};
  // Each temporary-looking name breaks one rule: seven or five characters at the end, dots among
  // them, or another file's name. The dir000 and link00 names pass the name check, and only their
  // file type keeps them.
  const std::set<std::string> kept = {"SKELETON.DAT", "SKELETON.DAT.123456",
                                      "SKELETON.DAT.keyform-unsaved-1234567",
                                      "SKELETON.DAT.keyform-unsaved-12345",
                                      "OTHER.DAT.keyform-unsaved-abcdef",
                                      "SKELETON.MNU.keyform-unsaved-a.b.c.",
                                      "SKELETON.BAS.keyform-unsaved-dir000",
                                      "SKELETON.BAS.keyform-unsaved-link00"};
  for (const std::string& name : leftovers) WriteFile(directory / name, "partial");
  for (const std::string& name : kept) {
    if (name.ends_with("dir000")) {
      std::filesystem::create_directory(directory / name);
    } else if (name.ends_with("link00")) {
      std::filesystem::create_symlink("SKELETON.DAT", directory / name);
    } else {
      WriteFile(directory / name, "user's");
    }
  }
  DirectoryLock lock = LockSkeletonDirectory(FileDirectory{directory.path(), -1, {}});
  ASSERT_GE(lock.fd, 0);
  std::set<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(directory.path())) {
    left.insert(entry.path().filename().string());
  }
  EXPECT_EQ(kept, left);
  ReleaseSkeletonDirectory(lock);
}

}  // namespace
}  // namespace keyform
