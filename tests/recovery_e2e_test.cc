// The real binary killed with SIGKILL while work is unsaved: the recovery file it kept is
// offered at the next start, R restores it and D discards it; a clean end leaves none; the
// command line warns of it and an import refuses to write over it. The file is keyform's own:
// nothing planted at its name is written through, crafted or foreign ones are refused, a paste
// answers nothing, and a failing write warns without costing a key. The first start creates
// files only in the catalogue's directory.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "file_screens/file_report.h"
#include "store/recovery.h"
#include "store/skeleton_files.h"
#include "test/keyform_command.h"
#include "test/keyform_pane.h"
#include "test/need_tool.h"
#include "test/test_support.h"

namespace keyform {
namespace {

using test::Has;
using test::KeyformPid;
using test::KeyformSessionCommand;
using test::ReadFile;
using test::TempDirectory;
using test::TmuxSession;
using test::WriteFile;

// Tests join this name to their directory, while the expected messages of the command line test
// spell it out again, so a change of name must reach both.
const std::string kRecoveryFile = "SKELETON.keyform-recover";

// Waits (polling with the pane's patience) until the recovery file in `directory` holds
// work for which `holds` is true.
bool WaitForRecovery(const TmuxSession& pane, const std::filesystem::path& directory,
                     const std::function<bool(const RecoveryContents&)>& holds) {
  // Reads the file afresh from disk on every call. A file that is missing or cannot be read counts
  // as not kept yet, so `holds` only ever sees contents that were read without error.
  auto kept = [&] {
    FoundRecovery found = ReadRecoveryFile(FileDirectory{directory, -1, {}});
    return found.present && !found.error && holds(found.contents);
  };
  // The captured text is ignored: the pane's wait serves only as the polling loop.
  pane.WaitFor([&](const std::string&) { return kept(); });
  // Asks once more, because the wait may also have ended by running out of patience.
  return kept();
}

// SIGKILL cannot be caught, so keyform gets no chance to save or to remove its recovery file: what
// the next start finds is what was written while it ran.
void Kill(const TmuxSession& pane) {
  long pid = KeyformPid(pane);
  // kill() takes 0 and negative numbers as process groups, so a failed lookup must not get that
  // far.
  ASSERT_GT(pid, 0);
  ::kill(static_cast<pid_t>(pid), SIGKILL);
  // The line with the exit status comes after keyform has ended, so the files can be read without
  // racing it.
  pane.WaitFor("EXIT=");
}

// Into skeleton 2's editor past the help screen, from the catalogue.
void EnterEditor(const TmuxSession& pane) {
  test::SelectSkeleton(pane, 2);
  pane.SendKeys("2 Enter");
  pane.WaitFor("Please press the ENTER key");
  pane.SendKeys("Enter");
  pane.WaitFor([](const std::string& capture) { return !Has(capture, "Please press"); });
}

// From the catalogue into skeleton 2's editor, `text` typed at row 1, until the recovery file
// keeps it; whether it did.
bool TypeIntoTheEditorUntilKept(const TmuxSession& pane, const std::filesystem::path& directory,
                                const std::string& text) {
  pane.WaitFor("3-Exit");
  EnterEditor(pane);
  pane.Type(text);
  return WaitForRecovery(pane, directory, [&](const RecoveryContents& work) {
    return work.records.substr(0, text.size()) == text;
  });
}

TEST(RecoveryEndToEnd, TypedRowsComeBackAfterAKillWithRAndGoWithD) {
  KEYFORM_NEED(test::TmuxAvailable(), "tmux is not installed");
  for (const char* answer : {"R", "D"}) {
    TempDirectory directory;
    const std::string data = std::string(40000, ' ');
    WriteFile(directory / "SKELETON.DAT", data);
    WriteFile(directory / "SKELETON.MNU", FormatNamesFile(DefaultNames()));
    {
      TmuxSession pane(KeyformSessionCommand(directory.path(), {}, {"-q"}));
      ASSERT_TRUE(pane.started());
      pane.WaitFor("3-Exit");
      EnterEditor(pane);
      pane.Type("Kept row");
      pane.SendKeys("Enter");
      pane.Type("two");
      ASSERT_TRUE(WaitForRecovery(pane, directory.path(), [](const RecoveryContents& work) {
        return work.number == 2 && work.records.substr(0, 8) == "Kept row" &&
               work.records.substr(80, 3) == "two";
      })) << pane.Capture();
      Kill(pane);
    }
    EXPECT_EQ(data, ReadFile(directory / "SKELETON.DAT")) << "the kill saved something";

    TmuxSession again(KeyformSessionCommand(directory.path()));
    ASSERT_TRUE(again.started());
    std::string offer = again.WaitForAll({"Unsaved Work Found", "Type R to restore"});
    EXPECT_TRUE(Has(offer, "Skeleton  2  MENU ENTRY  2")) << offer;
    EXPECT_FALSE(Has(offer, "Written by")) << "the offer comes before the banner screens";
    again.SendKeys(answer);
    EXPECT_EQ("", test::PassBanners(again)) << answer;
    EXPECT_FALSE(std::filesystem::exists(directory / kRecoveryFile)) << answer;
    std::string expected = data;
    if (std::string(answer) == "R") {
      expected.replace(2000, 8, "Kept row");
      expected.replace(2080, 3, "two");
    }
    EXPECT_EQ(expected, ReadFile(directory / "SKELETON.DAT")) << answer;
  }
}

TEST(RecoveryEndToEnd, NamesTypedInTheCatalogueComeBackAfterAKill) {
  KEYFORM_NEED(test::TmuxAvailable(), "tmux is not installed");
  TempDirectory directory;
  WriteFile(directory / "SKELETON.DAT", std::string(40000, ' '));
  WriteFile(directory / "SKELETON.MNU", FormatNamesFile(DefaultNames()));
  {
    TmuxSession pane(KeyformSessionCommand(directory.path(), {}, {"-q"}));
    ASSERT_TRUE(pane.started());
    pane.WaitFor("3-Exit");
    pane.SendKeys("1 Enter");
    pane.WaitFor("To change Name");
    pane.Type("Customer order forms");
    pane.SendKeys("Enter");
    ASSERT_TRUE(WaitForRecovery(pane, directory.path(), [](const RecoveryContents& work) {
      return work.number == 0 && work.names[0] == "Customer order forms";
    })) << pane.Capture();
    // Killed in the middle of the renaming, in the field of name 2.
    Kill(pane);
  }
  TmuxSession again(KeyformSessionCommand(directory.path(), {}, {"-q"}));
  ASSERT_TRUE(again.started());
  std::string offer = again.WaitForAll({"Unsaved Work Found", "Type R to restore"});
  EXPECT_TRUE(Has(offer, " 1  Customer order forms")) << offer;
  again.SendKeys("R");
  std::string catalogue = again.WaitFor("3-Exit");
  EXPECT_TRUE(Has(catalogue, " 1  Customer order forms")) << catalogue;
  std::array<std::string, kSkeletons> names = DefaultNames();
  names[0] = "Customer order forms";
  EXPECT_EQ(FormatNamesFile(names), ReadFile(directory / "SKELETON.MNU"));
}

// With the focus away keyform sleeps without a timeout; a recovery write falling due in that
// sleep must still wake it. "a" is written at once, "b" a second later with no key or focus.
TEST(RecoveryEndToEnd, AWriteDueWhileUnfocusedStillHappens) {
  KEYFORM_NEED(test::TmuxAvailable(), "tmux is not installed");
  TempDirectory directory;
  TmuxSession pane(KeyformSessionCommand(directory.path(), {}, {"-q"}));
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.AttachClient());
  pane.WaitFor("3-Exit");
  EnterEditor(pane);
  pane.Tmux("new-window -d -t main 'sleep 600' \\; select-window -t main:1");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  pane.Tmux("send-keys -t main:0 -l -- ab");
  EXPECT_TRUE(WaitForRecovery(pane, directory.path(), [](const RecoveryContents& work) {
    return work.records.substr(0, 2) == "ab";
  })) << "the second key was not kept while unfocused";
  EXPECT_EQ("1", pane.Tmux("display-message -p -t main '#{window_index}'").substr(0, 1))
      << "the focus came back during the wait";
}

TEST(RecoveryEndToEnd, ACleanEndLeavesNoRecoveryFile) {
  KEYFORM_NEED(test::TmuxAvailable(), "tmux is not installed");
  TempDirectory directory;
  TmuxSession pane(KeyformSessionCommand(directory.path(), {}, {"-q"}));
  ASSERT_TRUE(pane.started());
  pane.WaitFor("3-Exit");
  EnterEditor(pane);
  pane.Type("abc");
  ASSERT_TRUE(WaitForRecovery(pane, directory.path(), [](const RecoveryContents& work) {
    return work.records.substr(0, 3) == "abc";
  }));
  pane.SendKeys("Escape");
  pane.WaitFor("Type your selection");
  pane.SendKeys("8 Enter");
  pane.WaitFor("3-Exit");
  pane.SendKeys("3 Enter");
  ASSERT_TRUE(test::WaitForExit(pane));
  EXPECT_TRUE(Has(pane.Capture(), "EXIT=0"));
  EXPECT_EQ("abc", ReadFile(directory / "SKELETON.DAT").substr(2000, 3));
  EXPECT_FALSE(std::filesystem::exists(directory / kRecoveryFile));
}

// Skeleton 4 left unsaved for `directory`'s catalogue by the user running the test.
std::string LeftWork(const std::filesystem::path& directory) {
  RecoveryContents work;
  work.number = 4;
  work.records = std::string(2000, 'k');
  work.time = 1798200000;
  StampRecovery(work, FileDirectory{directory, -1, {}});
  return FormatRecoveryFile(work);
}

void WriteCatalogue(const std::filesystem::path& directory) {
  WriteFile(directory / "SKELETON.DAT", std::string(40000, ' '));
  WriteFile(directory / "SKELETON.MNU", FormatNamesFile(DefaultNames()));
}

// A paste at the offer answers nothing, whatever letter it starts with or holds: the offer
// stays and the file with it; R typed afterwards still restores.
TEST(RecoveryEndToEnd, APasteAtTheOfferIsNoAnswer) {
  KEYFORM_NEED(test::TmuxAvailable(), "tmux is not installed");
  for (const char* paste : {"Restore everything", "d", "Dear colleague,\n", "Regards\r\nD\nR"}) {
    TempDirectory directory;
    WriteCatalogue(directory.path());
    const std::string left = LeftWork(directory.path());
    WriteFile(directory / kRecoveryFile, left);
    TmuxSession pane(KeyformSessionCommand(directory.path(), {}, {"-q"}));
    ASSERT_TRUE(pane.started());
    pane.WaitForAll({"Unsaved Work Found", "Type R to restore"});
    pane.Tmux("set-buffer -b pasted -- " + test::ShellQuote(paste));
    pane.Tmux("paste-buffer -p -d -b pasted -t main");
    // Then a key that is no answer either, so that the paste is known to have been read.
    pane.SendKeys("x");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::string capture = pane.Capture();
    EXPECT_TRUE(Has(capture, "Unsaved Work Found")) << paste << "\n" << capture;
    EXPECT_EQ(left, ReadFile(directory / kRecoveryFile)) << paste;
    EXPECT_EQ(std::string(40000, ' '), ReadFile(directory / "SKELETON.DAT")) << paste;
    pane.SendKeys("R");
    pane.WaitFor("3-Exit");
    EXPECT_FALSE(std::filesystem::exists(directory / kRecoveryFile)) << paste;
    EXPECT_EQ(std::string(2000, 'k'), ReadFile(directory / "SKELETON.DAT").substr(3 * 2000, 2000))
        << paste;
  }
}

// In a directory the group shares, another member puts a link at the recovery file's name
// while the user types: the next write refuses it and says so on row 24, the file it leads to
// stays as it is, and the end leaves the link for the user to see.
TEST(RecoveryEndToEnd, SomethingPutAtTheRecoveryNameIsNeverWrittenThrough) {
  KEYFORM_NEED(test::TmuxAvailable(), "tmux is not installed");
  KEYFORM_NEED(::geteuid() == 0, "another user planting the link needs root to set up");
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path& file, const std::filesystem::path& notes)> plant;
    std::string kind;
  } cases[] = {
      {"a link to the user's notes",
       [](auto& file, auto& notes) { std::filesystem::create_symlink(notes, file); }, "A symbolic link"},
      {"a dangling link",
       [](auto& file, auto& notes) { std::filesystem::create_symlink(notes.parent_path() / "new", file); },
       "A symbolic link"},
      {"a hard link of the notes",
       [](auto& file, auto& notes) { std::filesystem::create_hard_link(notes, file); },
       "A hard link"},
  };
  for (const Case& c : cases) {
    TempDirectory top;
    std::filesystem::path shared = top / "shared";
    std::filesystem::path mine = top / "mine";
    std::filesystem::create_directories(shared);
    std::filesystem::create_directories(mine);
    WriteCatalogue(shared);
    std::filesystem::path notes = mine / "notes.txt";
    WriteFile(notes, "my notes\n");
    ASSERT_EQ(0, ::chmod(top.path().c_str(), 0755));
    ASSERT_EQ(0, ::chmod(shared.c_str(), 0777));
    for (const auto& path : {shared, mine, notes, shared / "SKELETON.DAT", shared / "SKELETON.MNU"}) {
      ASSERT_EQ(0, ::chown(path.c_str(), 65534, 65534));
    }
    TmuxSession pane(KeyformSessionCommand(
        shared, {"tmux-256color", "", "setpriv --reuid=65534 --regid=65534 --clear-groups"}, {"-q"}));
    ASSERT_TRUE(pane.started());
    ASSERT_TRUE(TypeIntoTheEditorUntilKept(pane, shared, "a")) << c.what << "\n" << pane.Capture();
    std::filesystem::path file = shared / kRecoveryFile;
    std::filesystem::remove(file);
    c.plant(file, notes);
    pane.Type("b");
    std::string capture = pane.WaitFor("left alone");
    EXPECT_TRUE(Has(capture, "SKELETON.keyform-recover: cannot write: " + c.kind + " is there; left alone"))
        << c.what << "\n" << capture;
    EXPECT_EQ("my notes\n", ReadFile(notes)) << c.what;
    EXPECT_FALSE(std::filesystem::exists(mine / "new")) << c.what;
    EXPECT_EQ(c.kind == "A symbolic link", std::filesystem::is_symlink(file)) << c.what;
    // Back in the function menu the warning comes again; the key after it is the choice.
    pane.SendKeys("Escape");
    pane.WaitForAll({"Menu of Functions", "No crash copy now"});
    pane.SendKeys("8 Enter");
    capture = pane.WaitFor("cannot remove");
    EXPECT_TRUE(Has(capture, "SKELETON.keyform-recover: cannot remove: " + c.kind + " is there; left alone"))
        << c.what << "\n" << capture;
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(file))) << c.what;
    EXPECT_EQ("my notes\n", ReadFile(notes)) << c.what;
  }
}

