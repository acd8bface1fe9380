// A catalogue shared by the members of a group, in a group-writable directory without the
// setgid bit: two unprivileged users (setpriv, numeric ids of their own) take turns through the
// real binary, and each finds the files as the other left them. Root sets the scene.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <string>

#include "store/skeleton_files.h"
#include "test/keyform_pane.h"
#include "test/need_tool.h"
#include "test/test_support.h"

namespace keyform {
namespace {

using test::ReadFile;
using test::TempDirectory;
using test::WriteFile;

constexpr uid_t kGroup = 47310;  // the group the catalogue is shared in
constexpr uid_t kAlice = 47311;  // each user's own group has the user's number
constexpr uid_t kBob = 47312;

// keyform run as `user` (a member of the shared group besides their own) in `directory`: what
// it said, then "EXIT=" and its status.
std::string RunAsMember(uid_t user, const std::filesystem::path& directory,
                        const std::vector<std::string>& arguments) {
  std::string command = "cd " + test::ShellQuote(directory.string()) +
                        " && setpriv --reuid=" + std::to_string(user) + " --regid=" +
                        std::to_string(user) + " --groups=" + std::to_string(kGroup) + " " +
                        test::KeyformCommand({"", "", ""}, arguments) + " </dev/null 2>&1";
  return test::RunCommand(command + "; echo \"EXIT=$?\"");
}

struct Owner {
  uid_t uid;
  gid_t gid;
  mode_t mode;
  bool operator==(const Owner&) const = default;
};

Owner OwnerOf(const std::filesystem::path& path) {
  struct stat status {};
  ::stat(path.c_str(), &status);
  return {status.st_uid, status.st_gid, status.st_mode & 07777};
}

std::ostream& operator<<(std::ostream& out, const Owner& owner) {
  return out << owner.uid << ":" << owner.gid << " " << std::oct << owner.mode << std::dec;
}

TEST(SharedDirectoryEndToEnd, EachMemberFindsTheFilesAsTheOtherLeftThem) {
  KEYFORM_NEED(::geteuid() == 0, "two users of a group need root to set up");
  TempDirectory top;
  std::filesystem::path shared = top / "shared";
  std::filesystem::create_directory(shared);
  ASSERT_EQ(0, ::chmod(top.path().c_str(), 0755));
  ASSERT_EQ(0, ::chown(shared.c_str(), 0, kGroup));
  ASSERT_EQ(0, ::chmod(shared.c_str(), 0775));
  WriteFile(shared / "SKELETON.MNU", FormatNamesFile(DefaultNames()));
  WriteFile(shared / "SKELETON.DAT", std::string(kDataFileSize, ' '));
  WriteFile(shared / "SKELETON.BAS", "old");
  WriteFile(shared / "art.txt", "shared art\n");
  WriteFile(shared / "BOB.BAS", "Bob's own");
  const Owner alices{kAlice, kGroup, 0664};
  const Owner bobs{kBob, kGroup, 0664};
  for (const char* name : {"SKELETON.MNU", "SKELETON.DAT", "SKELETON.BAS", "art.txt"}) {
    ASSERT_EQ(0, ::chown((shared / name).c_str(), kAlice, kGroup));
    ASSERT_EQ(0, ::chmod((shared / name).c_str(), 0664));
  }
  ASSERT_EQ(0, ::chown((shared / "BOB.BAS").c_str(), kBob, kGroup));
  ASSERT_EQ(0, ::chmod((shared / "BOB.BAS").c_str(), 0664));
  ino_t bobsFile = test::Inode(shared / "BOB.BAS");

  // Bob renames and imports, and generates over Alice's SKELETON.BAS and his own BOB.BAS.
  EXPECT_EQ("EXIT=0\n", RunAsMember(kBob, shared, {"import", "1", "art.txt", "--name", "Bob's"}));
  EXPECT_EQ("EXIT=0\n", RunAsMember(kBob, shared, {"export", "1", "bas", "-o", "SKELETON.BAS"}));
  EXPECT_EQ("EXIT=0\n", RunAsMember(kBob, shared, {"export", "1", "bas", "-o", "BOB.BAS"}));
  for (const char* name : {"SKELETON.MNU", "SKELETON.DAT", "SKELETON.BAS"}) {
    EXPECT_EQ(alices, OwnerOf(shared / name)) << name << " stays Alice's, in the group";
  }
  // His own file is replaced by a new copy that keeps the group, not his own group.
  EXPECT_EQ(bobs, OwnerOf(shared / "BOB.BAS"));
  EXPECT_NE(bobsFile, test::Inode(shared / "BOB.BAS"));
  EXPECT_EQ("Bob's\r\n", ReadFile(shared / "SKELETON.MNU").substr(0, 7));
  EXPECT_EQ("shared art", ReadFile(shared / "SKELETON.DAT").substr(0, 10));
  EXPECT_EQ(ReadFile(shared / "BOB.BAS"), ReadFile(shared / "SKELETON.BAS"));

  // And Alice goes on where Bob left off.
  EXPECT_EQ("EXIT=0\n", RunAsMember(kAlice, shared, {"import", "2", "art.txt", "--name", "Alice's"}));
  EXPECT_EQ("Bob's\r\nAlice's\r\n", ReadFile(shared / "SKELETON.MNU").substr(0, 16));
  EXPECT_TRUE(test::Has(RunAsMember(kBob, shared, {"list"}), " 2  Alice's\n"));
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(shared)) {
    names.insert(entry.path().filename().string());
  }
  EXPECT_EQ((std::set<std::string>{"SKELETON.MNU", "SKELETON.DAT", "SKELETON.BAS", "art.txt",
                                   "BOB.BAS"}),
            names)
      << "nothing left behind";
}

}  // namespace
}  // namespace keyform
