// The real binary killed with SIGKILL while work is unsaved: the recovery file it kept is
// offered at the next start, R restores it and D discards it; a clean end leaves none; the
// command line warns of it and an import refuses to write over it.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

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

const std::string kRecoveryFile = "SKELETON.keyform-recover";

// Waits (polling with the pane's patience) until the recovery file in `directory` holds
// work for which `holds` is true.
bool WaitForRecovery(const TmuxSession& pane, const std::filesystem::path& directory,
                     const std::function<bool(const RecoveryContents&)>& holds) {
  auto kept = [&] {
    FoundRecovery found = ReadRecoveryFile(FileDirectory{directory, -1, {}});
    return found.present && !found.error && holds(found.contents);
  };
  pane.WaitFor([&](const std::string&) { return kept(); });
  return kept();
}

void Kill(const TmuxSession& pane) {
  long pid = KeyformPid(pane);
  ASSERT_GT(pid, 0);
  ::kill(static_cast<pid_t>(pid), SIGKILL);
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