// In a directory the user may not write, saves go in place but no recovery file can be made:
// every try says so, naming it, and the key that ends the warning is typed like any other.
TEST(RecoveryEndToEnd, AFailingRecoveryWriteDropsNoKeyAndKeepsWarning) {
  KEYFORM_NEED(test::TmuxAvailable(), "tmux is not installed");
  KEYFORM_NEED(::geteuid() == 0, "a directory its user may not write needs root to set up");
  TempDirectory top;
  std::filesystem::path catalogue = top / "catalogue";
  std::filesystem::create_directories(catalogue);
  WriteCatalogue(catalogue);
  ASSERT_EQ(0, ::chmod(top.path().c_str(), 0755));
  for (const auto& path : {catalogue, catalogue / "SKELETON.DAT", catalogue / "SKELETON.MNU"}) {
    ASSERT_EQ(0, ::chown(path.c_str(), 65534, 65534));
  }
  ASSERT_EQ(0, ::chmod(catalogue.c_str(), 0555));
  TmuxSession pane(KeyformSessionCommand(
      catalogue, {"tmux-256color", "", "setpriv --reuid=65534 --regid=65534 --clear-groups"}, {"-q"}));
  ASSERT_TRUE(pane.started());
  pane.WaitFor("3-Exit");
  EnterEditor(pane);
  const std::string report = "SKELETON.keyform-recover: cannot write: Permission denied";
  auto warned = [&](const std::string& capture) {
    return test::PaneRow(capture, 23) == report &&
           test::PaneRow(capture, 24) == std::string(kNoCrashCopyRow);
  };
  // Row 1 as typed, the cursor glyph after it or not (it blinks).
  auto row1 = [&](const std::string& text) {
    return [text](const std::string& capture) {
      std::string row = test::PaneRow(capture, 1);
      return row == text || row == text + "◘";
    };
  };
  pane.Type("T");
  std::string capture = pane.WaitFor(warned);
  EXPECT_TRUE(warned(capture)) << capture;
  pane.Type("wo hours");
  capture = pane.WaitFor(row1("Two hours"));
  EXPECT_TRUE(row1("Two hours")(capture)) << "a key was lost\n" << capture;
  EXPECT_FALSE(warned(capture)) << "the key after the warning did not end it";
  // A second later the next try fails again and says so again.
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  pane.Type("!");
  capture = pane.WaitFor([&](const std::string& c) { return warned(c) && row1("Two hours!")(c); });
  EXPECT_TRUE(warned(capture)) << "the warning did not come back\n" << capture;
  pane.Type(".");
  pane.WaitFor(row1("Two hours!."));
  pane.SendKeys("Escape");
  capture = pane.WaitForAll({"Menu of Functions", std::string(kNoCrashCopyRow)});
  EXPECT_TRUE(warned(capture)) << "leaving the editor did not warn\n" << capture;
  pane.SendKeys("8 Enter");
  pane.WaitFor("3-Exit");
  pane.SendKeys("3 Enter");
  ASSERT_TRUE(test::WaitForExit(pane));
  EXPECT_TRUE(Has(pane.Capture(), "EXIT=0"));
  EXPECT_EQ("Two hours!.", ReadFile(catalogue / "SKELETON.DAT").substr(2000, 11));
}

