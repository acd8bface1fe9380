#include "store/file_replace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "test/test_support.h"

namespace keyform {
namespace {

using test::Inode;
using test::ReadFile;
using test::TempDirectory;
using test::WriteFile;

// The current directory for one case, put back afterwards.
class InDirectory {
 public:
  explicit InDirectory(const std::filesystem::path& path) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
  }
  ~InDirectory() { std::filesystem::current_path(previous_); }
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  std::filesystem::path previous_;
};

std::set<std::string> Names(const std::filesystem::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Every way a file's directory is given: opened, the current one with a bare or a longer name,
// a relative or absolute path, an absolute name; through a symbolic link (kept, its file
// replaced) and onto a file with a second hard link (written in place, so both names see it).
// The old contents go, and no temporary file stays.
TEST(FileReplace, EveryKindOfDirectoryAndName) {
  enum class Dir { kOpened, kCurrent, kRelative, kAbsolute };
  struct Case {
    const char* what;
    Dir dir;
    std::string cwd;   // relative to the test's directory
    std::string name;  // "@" stands for the file's absolute path
    bool hardLink = false;
  };
  const Case cases[] = {
      {"opened descriptor, bare name", Dir::kOpened, "", "F"},
      {"current directory, bare name", Dir::kCurrent, "sub", "F"},
      {"current directory, bare name of a new file", Dir::kCurrent, "sub", "N"},
      {"current directory, name with its folder", Dir::kCurrent, "", "sub/F"},
      {"current directory, ./ before the name", Dir::kCurrent, "sub", "./F"},
      {"relative directory", Dir::kRelative, "", "F"},
      {"absolute directory", Dir::kAbsolute, "", "F"},
      {"absolute name", Dir::kCurrent, "", "@"},
      {"symbolic link in the current directory", Dir::kCurrent, "sub", "L"},
      {"symbolic link through an opened descriptor", Dir::kOpened, "", "L"},
      {"symbolic link into another directory", Dir::kCurrent, "sub", "Away"},
      {"hard link, current directory", Dir::kCurrent, "sub", "F", true},
      {"hard link, opened descriptor", Dir::kOpened, "", "F", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDirectory root;
    std::filesystem::create_directory(root / "sub");
    std::filesystem::create_directory(root / "other");
    WriteFile(root / "sub" / "F", "old contents");
    WriteFile(root / "other" / "G", "old contents");
    std::filesystem::create_symlink("F", root / "sub" / "L");
    std::filesystem::create_symlink("../other/G", root / "sub" / "Away");
    if (c.hardLink) std::filesystem::create_hard_link(root / "sub" / "F", root / "sub" / "H");
    std::set<std::string> before = Names(root / "sub");
    ino_t inode = Inode(root / "sub" / "F");

    InDirectory inside(root / c.cwd);
    FileDirectory directory;
    if (c.dir == Dir::kOpened || c.dir == Dir::kRelative) directory.path = "sub";
    if (c.dir == Dir::kAbsolute) directory.path = root / "sub";
    if (c.dir == Dir::kOpened) {
      ASSERT_FALSE(OpenFileDirectory(directory));
    }
    std::filesystem::path name = c.name == "@" ? root / "sub" / "F" : std::filesystem::path(c.name);

    std::optional<FileError> error = ReplaceFile(directory, name, "new contents");
    CloseFileDirectory(directory);
    if (error) {
      ADD_FAILURE() << FileErrorReport(*error);
      continue;
    }

    std::filesystem::path written = c.name == "N"      ? root / "sub" / "N"
                                    : c.name == "Away" ? root / "other" / "G"
                                                       : root / "sub" / "F";
    EXPECT_EQ("new contents", ReadFile(written));
    if (c.name == "N") before.insert("N");
    EXPECT_EQ(before, Names(root / "sub")) << "a name came or went";
    EXPECT_EQ(std::set<std::string>{"G"}, Names(root / "other"));
    EXPECT_TRUE(std::filesystem::is_symlink(root / "sub" / "L"));
    EXPECT_TRUE(std::filesystem::is_symlink(root / "sub" / "Away"));
    if (c.hardLink) {
      EXPECT_EQ("new contents", ReadFile(root / "sub" / "H"));
      EXPECT_EQ(inode, Inode(root / "sub" / "F")) << "the hard link was broken";
    }
  }
}

}  // namespace
}  // namespace keyform