// An R that gets SKELETON.DAT written but is refused SKELETON.MNU (read-only to its user) says so
// on the offer; D then leaves the skeleton restored and the names as they were, as it says.
TEST(RecoveryEndToEnd, AFailedRThenDLeavesWhatTheOfferSays) {
  KEYFORM_NEED(test::TmuxAvailable(), "tmux is not installed");
  KEYFORM_NEED(::geteuid() == 0, "a file its user may not write needs root to set up");
  TempDirectory directory;
  WriteCatalogue(directory.path());
  RecoveryContents work;
  work.number = 4;
  work.records = std::string(2000, 'k');
  work.names[1] = "Kept name";
  StampRecovery(work, FileDirectory{directory.path(), -1, {}});
  work.uid = 65534;
  WriteFile(directory / kRecoveryFile, FormatRecoveryFile(work));
  for (const char* name : {"", "SKELETON.DAT", "SKELETON.MNU", kRecoveryFile.c_str()}) {
    ASSERT_EQ(0, ::chown((directory / name).c_str(), 65534, 65534));
  }
  ASSERT_EQ(0, ::chmod((directory / "SKELETON.MNU").c_str(), 0444));
  TmuxSession pane(KeyformSessionCommand(
      directory.path(), {"tmux-256color", "", "setpriv --reuid=65534 --regid=65534 --clear-groups"}, {"-q"}));
  ASSERT_TRUE(pane.started());
  pane.WaitForAll({"Unsaved Work Found", "Type R to restore"});
  pane.SendKeys("R");
  std::string capture = pane.WaitFor("SKELETON.MNU: cannot write: Permission denied");
  EXPECT_TRUE(Has(capture, "SKELETON.MNU: cannot write: Permission denied")) << capture;
  pane.SendKeys("x");
  capture = pane.WaitFor("R stopped:");
  EXPECT_TRUE(Has(capture, "R stopped: SKELETON.DAT has the skeleton back, SKELETON.MNU not the names."))
      << capture;
  EXPECT_TRUE(Has(capture, "D.  Discard the names; SKELETON.DAT keeps the restored skeleton")) << capture;
  pane.SendKeys("D");
  pane.WaitFor("3-Exit");
  EXPECT_EQ(std::string(2000, 'k'), ReadFile(directory / "SKELETON.DAT").substr(3 * 2000, 2000));
  EXPECT_EQ(FormatNamesFile(DefaultNames()), ReadFile(directory / "SKELETON.MNU"));
  EXPECT_FALSE(std::filesystem::exists(directory / kRecoveryFile));
}

// keyform started on a terminal in `directory` with `before` run first in its shell: what it
// wrote on standard error, then "EXIT=" and its status.
std::string StartOnTerminal(const std::filesystem::path& directory, const std::string& before = "true") {
  TempDirectory outputs;
  std::filesystem::path err = outputs / "err";
  TmuxSession pane("cd " + test::ShellQuote(directory.string()) + " && " + before + " && " +
                   test::KeyformCommand({}, {"-q"}) + " 2>" + test::ShellQuote(err.string()) +
                   "; echo EXIT=$?; sleep 60");
  if (!pane.started()) return "not started";
  std::string capture = pane.WaitFor("EXIT=");
  size_t at = capture.find("EXIT=");
  return ReadFile(err) + (at == std::string::npos ? "no exit" : capture.substr(at, 6));
}

// A crafted file whose names would break SKELETON.MNU, and one copied from another catalogue,
// are refused at the start, naming what is wrong (and where the other catalogue is); keyform
// then writes nothing.
TEST(RecoveryEndToEnd, ACraftedOrForeignRecoveryFileIsRefusedAtTheStart) {
  KEYFORM_NEED(test::TmuxAvailable(), "tmux is not installed");
  const std::string damaged =
      "keyform: SKELETON.keyform-recover: cannot read: Damaged (a name holds a line end or an "
      "end-of-file byte); it is left as it is: move it away to start keyform here\n";
  TempDirectory other;
  struct Case {
    const char* what;
    std::string name;    // name 1 kept in the file
    bool fromElsewhere;  // kept for `other`'s catalogue
    std::string err;
  } cases[] = {
      {"a CR in a name", "Two\rlines", false, damaged},
      {"an LF in a name", "Two\nlines", false, damaged},
      {"an end-of-file byte in a name", "Short\x1a", false, damaged},
      {"a file of another catalogue", "Fine", true,
       "keyform: SKELETON.keyform-recover: cannot read: It keeps work for the catalogue in " +
           other.path().string() + ", not this one; it is left as it is: move it away to start keyform here\n"},
  };
  for (const Case& c : cases) {
    TempDirectory directory;
    WriteCatalogue(directory.path());
    RecoveryContents work;
    work.names[0] = c.name;
    StampRecovery(work, FileDirectory{c.fromElsewhere ? other.path() : directory.path(), -1, {}});
    const std::string file = FormatRecoveryFile(work);
    WriteFile(directory / kRecoveryFile, file);
    EXPECT_EQ(c.err + "EXIT=1", StartOnTerminal(directory.path())) << c.what;
    EXPECT_EQ(file, ReadFile(directory / kRecoveryFile)) << c.what;
    EXPECT_EQ(FormatNamesFile(DefaultNames()), ReadFile(directory / "SKELETON.MNU")) << c.what;
  }
}

// A dangling link at a skeleton file's name on first use is said to be one; nothing is made
// where it leads, nor the other file beside it.
TEST(RecoveryEndToEnd, ADanglingLinkAtFirstUseIsReportedAndNothingIsCreated) {
  KEYFORM_NEED(test::TmuxAvailable(), "tmux is not installed");
  for (const char* name : {"SKELETON.DAT", "SKELETON.MNU"}) {
    TempDirectory directory;
    TempDirectory elsewhere;
    std::filesystem::path target = elsewhere / "x.dat";
    std::filesystem::create_symlink(target, directory / name);
    EXPECT_EQ("keyform: " + std::string(name) + ": cannot read: a dangling link: " + target.string() +
                  " does not exist\nEXIT=1",
              StartOnTerminal(directory.path()))
        << name;
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path())) << name;
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(directory.path()), {})) << name;
  }
}

// In a catalogue a group shares (the directory setgid, the files 0664), a member with umask 077
// is killed while typing: the recovery file has the catalogue's group and mode, so the next
// member can start keyform, is told whose work it is, and restores it.
TEST(RecoveryEndToEnd, TheRecoveryFileIsOpenToTheCataloguesGroup) {
  KEYFORM_NEED(test::TmuxAvailable(), "tmux is not installed");
  KEYFORM_NEED(::geteuid() == 0, "two users of a group need root to set up");
  constexpr unsigned kGroup = 47320, kAlice = 47321, kBob = 47322;
  TempDirectory top;
  std::filesystem::path shared = top / "shared";
  std::filesystem::create_directories(shared);
  WriteCatalogue(shared);
  ASSERT_EQ(0, ::chmod(top.path().c_str(), 0755));
  ASSERT_EQ(0, ::chown(shared.c_str(), 0, kGroup));
  ASSERT_EQ(0, ::chmod(shared.c_str(), 02775));
  for (const char* name : {"SKELETON.DAT", "SKELETON.MNU"}) {
    ASSERT_EQ(0, ::chown((shared / name).c_str(), kAlice, kGroup));
    ASSERT_EQ(0, ::chmod((shared / name).c_str(), 0664));
  }
  auto member = [&](unsigned user) {
    return "umask 077 && setpriv --reuid=" + std::to_string(user) + " --regid=" + std::to_string(user) +
           " --groups=" + std::to_string(kGroup);
  };
  {
    TmuxSession pane("cd " + test::ShellQuote(shared.string()) + " && " + member(kAlice) + " " +
                     test::KeyformCommand({}, {"-q"}) + "; echo EXIT=$?; sleep 60");
    ASSERT_TRUE(pane.started());
    ASSERT_TRUE(TypeIntoTheEditorUntilKept(pane, shared, "Alice's")) << pane.Capture();
    Kill(pane);
  }
  struct stat status {};
  ASSERT_EQ(0, ::stat((shared / kRecoveryFile).c_str(), &status));
  EXPECT_EQ(0664u, status.st_mode & 07777);
  EXPECT_EQ(kGroup, status.st_gid);
  EXPECT_EQ(kAlice, status.st_uid);

  TmuxSession bob("cd " + test::ShellQuote(shared.string()) + " && " + member(kBob) + " " +
                  test::KeyformCommand({}, {"-q"}) + "; echo EXIT=$?; sleep 60");
  ASSERT_TRUE(bob.started());
  std::string offer = bob.WaitForAll({"Unsaved Work Found", "Type R to restore"});
  EXPECT_TRUE(Has(offer, " by " + std::to_string(kAlice) + " (keyform process ")) << offer;
  bob.SendKeys("R");
  bob.WaitFor("3-Exit");
  EXPECT_EQ("Alice's", ReadFile(shared / "SKELETON.DAT").substr(2000, 7));
  EXPECT_FALSE(std::filesystem::exists(shared / kRecoveryFile));
}

TEST(RecoveryEndToEnd, TheCommandLineWarnsAndImportWaitsForTheOffer) {
  TempDirectory directory;
  const std::string data = std::string(40000, ' ');
  WriteFile(directory / "SKELETON.DAT", data);
  WriteFile(directory / "SKELETON.MNU", FormatNamesFile(DefaultNames()));
  WriteFile(directory / "design.txt", "Imported\n");
  RecoveryContents work;
  work.number = 4;
  work.records = std::string(2000, 'k');
  work.time = 1798200000;
  StampRecovery(work, FileDirectory{directory.path(), -1, {}});
  WriteFile(directory / kRecoveryFile, FormatRecoveryFile(work));
  const std::string warning = "keyform: SKELETON.keyform-recover: unsaved changes to skeleton 4 from " +
                              RecoveryTimeText(work.time) +
                              " are waiting; start keyform in the current directory to restore "
                              "or discard them\n";
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string err;
  } cases[] = {
      {{"list"}, 0, warning},
      {{"show", "4"}, 0, warning},
      {{"export", "4", "utf8", "-o", "out.txt"}, 0, warning},
      {{"import", "4", "design.txt"}, 1,
       warning + "keyform: SKELETON.keyform-recover: cannot import: its unsaved changes would be "
                 "written over\n"},
  };
  for (const Case& c : cases) {
    test::CommandResult result = test::RunKeyform(c.arguments, directory.path());
    EXPECT_EQ(c.status, result.status) << c.arguments[0];
    EXPECT_EQ(c.err, result.err) << c.arguments[0];
  }
  EXPECT_EQ(data, ReadFile(directory / "SKELETON.DAT"));
  EXPECT_TRUE(std::filesystem::exists(directory / kRecoveryFile));

  WriteFile(directory / kRecoveryFile, "not ours\n");
  test::CommandResult list = test::RunKeyform({"list"}, directory.path());
  EXPECT_EQ(0, list.status);
  EXPECT_EQ("keyform: SKELETON.keyform-recover: cannot read: Not a recovery file of keyform; it is "
            "left as it is\n",
            list.err);
  EXPECT_EQ(1, test::RunKeyform({"import", "4", "design.txt"}, directory.path()).status);
  EXPECT_EQ("not ours\n", ReadFile(directory / kRecoveryFile));
}

}  // namespace
}  // namespace keyform
