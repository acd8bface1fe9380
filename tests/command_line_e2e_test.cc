// keyform's command line through the real binary, as a script runs it: standard input from
// /dev/null, TERM unset; on a terminal of its own where that matters; and the screens' options
// in tmux.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "console/cp437.h"
#include "convert/sauce.h"
#include "shell/command_line.h"
#include "store/directory_lock.h"
#include "store/recovery.h"
#include "store/skeleton_files.h"
#include "test/keyform_command.h"
#include "test/keyform_pane.h"
#include "test/need_tool.h"
#include "test/whole_run.h"
#include "writer/basic_program.h"

namespace keyform {
namespace {

using test::CommandResult;
using test::Has;
using test::Inode;
using test::ReadFile;
using test::RunKeyform;
using test::RunKeyformOnTerminal;
using test::TempDirectory;
using test::TmuxSession;
using test::WaitForExit;
using test::WriteFile;

// Skeleton 3 holds every byte and the colours 14 on 1 with border 2; the other records and the
// filler after both files show anything that touches them.
struct Catalogue {
  std::array<std::string, kSkeletons> names = DefaultNames();
  std::string namesFiller = "names filler";
  std::string data;
  // The length is given because the text begins with a zero byte, at which a plain C string would
  // already end. The seven bytes are the zero, byte 26 and " tail"; they follow the last record,
  // so a command that rewrites or shortens the data file shows itself in a comparison of the whole
  // file.
  std::string dataFiller = std::string("\0\x1a tail", 7);

  Catalogue() {
    // The second name has a control character, box-drawing bytes and two trailing blanks.
    // ListShowsTheNamesAsTheCatalogueDoes expects it back as "☺ two╔═" with both blanks, so
    // neither the conversion from CP437 nor the layout of the list may trim it.
    names[1] = std::string("\x01 two\xc9\xcd", 7) + "  ";
    // Longer than the list shows: of these 35 letters the list test expects 30.
    names[4] = std::string(35, 'L');
    data = test::NumberedRecords("abcdefghijklmnopqrstuvwxyz");
    // A skeleton takes 25 records of 80 bytes: 24 rows and a colour record. Skeleton 3 therefore
    // starts at record (3 - 1) * 25 = 50. Its 1920 cells count upwards modulo 256, which makes
    // seven full rounds and 128 cells more, so bytes 0 to 127 occur eight times and bytes 128 to
    // 255 seven times.
    for (int r = 0; r < kSkeletonRows; ++r) {
      for (int c = 0; c < kRecordLength; ++c) {
        data[(50 + r) * 80 + c] = static_cast<char>((r * 80 + c) % 256);
      }
    }
    // Record 74 is the colour record of skeleton 3. Its first six characters are three fields of
    // two: "14" foreground, " 1" background, " 2" border. With 63 blanks and the 11 characters of
    // the tail it is exactly 80 bytes long; another length would shift the records behind it. The
    // tail shows whether an import keeps the part of the record that holds no colours.
    data.replace(74 * 80, 80, "14 1 2" + std::string(63, ' ') + "colour tail");
  }
  std::string Skeleton(int number) const { return data.substr((number - 1) * 2000, 2000); }
  // Both files get their filler behind the last name or record, so a test that expects an
  // untouched file has to compare with the formatted contents plus the filler. Missing directories
  // on the way are made, which lets a test name a nested one directly.
  void WriteTo(const std::filesystem::path& directory) const {
    std::filesystem::create_directories(directory);
    WriteFile(directory / "SKELETON.MNU", FormatNamesFile(names) + namesFiller);
    WriteFile(directory / "SKELETON.DAT", data + dataFiller);
  }
  void WriteTo(const TempDirectory& directory) const { WriteTo(directory.path()); }
  // The 24 rows without the colour record: Rows(3) takes records 50 to 73 and leaves out 74. The
  // number counts from 1, as on the command line.
  std::array<std::string, kSkeletonRows> Rows(int number) const {
    std::array<std::string, kSkeletonRows> rows;
    for (int r = 0; r < kSkeletonRows; ++r) rows[r] = data.substr(((number - 1) * 25 + r) * 80, 80);
    return rows;
  }
};

// What ends every usage error.
std::string Usage() { return "Try 'keyform --help' for more information.\n"; }

TEST(CommandLineEndToEnd, HelpAndVersionGoToStandardOutput) {
  TempDirectory directory;
  CommandResult help = RunKeyform({"--help"}, directory.path());
  EXPECT_EQ(0, help.status);
  EXPECT_EQ(HelpText(), help.out);
  // HelpText() is the text under test as well as the expected value above, so the comparison with
  // it cannot notice a change of wording. The first and last lines are therefore also held against
  // literals here.
  EXPECT_TRUE(help.out.starts_with(
      "Usage: keyform [-q] [-C DIR] [list | show N | export N FORMAT | import N FILE]\n\n"))
      << help.out;
  EXPECT_TRUE(help.out.ends_with("\nReport bugs to: <" KEYFORM_BUG_ADDRESS ">\n")) << help.out;
  EXPECT_EQ("", help.err);
  // Abbreviated as getopt_long takes them; the first of the two is answered.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--he"}, {"--help", "--version"}, {"-h", "list", "--bogus"}}) {
    // The last of these argument lists has an option that does not exist, after -h and a command.
    // It still gives the help and status 0, so help is answered when its option is met and not
    // after the whole line has been checked.
    CommandResult again = RunKeyform(arguments, directory.path());
    EXPECT_EQ(0, again.status) << testing::PrintToString(arguments);
    EXPECT_EQ(help.out, again.out) << testing::PrintToString(arguments);
  }
  for (const char* option : {"-V", "--version", "--vers"}) {
    CommandResult version = RunKeyform({option}, directory.path());
    EXPECT_EQ(0, version.status);
    EXPECT_EQ("keyform " KEYFORM_VERSION "\n"
              "Copyright (C) 2026 the keyform authors.\n"
              "License MIT: <https://opensource.org/license/mit>.\n"
              "This is free software: you are free to change and redistribute it.\n"
              "There is NO WARRANTY, to the extent permitted by law.\n",
              version.out);
    EXPECT_EQ("", version.err);
  }
  // A literal and not the macro: a new version number has to be changed here too, or the test
  // fails.
  EXPECT_EQ("1.1.0", std::string(KEYFORM_VERSION));
  EXPECT_TRUE(std::filesystem::is_empty(directory.path())) << "no skeleton files were made";
}

TEST(CommandLineEndToEnd, UsageErrorsExitWith2AndTheUsageLine) {
  TempDirectory directory;
  Catalogue catalogue;
  // A complete catalogue lies in the directory, so the refusals below come from the words on the
  // command line and not from missing files. It also gives the last check something that a wrongly
  // started import or export could have changed.
  catalogue.WriteTo(directory);
  // Without an extension or a known header, this file is the one whose format cannot be told. The
  // cases with a bad --name use it without --format and expect the complaint about the name, so
  // the name has to be checked before the format is worked out.
  WriteFile(directory / "plain", "x");
  WriteFile(directory / "out.bas", "10 PRINT\r\n");
  // The extension is in capitals and the message still names the format "tnd": extensions are
  // matched in any case, while the file's own name is repeated as it was typed.
  WriteFile(directory / "art.TND", "x");
  SauceRecord ascii;  // character, ASCII: the name still wins
  ascii.dataType = 1;
  WriteFile(directory / "scene.adf", "text\x1a" + FormatSauce(ascii));
  WriteFile(directory / "art.xb", "XBIN\x1a\x01\x00\x01\x00\x10\x00x\x07");
  // The message is what stands between "keyform: " and the usage line. The number cases sit just
  // outside each range, such as 0 and 21 for skeletons, 1 and 64401 for the export's --start, 0
  // and 4097 for --width. A changed limit therefore needs its message and its two neighbours
  // changed together.
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"show", "0"}, "the skeleton number is 1 to 20, not '0'"},
      {{"show", "21"}, "the skeleton number is 1 to 20, not '21'"},
      {{"export", "1.5", "bas"}, "the skeleton number is 1 to 20, not '1.5'"},
      {{"show", "1", "--color=sometimes"}, "--color is auto, always or never, not 'sometimes'"},
      {{"export", "1", "gif"}, "the format is bas, utf8, bin, ans, xb or png, not 'gif'"},
      {{"export", "1", "bas", "--start", "1"}, "--start is a whole number from 2 to 64400, not '1'"},
      {{"export", "1", "bas", "--start", "64401"},
       "--start is a whole number from 2 to 64400, not '64401'"},
      {{"export", "1", "bas", "--start", "100.5"},
       "--start is a whole number from 2 to 64400, not '100.5'"},
      {{"export", "1", "ans", "--start", "100"}, "--start applies to bas only"},
      {{"import", "1", "plain", "--format", "gif"}, "--format is ans, bin, xb, utf8 or bas, not 'gif'"},
      {{"import", "1", "plain", "--format", "png"},
       "--format png: keyform writes png (a PNG picture) but does not read it; --format is ans, "
       "bin, xb, utf8 or bas"},
      {{"import", "1", "plain", "--format", "ans", "--start", "10"}, "--start applies to bas only"},
      {{"import", "1", "plain.bas", "--start", "65530"},
       "--start is a line number from 0 to 65529, not '65530'"},
      {{"import", "1", "plain", "--format", "adf"},
       "--format adf: keyform does not read Artworx ADF (adf); --format is ans, bin, xb, utf8 or bas"},
      {{"import", "1", "art.xb", "--start", "10"}, "--start applies to bas only"},
      {{"import", "1", "art.TND"},
       "art.TND: keyform does not read TundraDraw (tnd); import reads ans, bin, xb, utf8 or bas"},
      {{"import", "1", "scene.adf"},
       "scene.adf: keyform does not read Artworx ADF (adf); import reads ans, bin, xb, utf8 or bas"},
      {{"import", "1", "-"}, "import from standard input (-) needs --format: ans, bin, xb, utf8 or bas"},
      {{"import", "1", "plain", "--format", "utf8", "--encoding", "cp437"},
       "--encoding applies to ans only"},
      {{"import", "1", "plain", "--encoding", "latin1"}, "--encoding is cp437 or utf8, not 'latin1'"},
      {{"import", "1", "art.xb", "--width", "160"}, "--width applies to ans and bin only"},
      {{"import", "1", "plain", "--format", "bin", "--width", "0"},
       "--width is a whole number from 1 to 4096, not '0'"},
      {{"import", "1", "plain", "--format", "bin", "--width", "4097"},
       "--width is a whole number from 1 to 4096, not '4097'"},
      {{"export", "1", "bas", "--width", "80"}, "--width belongs to import, not to export"},
      {{"import", "1", "plain"}, "cannot tell the format of plain; name it with --format"},
      {{"import", "1", "plain", "--name", std::string(21, 'n')},
       "--name holds 1 to 20 characters, not 21"},
      {{"import", "1", "plain", "--name", ""}, "--name holds 1 to 20 characters, not 0"},
      {{"import", "1", "plain", "--name", "caf\xc3\xa9"},
       "--name cannot hold '\xc3\xa9': a name holds letters, digits, blanks and "
       ".-!@#$%&*()+=:;{}[]<>,/?'"},
      // Not UTF-8: an overlong "AB", a surrogate, a character cut short.
      {{"import", "1", "plain", "--name", "\xc1\x81\xc1\x82"}, "--name is not UTF-8 text"},
      {{"import", "1", "plain", "--name", "a\xed\xa0\x80"}, "--name is not UTF-8 text"},
      {{"import", "1", "plain", "--name", "ab\xe2\x94"}, "--name is not UTF-8 text"},
      {{"list", "extra"}, "too many words after list: 'extra'"},
      {{"--s", "export", "1", "png"}, "option --s is ambiguous: --start or --scale"},
      {{"export", "1", "GIF"}, "the format is bas, utf8, bin, ans, xb or png, not 'GIF'"},
      {{"show", "1", "--color=Sometimes"}, "--color is auto, always or never, not 'Sometimes'"},
      {{"export", "1", "bin", "-o", "SKELETON.DAT"}, "-o SKELETON.DAT is SKELETON.DAT, which holds the skeletons"},
      {{"export", "1", "utf8", "-o", "./SKELETON.MNU"},
       "-o ./SKELETON.MNU is SKELETON.MNU, which holds the skeletons' names"},
  };
  // Standard error is compared whole, so a second complaint, a missing usage line or a different
  // status fails the case. Standard output has to stay empty, since a script may have redirected
  // it into a file that it goes on to use.
  for (const Case& c : cases) {
    CommandResult result = RunKeyform(c.arguments, directory.path());
    std::string shown = testing::PrintToString(c.arguments);
    EXPECT_EQ(2, result.status) << shown;
    EXPECT_EQ("keyform: " + c.message + "\n" + Usage(), result.err) << shown;
    EXPECT_EQ("", result.out) << shown;
  }
  EXPECT_EQ(catalogue.data + catalogue.dataFiller, ReadFile(directory / "SKELETON.DAT"));
}

// Catalogues in a directory and in one inside it, a recovery file in a third, and names of every
// kind that lead to them: the commands, run in the inner one, change none of them unless asked
// to, while a keyform has the outer one open on its screens.
TEST(CommandLineEndToEnd, NoCommandReplacesAKeptFileByAnyName) {
  KEYFORM_NEED(test::TmuxAvailable(), "tmux is not installed");
  TempDirectory top;
  Catalogue outer, inner;
  // The inner catalogue gets names and records different from the outer one's, so that a command
  // which reached the wrong directory would show in the bytes. The first name is a short one
  // because the message about the half-done import quotes it.
  inner.names = DefaultNames();
  inner.names[0] = "SUB ONE";
  // More than 4,096 bytes of names: a file-size limit lets the rows through but not the names.
  for (int n = 1; n < kSkeletons; ++n) inner.names[n] = std::string(250, static_cast<char>('a' + n));
  inner.data = test::NumberedRecords("0123456789");
  outer.WriteTo(top);
  inner.WriteTo(top / "sub");
  // The work of a whole skeleton, 2000 bytes or 25 records. The same formatted bytes are written
  // twice below, once under the recovery file's own name and once as a plain copy. The copy shares
  // neither name nor inode with it, so only its contents can give it away.
  RecoveryContents work;
  work.number = 3;
  work.records = std::string(2000, 'w');
  work.pid = 1;
  work.time = 1700000000;
  std::filesystem::create_directories(top / "rec");
  std::filesystem::create_directories(top / "other");
  WriteFile(top / "rec" / "SKELETON.keyform-recover", FormatRecoveryFile(work));
  WriteFile(top / "other" / "copied-work", FormatRecoveryFile(work));
  WriteFile(top / "sub" / "art.txt", "imported\n");
  std::string bas = FormatBasicProgram(outer.Rows(3), "14 1 2", 10000);
  WriteFile(top / "other" / "old.bas", bas);
  // The second name makes a replacement visible: renaming a new file over old.bas would leave
  // old-too.bas with the former bytes. The export at the end of the test has to change both.
  std::filesystem::create_hard_link(top / "other" / "old.bas", top / "other" / "old-too.bas");
  // A relative link is resolved from the directory it lies in, here sub, so this one leads to the
  // outer catalogue's data. The dangling link below leads to a directory that does not exist. Its
  // target can only be recognised by name, as there is no file to compare.
  std::filesystem::create_symlink("../SKELETON.DAT", top / "sub" / "data-link");
  std::filesystem::create_symlink(top / "SKELETON.MNU", top / "sub" / "absolute-link");
  std::filesystem::create_symlink("../gone/SKELETON.DAT", top / "sub" / "dangling");
  std::filesystem::create_hard_link(top / "SKELETON.DAT", top / "other" / "hard.dat");
  std::filesystem::create_hard_link(top / "SKELETON.MNU", top / "other" / "hard.mnu");
  std::filesystem::create_hard_link(top / "rec" / "SKELETON.keyform-recover",
                                    top / "other" / "work");
  // Everybody may read and write these files, so in the cases run as an ordinary user only the
  // chmod of the case itself can cause a refusal. Links are passed over because setting
  // permissions follows them, which would fail on the dangling one.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(top.path())) {
    if (entry.is_symlink()) continue;
    std::filesystem::permissions(entry.path(), entry.is_directory() ? std::filesystem::perms::all
                                                                     : std::filesystem::perms(0666));
  }
  // The iterator above gives what lies inside the directory but not the directory itself, so it is
  // opened separately.
  std::filesystem::permissions(top.path(), std::filesystem::perms::all);
  // The expected bytes of each kept file, by its path below the top directory. They are put
  // together from the structures and not read back from disk, so they do not depend on what the
  // commands have done by then.
  const std::map<std::string, std::string> kept = {
      {"SKELETON.MNU", FormatNamesFile(outer.names) + outer.namesFiller},
      {"SKELETON.DAT", outer.data + outer.dataFiller},
      {"sub/SKELETON.MNU", FormatNamesFile(inner.names) + inner.namesFiller},
      {"sub/SKELETON.DAT", inner.data + inner.dataFiller},
      {"rec/SKELETON.keyform-recover", FormatRecoveryFile(work)},
      {"other/copied-work", FormatRecoveryFile(work)},
  };
  // What the half-done import leaves: skeleton 1 of the inner catalogue is the text's rows.
  std::string imported = inner.data;
  // Eight letters and 1,912 blanks fill the 24 rows of skeleton 1. Its colour record, the next 80
  // bytes, stays as it was because a text file brings no colours.
  imported.replace(0, 24 * 80, "imported" + std::string(24 * 80 - 8, ' '));

  TmuxSession pane(test::KeyformSessionCommand(top.path(), {}, {"-q"}));
  ASSERT_TRUE(pane.started());
  // The cases may only begin once the catalogue is on the screen. By then this keyform has started
  // up in the outer directory, and it stays open there during all the commands below.
  ASSERT_TRUE(Has(pane.WaitForAll({"Menu of SKELETONS", "3-Exit"}), "3-Exit")) << pane.Capture();

  const std::string refused = "export 1 utf8 -o ";
  struct Case {
    std::string what;
    std::string words;  // after "keyform -C sub", for the shell
    std::string shell;  // before it: limits; after it: redirections
    // Set where the refusal comes from permission bits, which do not stop root.
    bool ordinaryUser;
    int status;
    std::string err;
    std::string innerData;  // sub/SKELETON.DAT afterwards; "" when unchanged
  } cases[] = {
      {"the other catalogue", refused + "../SKELETON.DAT", "", false, 2,
       "-o sub/../SKELETON.DAT is SKELETON.DAT, which holds the skeletons", ""},
      {"its names", refused + "../SKELETON.MNU", "", false, 2,
       "-o sub/../SKELETON.MNU is SKELETON.MNU, which holds the skeletons' names", ""},
      {"its own, by a way round", refused + "../sub/./SKELETON.DAT", "", false, 2,
       "-o sub/../sub/./SKELETON.DAT is SKELETON.DAT, which holds the skeletons", ""},
      {"a symbolic link", refused + "data-link", "", false, 2,
       "-o sub/data-link is SKELETON.DAT, which holds the skeletons", ""},
      {"an absolute name", refused + (top / "SKELETON.DAT").string(), "", false, 2,
       "-o " + (top / "SKELETON.DAT").string() + " is SKELETON.DAT, which holds the skeletons", ""},
      {"an absolute link", refused + "absolute-link", "", false, 2,
       "-o sub/absolute-link is SKELETON.MNU, which holds the skeletons' names", ""},
      {"a link to where none is yet", refused + "dangling", "", false, 2,
       "-o sub/dangling is SKELETON.DAT, which holds the skeletons", ""},
      {"another case", refused + "skeleton.dat", "", false, 2,
       "-o sub/skeleton.dat is SKELETON.DAT, which holds the skeletons", ""},
      {"a hard link to the data", refused + "../other/hard.dat", "", false, 2,
       "-o sub/../other/hard.dat is another name of a SKELETON.DAT, which holds the skeletons", ""},
      {"a hard link to names", refused + "../other/hard.mnu", "", false, 2,
       "-o sub/../other/hard.mnu is another name of a SKELETON.MNU, which holds the skeletons' "
       "names", ""},
      {"the recovery file", refused + "../rec/SKELETON.keyform-recover", "", false, 2,
       "-o sub/../rec/SKELETON.keyform-recover is SKELETON.keyform-recover, which holds unsaved "
       "changes", ""},
      {"its hard link", refused + "../other/work", "", false, 2,
       "-o sub/../other/work is another name of a SKELETON.keyform-recover, which holds unsaved "
       "changes", ""},
      {"a copy of it, by its header", refused + "../other/copied-work", "", false, 2,
       "-o sub/../other/copied-work is another name of a SKELETON.keyform-recover, which holds "
       "unsaved changes", ""},
      {"with standard error closed", refused + "../SKELETON.DAT", " 2>&-", false, 2, "", ""},
      {"names read-only", "import 1 art.txt --name 'New name'",
       "chmod 444 sub/SKELETON.MNU;", true, 1,
       "sub/SKELETON.MNU: cannot write: Permission denied", ""},
      {"data read-only", "import 1 art.txt --name 'New name'",
       "chmod 666 sub/SKELETON.MNU; chmod 444 sub/SKELETON.DAT;", true, 1,
       "sub/SKELETON.DAT: cannot write: Permission denied", ""},
      {"the names fail after the rows", "import 1 art.txt --name 'New name'",
       "chmod 666 sub/SKELETON.DAT; ulimit -f 4;", false, 1,
       "sub/SKELETON.MNU: cannot write: the file would exceed the size limit\n"
       "keyform: skeleton 1 is imported into sub/SKELETON.DAT, but sub/SKELETON.MNU still names "
       "it 'SUB ONE'",
       imported},
      // The import above has changed the inner catalogue's skeleton 1.
      {"standard input closed", "import 1 - --format utf8", " <&-", false, 1,
       "standard input: cannot read: Bad file descriptor (it is closed)", imported},
      {"standard output closed", "show 1", " >&-", false, 1,
       "standard output: cannot write: Bad file descriptor (it is closed)", imported},
  };
  for (const Case& c : cases) {
    TempDirectory outputs;
    // When the tests run as root, setpriv turns this one command into nobody's, so that the mode
    // of the file counts. Otherwise the user is an ordinary one already and no prefix is needed.
    std::string user = c.ordinaryUser && ::geteuid() == 0
                           ? "setpriv --reuid=nobody --regid=nogroup --clear-groups "
                           : "";
    // The text up to and including the last semicolon goes before the command and the rest after
    // it. "chmod 444 sub/SKELETON.MNU;" goes wholly in front, while " 2>&-" has no semicolon,
    // splits at 0 and goes wholly behind.
    size_t split = c.shell.find(';') == std::string::npos ? 0 : c.shell.rfind(';') + 1;
    // The case's own redirections come last, because a shell applies them from left to right:
    // ">out 2>err 2>&-" makes the file err and then closes the stream, which leaves an empty file
    // to read. The cases share one directory and run in order. The chmod of a case stays in force
    // until a later one lifts it, as the "chmod 666" in front of the next two does.
    std::string command = "cd " + test::ShellQuote(top.path().string()) + " && " +
                          c.shell.substr(0, split) + " " + user +
                          test::KeyformCommand({"", "", ""}, {"-C", "sub"}) + " " + c.words +
                          " >" + test::ShellQuote((outputs / "out").string()) + " 2>" +
                          test::ShellQuote((outputs / "err").string()) + c.shell.substr(split);
    int status = std::system(("sh -c " + test::ShellQuote(command)).c_str());
    EXPECT_EQ(c.status, WIFEXITED(status) ? WEXITSTATUS(status) : -1) << c.what;
    // Status 2, a wrong use, is followed by the usage line; status 1, a file problem, is not. An
    // empty expectation means that nothing at all was written, not even the "keyform: " in front.
    EXPECT_EQ(c.err.empty() ? "" : "keyform: " + c.err + "\n" +
                                       (c.status == 2 ? Usage() : std::string()),
              ReadFile(outputs / "err"))
        << c.what;
    // Each kept file is compared after each case, including those that the case does not name, so
    // damage is reported with the command that did it. The inner data file is the one exception:
    // from the half-done import onwards it holds the imported rows.
    for (const auto& [name, bytes] : kept) {
      std::string expected = name == "sub/SKELETON.DAT" && !c.innerData.empty()
                                 ? c.innerData + inner.dataFiller
                                 : bytes;
      EXPECT_EQ(expected, ReadFile(top / name)) << c.what << ": " << name;
    }
    EXPECT_FALSE(std::filesystem::exists(top / "gone")) << c.what;
    // A refused name in another case must not appear as a new file beside the real one. On a file
    // system that tells the cases apart, this check catches an export that went ahead.
    EXPECT_FALSE(std::filesystem::exists(top / "sub" / "skeleton.dat")) << c.what;
  }
  // What is no kept file is written: a BASIC file with two names is no catalogue's.
  CommandResult written = RunKeyform(
      {"-C", "sub", "export", "3", "bas", "-o", "../other/old.bas"}, top.path());
  EXPECT_EQ(0, written.status) << written.err;
  // Both names still hold the same bytes and these differ from the former program, so a file with
  // more than one link was written in place. ExportWritesTheFileWholeAndChangesNoSkeletonFile
  // shows the other way: a file with a single name gets a new inode.
  EXPECT_EQ(ReadFile(top / "other" / "old.bas"), ReadFile(top / "other" / "old-too.bas"));
  EXPECT_NE(bas, ReadFile(top / "other" / "old.bas"));

  // The keyform on the screens still loads and saves its skeletons, and ends well.
  ASSERT_TRUE(Has(test::SelectSkeleton(pane, 3), "Type your selection")) << pane.Capture();
  // Choice 8 leads from the function menu back to the catalogue, where 3 leaves the program.
  // Waiting for the catalogue in between keeps the second key from reaching the wrong menu.
  pane.SendKeys("8 Enter");
  pane.WaitForAll({"Menu of SKELETONS", "3-Exit"});
  pane.SendKeys("3 Enter");
  ASSERT_TRUE(WaitForExit(pane)) << pane.Capture();
  EXPECT_TRUE(Has(pane.Capture(), "EXIT=0")) << pane.Capture();
  EXPECT_EQ(kept.at("SKELETON.DAT"), ReadFile(top / "SKELETON.DAT"));
  EXPECT_EQ(kept.at("SKELETON.MNU"), ReadFile(top / "SKELETON.MNU"));
}

// A directory that is missing, is none or may not be searched is a file problem; one that
// merely may not be listed still gives its files.
TEST(CommandLineEndToEnd, ADirectoryThatCannotBeUsedIsOneLineAndStatus1) {
  TempDirectory directory;
  WriteFile(directory / "plain", "x");
  for (const char* name : {"closed", "unlisted"}) {
    Catalogue().WriteTo(directory / name);
  }
  // The contents have to be written before the modes are set below, since afterwards an ordinary
  // user could no longer get into "closed".
  Catalogue().WriteTo(directory / "closed" / "inner");
  std::filesystem::create_directory(directory / "read-only");
  std::filesystem::permissions(directory / "read-only", std::filesystem::perms(0555));
  using std::filesystem::perms;
  // For a directory, read permission lets its names be listed and execute permission lets its
  // files be reached. "closed" has the first without the second and fails. "unlisted" has the
  // second without the first and works, since the skeleton files are opened by names already
  // known. Owner and others both get the bit, so the result is the same whether or not the
  // commands run as the directory's owner.
  std::filesystem::permissions(directory / "closed", perms::owner_read | perms::others_read);
  std::filesystem::permissions(directory / "unlisted", perms::owner_exec | perms::others_exec);
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string message;
  } cases[] = {
      {{"-C", "missing", "list"}, 1, "keyform: missing: cannot open the directory: No such file or directory\n"},
      {{"--directory=plain", "list"}, 1, "keyform: plain: cannot open the directory: Not a directory\n"},
      {{"-C", "missing"}, 1, "keyform: missing: cannot open the directory: No such file or directory\n"},  // the screens
      {{"-C", "closed", "list"}, 1, "keyform: closed: cannot search: Permission denied\n"},
      {{"-C", "closed/inner", "list"}, 1, "keyform: closed: cannot search: Permission denied\n"},
      {{"-C", "closed/inner"}, 1, "keyform: closed: cannot search: Permission denied\n"},
      // Before the banners: the skeleton files could not be made.
      {{"-q", "-C", "read-only"}, 1,
       "keyform: read-only: cannot write: Permission denied; start keyform in a directory you "
       "may write, or name one with -C DIR\n"},
      {{"-C", "closed", "import", "1", "../plain"}, 1,
       "keyform: closed: cannot search: Permission denied\n"},
      {{"-C", "unlisted", "show", "1", "--color=never"}, 0, ""},
      {{"-C", "", "list"}, 2, "keyform: -C names no directory\n" + Usage()},
  };
  // The commands may run as another user than the one who made this directory, so that user needs
  // a way through it. Without it the cases would fail at the top and not at the directory they
  // name.
  std::filesystem::permissions(directory.path(), std::filesystem::perms::all);
  for (const Case& c : cases) {
    CommandResult result = RunKeyform(c.arguments, directory.path(), test::RunAs::kOrdinaryUser);
    EXPECT_EQ(c.status, result.status) << testing::PrintToString(c.arguments);
    EXPECT_EQ(c.message, result.err) << testing::PrintToString(c.arguments);
    // Output exists exactly when the command succeeded: the one case with status 0 has to print
    // its rows, and a failed one may not leave anything for a script to read.
    EXPECT_EQ(c.status == 0, !result.out.empty()) << testing::PrintToString(c.arguments);
  }
  for (const char* name : {"closed", "unlisted"}) {
    // Without the owner's rights an ordinary user could neither list nor empty these two
    // directories again.
    std::filesystem::permissions(directory / name, perms::owner_all);
  }
}

TEST(CommandLineEndToEnd, FileProblemsExitWith1AndNameTheFileAndTheCause) {
  // Skeleton 1's colour record reads as colours no PC shows.
  std::string badColours = std::string(24 * 80, ' ') + "99 9" + std::string(40000 - 24 * 80 - 4, ' ');
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    // Besides "-", the data may begin with "->": then SKELETON.DAT is made as a symbolic link to
    // the path that follows.
    std::string names, data;  // "-" for no file
    std::string message;
  } cases[] = {
      {"no catalogue", {"list"}, "-", "-",
       "no SKELETON.MNU in the current directory; starting keyform in it creates the skeleton "
       "files"},
      {"no data", {"show", "1"}, FormatNamesFile(DefaultNames()), "-",
       "no SKELETON.DAT in the current directory; starting keyform in it creates the skeleton "
       "files"},
      {"no data for an import", {"import", "1", "art.txt"}, FormatNamesFile(DefaultNames()), "-",
       "no SKELETON.DAT in the current directory; starting keyform in it creates the skeleton "
       "files"},
      {"no catalogue for an import", {"import", "1", "art.txt"}, "-", std::string(40000, ' '),
       "no SKELETON.MNU in the current directory; starting keyform in it creates the skeleton "
       "files"},
      {"short data", {"export", "1", "utf8"}, FormatNamesFile(DefaultNames()),
       std::string(39999, ' '), "SKELETON.DAT: cannot read: Input past end (39999 bytes, 40000 needed)"},
      {"short names", {"list"}, "one\r\ntwo\r\n\x1a", std::string(40000, ' '),
       "SKELETON.MNU: cannot read: Input past end (fewer than 20 names)"},
      {"colours a PC cannot show", {"export", "1", "ans", "-o", "art.ans"},
       FormatNamesFile(DefaultNames()), badColours,
       "SKELETON.DAT: cannot export: Colours 99, 9 in the colour record of skeleton 1 cannot be "
       "shown (foreground 0 to 31, background 0 to 7)"},
      {"import file missing", {"import", "1", "nothing.txt"}, FormatNamesFile(DefaultNames()),
       std::string(40000, ' '), "nothing.txt: cannot read: No such file or directory"},
      {"import file a directory", {"import", "1", "."}, FormatNamesFile(DefaultNames()),
       std::string(40000, ' '), ".: cannot read: Is a directory"},
      {"import file empty", {"import", "1", "empty.txt"}, FormatNamesFile(DefaultNames()),
       std::string(40000, 'k'), "empty.txt: cannot import: the file is empty"},
      {"import file empty, by its format", {"import", "1", "empty.txt", "--format", "bin"},
       FormatNamesFile(DefaultNames()), std::string(40000, 'k'),
       "empty.txt: cannot import: the file is empty"},
      {"a dangling link", {"show", "1"}, FormatNamesFile(DefaultNames()), "->gone/SKELETON.DAT",
       "SKELETON.DAT: cannot read: a dangling link: gone/SKELETON.DAT does not exist"},
      {"export into a missing directory", {"export", "1", "bas", "-o", "no/such.bas"},
       FormatNamesFile(DefaultNames()), std::string(40000, ' '),
       "no/such.bas: cannot write: No such file or directory"},
  };
  for (const Case& c : cases) {
    TempDirectory directory;
    if (c.names != "-") WriteFile(directory / "SKELETON.MNU", c.names);
    // The link has to be looked for first. "->gone/SKELETON.DAT" is also different from "-", so
    // the other branch would write it into the file as text.
    if (c.data.starts_with("->")) {
      std::filesystem::create_symlink(c.data.substr(2), directory / "SKELETON.DAT");
    } else if (c.data != "-") {
      WriteFile(directory / "SKELETON.DAT", c.data);
    }
    // A file that could be imported is always present. Where the catalogue is incomplete, the
    // import has to fail on that and not on its own file.
    WriteFile(directory / "art.txt", "art that would import\n");
    WriteFile(directory / "empty.txt", "");
    CommandResult result = RunKeyform(c.arguments, directory.path());
    EXPECT_EQ(1, result.status) << c.what;
    EXPECT_EQ("keyform: " + c.message + "\n", result.err) << c.what;
    EXPECT_EQ("", result.out) << c.what;
    EXPECT_EQ(c.names == "-", !std::filesystem::exists(directory / "SKELETON.MNU")) << c.what;
    // exists() follows links, so a dangling one counts as absent here. If the command had made the
    // target, or put a file in the link's place, this would change.
    EXPECT_EQ(c.data == "-" || c.data.starts_with("->"),
              !std::filesystem::exists(directory / "SKELETON.DAT"))
        << c.what;
    if (c.data != "-" && !c.data.starts_with("->")) {
      EXPECT_EQ(c.data, ReadFile(directory / "SKELETON.DAT")) << c.what;
    }
  }
}

TEST(CommandLineEndToEnd, AWriteThatIsRefusedLeavesEveryFileAsItWas) {
  TempDirectory directory;
  Catalogue catalogue;
  catalogue.WriteTo(directory);
  WriteFile(directory / "art.txt", "text\n");
  WriteFile(directory / "old.bas", "old");
  // Files and directory, the "." at the end, lose their write permission, so neither writing in
  // place nor putting a new file beside the old one can work. The commands run as an ordinary
  // user, because root would not be stopped by this.
  for (const char* name : {"SKELETON.MNU", "SKELETON.DAT", "art.txt", "old.bas", "."}) {
    std::filesystem::permissions(directory / name,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                     std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                                     std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
  }
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      // No file to write in place: the directory is what refused.
      {{"export", "3", "bas", "-o", "new.bas"},
       "keyform: " + std::filesystem::canonical(directory.path()).string() +
           ": cannot write: Permission denied\n"},
      {{"export", "3", "bas", "-o", "old.bas"}, "keyform: old.bas: cannot write: Permission denied\n"},
      {{"import", "3", "art.txt"}, "keyform: SKELETON.DAT: cannot write: Permission denied\n"},
  };
  for (const Case& c : cases) {
    CommandResult result = RunKeyform(c.arguments, directory.path(), test::RunAs::kOrdinaryUser);
    EXPECT_EQ(1, result.status) << testing::PrintToString(c.arguments);
    EXPECT_EQ(c.message, result.err);
  }
  EXPECT_EQ("old", ReadFile(directory / "old.bas"));
  EXPECT_EQ(catalogue.data + catalogue.dataFiller, ReadFile(directory / "SKELETON.DAT"));
  // The four are the two skeleton files, art.txt and old.bas. A fifth would be a new.bas that
  // should not exist or a helper file left behind by a failed write.
  EXPECT_EQ(4, std::distance(std::filesystem::directory_iterator(directory.path()),
                             std::filesystem::directory_iterator()))
      << "no temporary file left";
}

TEST(CommandLineEndToEnd, AFullStandardOutputIsAFileProblem) {
  // On Linux a write to this device fails as if the disk were full, which makes the error
  // repeatable. Where the device is missing the test has nothing to work with.
  KEYFORM_NEED(std::filesystem::exists("/dev/full"), "no /dev/full");
  TempDirectory directory;
  Catalogue catalogue;
  catalogue.WriteTo(directory);
  // The error message goes into a file of its own, as standard output is the stream that fails.
  // The status has to be 1: a script that redirects the list to a full disk must learn that its
  // file is incomplete.
  std::string command = "cd " + test::ShellQuote(directory.path().string()) + " && " +
                        test::KeyformCommand({"", "", ""}, {"list"}) + " >/dev/full 2>err";
  int status = std::system(command.c_str());
  EXPECT_EQ(1, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  EXPECT_EQ("keyform: standard output: cannot write: No space left on device\n",
            ReadFile(directory / "err"));
}

TEST(CommandLineEndToEnd, ListShowsTheNamesAsTheCatalogueDoes) {
  TempDirectory directory;
  Catalogue catalogue;
  catalogue.WriteTo(directory);
  CommandResult result = RunKeyform({"list"}, directory.path());
  EXPECT_EQ(0, result.status);
  EXPECT_EQ("", result.err);
  std::string expected;
  for (int n = 1; n <= 20; ++n) {
    // Bytes 1, 201 and 205 of the second name come out as ☺, ╔ and ═. The fifth name is cut from
    // 35 letters to 30. Numbers are set to the right in two columns, so " 9" and "10" line up.
    std::string name = n == 2 ? "☺ two╔═  " : n == 5 ? std::string(30, 'L') : DefaultNames()[n - 1];
    expected += (n < 10 ? " " : "") + std::to_string(n) + "  " + name + "\n";
  }
  EXPECT_EQ(expected, result.out);
  // -C from elsewhere reads the same files.
  TempDirectory elsewhere;
  EXPECT_EQ(expected, RunKeyform({"-C", directory.path().string(), "list"}, elsewhere.path()).out);
}

TEST(CommandLineEndToEnd, ShowPrintsTheRowsPlainOrInColour) {
  TempDirectory directory;
  Catalogue catalogue;
  catalogue.WriteTo(directory);
  std::string plain;
  std::string coloured;
  for (const std::string& row : catalogue.Rows(3)) {
    plain += Utf8FromCp437(row) + "\n";
    // The PC's colour 14 is 8 for bright plus 6, its brown, which together show as yellow: in ANSI
    // that is 1 and 33. Background 1 is the PC's blue, which ANSI counts as 4, giving 44. The two
    // systems order their colours differently, so the numbers cannot be carried over as they are.
    // Each row resets the colours before its line end.
    coloured += "\x1b[1;33;44m" + Utf8FromCp437(row) + "\x1b[0m\n";
  }
  // These runs have no terminal as their output, so the cases with auto, or without --color,
  // expect plain rows. The others show what the command line lets pass: leading zeros in the
  // number, shortened option names, and words such as ALWAYS or UTF-8 in capitals.
  struct Case {
    std::vector<std::string> arguments;
    std::string out;
  } cases[] = {
      {{"show", "3"}, plain},
      {{"show", "03", "--color=never"}, plain},
      {{"show", "0000000003"}, plain},
      {{"--dir=.", "show", "3", "--col=ALWAYS"}, coloured},
      {{"export", "3", "UTF-8"}, plain},
      {{"show", "3", "--color=auto"}, plain},
      {{"show", "3", "--color=always"}, coloured},
      {{"export", "3", "utf8"}, plain},
  };
  for (const Case& c : cases) {
    CommandResult result = RunKeyform(c.arguments, directory.path());
    EXPECT_EQ(0, result.status) << testing::PrintToString(c.arguments);
    EXPECT_EQ(c.out, result.out) << testing::PrintToString(c.arguments);
  }
  // On a terminal, auto means colour; the terminal turns each LF into CR LF.
  auto onTerminal = [](std::string text) {
    std::string shown;
    for (char c : text) shown += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return shown;
  };
  EXPECT_EQ(onTerminal(coloured), RunKeyformOnTerminal({"show", "3"}, directory.path()).out);
  EXPECT_EQ(onTerminal(plain),
            RunKeyformOnTerminal({"show", "3", "--color=never"}, directory.path()).out);
  // NO_COLOR, set and not empty, turns auto's colours off; always still colours.
  struct Setting {
    const char* value;
    std::vector<std::string> arguments;
    std::string out;
  } settings[] = {
      {"1", {"show", "3"}, plain},
      {"", {"show", "3"}, coloured},
      {"1", {"show", "3", "--color=always"}, coloured},
  };
  for (const Setting& setting : settings) {
    ::setenv("NO_COLOR", setting.value, 1);
    EXPECT_EQ(onTerminal(setting.out), RunKeyformOnTerminal(setting.arguments, directory.path()).out)
        << "NO_COLOR=" << setting.value << " " << testing::PrintToString(setting.arguments);
    ::unsetenv("NO_COLOR");
  }
}

TEST(CommandLineEndToEnd, BinaryFormatsAreNotWrittenToATerminal) {
  TempDirectory directory;
  Catalogue catalogue;
  catalogue.WriteTo(directory);
  for (const char* format : {"bin", "ans", "xb", "png", "bas"}) {
    CommandResult result = RunKeyformOnTerminal({"export", "3", format}, directory.path());
    EXPECT_EQ(2, result.status) << format;
    // BASIC source is readable text apart from its CP437 bytes, so it is refused for another
    // reason than the four binary formats. Both messages end with the same advice.
    std::string why = std::string_view(format) == "bas"
                          ? " is CP437 bytes, not text a terminal shows, and"
                          : " is a binary format and";
    // On a terminal both output streams arrive in one text, so the error is found in out. The
    // terminal turns each line feed into CR LF, which is why the usage line is taken without its
    // own line feed and given the pair.
    EXPECT_EQ("keyform: " + std::string(format) + why +
                  " is not written to a terminal; use -o FILE\r\n" +
                  Usage().substr(0, Usage().size() - 1) + "\r\n",
              result.out);
  }
  EXPECT_EQ(0, RunKeyform({"export", "3", "bas"}, directory.path()).status) << "but to a pipe";
  CommandResult text = RunKeyformOnTerminal({"export", "3", "utf8"}, directory.path());
  EXPECT_EQ(0, text.status);
  CommandResult written =
      RunKeyformOnTerminal({"export", "3", "xb", "-o", "art.xb"}, directory.path());
  EXPECT_EQ(0, written.status);
  EXPECT_EQ("", written.out);
  // An XBin header of 11 bytes and 80 * 24 cells of two bytes, character and colour, make 11 +
  // 3840 = 3851. The number leaves no room for a palette, a font or compression.
  EXPECT_EQ(3851u, ReadFile(directory / "art.xb").size());
}

TEST(CommandLineEndToEnd, ExportWritesTheFileWholeAndChangesNoSkeletonFile) {
  TempDirectory directory;
  Catalogue catalogue;
  catalogue.WriteTo(directory);
  std::filesystem::create_directory(directory / "out");
  WriteFile(directory / "out" / "form.bas", "old");
  // The inode tells a replaced file from one that was written over: after the export it has to be
  // another one. A reader who has the old file open therefore keeps its old contents and does not
  // see half of the new ones.
  ino_t before = Inode(directory / "out" / "form.bas");
  TempDirectory elsewhere;
  // -o is taken from -C's directory, as make -C takes its files.
  CommandResult result = RunKeyform(
      {"-C", directory.path().string(), "export", "3", "bas", "--start", "64400", "-o", "out/form.bas"},
      elsewhere.path());
  EXPECT_EQ(0, result.status) << result.err;
  EXPECT_EQ("", result.out);
  std::array<std::string, kSkeletonRows> rows = catalogue.Rows(3);
  // 64400 is the highest start the command line accepts, so this run also covers the top of the
  // range.
  EXPECT_EQ(FormatBasicProgram(rows, "14 1 2", 64400), ReadFile(directory / "out" / "form.bas"));
  EXPECT_NE(before, Inode(directory / "out" / "form.bas")) << "replaced, not written over";
  EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(directory / "out"),
                             std::filesystem::directory_iterator()))
      << "no temporary file left";
  EXPECT_EQ(catalogue.data + catalogue.dataFiller, ReadFile(directory / "SKELETON.DAT"));
  EXPECT_EQ(FormatNamesFile(catalogue.names) + catalogue.namesFiller,
            ReadFile(directory / "SKELETON.MNU"));
  // The command was started here but told to work elsewhere by -C. A file in this directory would
  // mean that -o had been taken from the place of the call.
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));

  CommandResult ans = RunKeyform({"export", "3", "ans", "-o", "-"}, directory.path());
  EXPECT_EQ(0, ans.status);
  SauceSplit split = SplitSauce(ans.out);
  ASSERT_TRUE(split.sauce);
  // SAUCE gives the title a fixed field of 35 characters, so the skeleton's name is filled up with
  // blanks to that length.
  EXPECT_EQ(std::string(catalogue.names[2]) + std::string(35 - catalogue.names[2].size(), ' '),
            split.sauce->title);
  // The five bytes an ANSI file cannot carry are named once each, with their count and where
  // the first is (the rows hold every byte 0 to 255 seven or eight times).
  EXPECT_EQ("keyform: byte 9: 8 cells written as blanks (an ANSI file cannot show it), the first "
            "at row 1, column 10\n"
            "keyform: byte 10: 8 cells written as blanks (an ANSI file cannot show it), the first "
            "at row 1, column 11\n"
            "keyform: byte 13: 8 cells written as blanks (an ANSI file cannot show it), the first "
            "at row 1, column 14\n"
            "keyform: byte 26: 8 cells written as blanks (an ANSI file cannot show it), the first "
            "at row 1, column 27\n"
            "keyform: byte 27: 8 cells written as blanks (an ANSI file cannot show it), the first "
            "at row 1, column 28\n",
            ans.err);
}

// -o naming a device or a pipe writes to it directly: no copy can be renamed over it. -o ""
// names no file, a wrong use.
TEST(CommandLineEndToEnd, DevicesAndPipesNamedByOutputAreWrittenDirectly) {
  TempDirectory directory;
  Catalogue catalogue;
  catalogue.WriteTo(directory);
  // The pipe is made in the catalogue's directory, where an export to an ordinary file of that
  // name would have replaced it. The list of names at the end of each case has to contain it
  // still.
  ASSERT_EQ(0, ::mkfifo((directory / "pipe").c_str(), 0600));
  // The same export without -o serves as the expected text, so the cases check only the way the
  // bytes take. The check for emptiness keeps a failed run from matching an equally empty result.
  const std::string text = RunKeyform({"export", "3", "utf8"}, directory.path()).out;
  ASSERT_FALSE(text.empty());
  struct Case {
    const char* what;
    std::string command;  // after keyform's own words, run in the directory
    int status;
    std::string out;  // what reaches the file "got"
  } cases[] = {
      {"standard output, a file", " -o /dev/stdout >got", 0, text},
      {"standard output, a pipe", " -o /dev/stdout | cat >got", 0, text},
      {"standard error", " -o /dev/stderr 2>got", 0, text},
      {"a FIFO", " -o pipe & cat pipe >got; wait $!", 0, text},
      {"a device", " -o /dev/null >got", 0, ""},
      {"no name", " -o '' 2>got", 2, "keyform: -o names no file\n" + Usage()},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(directory / "got");
    // The directory is entered with "|| exit 9;" and not with "&&" because of the FIFO case. There
    // "&" sends the command before it to the background, and a "cd" joined by "&&" would go along,
    // leaving cat to look for the pipe in the wrong directory. That export waits in the background
    // until cat opens the other end, and "wait $!" then gives its status.
    std::string command = "cd " + test::ShellQuote(directory.path().string()) + " || exit 9; " +
                          test::KeyformCommand({"", "", ""}, {"export", "3", "utf8"}) +
                          c.command + "; exit $?";
    int status = std::system(("sh -c " + test::ShellQuote(command)).c_str());
    EXPECT_EQ(c.status, WIFEXITED(status) ? WEXITSTATUS(status) : -1) << c.what;
    EXPECT_EQ(c.out, ReadFile(directory / "got")) << c.what;
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory.path())) {
      names.insert(entry.path().filename().string());
    }
    // The same four names are expected after each case. An additional one would be a temporary
    // file, which has no use where the output cannot be renamed into place.
    EXPECT_EQ((std::set<std::string>{"SKELETON.MNU", "SKELETON.DAT", "got", "pipe"}), names)
        << c.what << ": nothing beside the files";
  }
}

// The screens need a terminal: without one keyform is used wrongly (status 2), and the files
// are not touched.
TEST(CommandLineEndToEnd, TheScreensWithoutATerminalAreAWrongUse) {
  TempDirectory directory;
  CommandResult result = RunKeyform({"-q"}, directory.path());
  EXPECT_EQ(2, result.status);
  // The status is that of a wrong use, but the usage line does not follow here, since the words of
  // the command line were right. The directory also has to stay empty: starting up normally
  // creates the skeleton files, and the terminal has to be checked before that.
  EXPECT_EQ("keyform: the screen is not a terminal\n", result.err);
  EXPECT_TRUE(std::filesystem::is_empty(directory.path()));
}

// A row of alternating quotes needs a CHR$ for every other byte: a line BASIC cannot load. The
// export refuses it as choice 3 does, and writes nothing.
TEST(CommandLineEndToEnd, TheBasExportRefusesALineBasicCannotLoad) {
  TempDirectory directory;
  Catalogue catalogue;
  std::string quotes;
  // Forty pairs fill the 80 cells of the row. Each quote has to be written as CHR$(34), eight
  // characters long, so the quotes alone need 320 characters where a line of BASIC holds 255.
  for (int c = 0; c < kRecordLength / 2; ++c) quotes += "\"a";
  catalogue.data.replace(6 * 80, 80, quotes);  // skeleton 1, row 7
  catalogue.WriteTo(directory);
  std::array<std::string, kSkeletonRows> rows = catalogue.Rows(1);
  // The rows are checked first with the function that finds overlong ones, at the start number
  // 10000. This makes sure that row 7 is the only one in the way, which the message below relies
  // on when it names a single row. Rows are counted from 1, so record 6 of the file is row 7.
  std::vector<OverlongRow> overlong = FindOverlongRows(rows, 10000);
  ASSERT_EQ(1u, overlong.size());
  ASSERT_EQ(7, overlong[0].row);
  struct Case {
    std::vector<std::string> arguments;
    std::string target;
  } cases[] = {
      {{"export", "1", "bas", "-o", "form.bas"}, "form.bas"},
      {{"export", "1", "bas"}, "standard output"},
  };
  for (const Case& c : cases) {
    CommandResult result = RunKeyform(c.arguments, directory.path());
    EXPECT_EQ(1, result.status) << c.target;
    EXPECT_EQ("keyform: " + c.target + ": not written: row 7 needs a line longer than BASIC's "
              "limit of 255 characters: each ▲ ▼ ♂ costs a POKE, each \" and byte 0 or 26 a CHR$\n",
              result.err);
    EXPECT_EQ("", result.out);
    EXPECT_FALSE(std::filesystem::exists(directory / "form.bas"));
  }
  EXPECT_EQ(0, RunKeyform({"export", "2", "bas", "-o", "form.bas"}, directory.path()).status)
      << "the other skeletons still export";
}

// While another keyform holds the directory, an import is refused before it reads or changes
// anything; the commands that only read go on.
TEST(CommandLineEndToEnd, ImportWaitsForNoOtherKeyformInTheDirectory) {
  TempDirectory directory;
  Catalogue catalogue;
  catalogue.WriteTo(directory);
  WriteFile(directory / "art.txt", "imported\n");
  // The lock is taken by the test's own process, so the message has to name the number that
  // getpid() gives here. The commands run as other processes and meet the lock as they would meet
  // a second keyform.
  DirectoryLock held = LockSkeletonDirectory(FileDirectory{directory.path(), -1, {}});
  ASSERT_GE(held.fd, 0);
  CommandResult refused = RunKeyform({"import", "1", "art.txt"}, directory.path());
  EXPECT_EQ(1, refused.status);
  EXPECT_EQ("keyform: " + std::filesystem::canonical(directory.path()).string() +
                ": cannot take the skeleton files: another keyform has them (process " +
                std::to_string(::getpid()) + ")\n",
            refused.err);
  EXPECT_EQ(catalogue.data + catalogue.dataFiller, ReadFile(directory / "SKELETON.DAT"));
  // Reading takes no lock: an export and a list succeed while the directory is still held.
  EXPECT_EQ(0, RunKeyform({"export", "1", "utf8"}, directory.path()).status);
  EXPECT_EQ(0, RunKeyform({"list"}, directory.path()).status);

  // With the lock given back, the same import goes through. The earlier refusal was therefore due
  // to the lock and to nothing else in the file or the catalogue.
  ReleaseSkeletonDirectory(held);
  CommandResult taken = RunKeyform({"import", "1", "art.txt"}, directory.path());
  EXPECT_EQ(0, taken.status) << taken.err;
  EXPECT_EQ("imported", ReadFile(directory / "SKELETON.DAT").substr(0, 8));
}

// The bytes choice 3 of the function menu writes for skeleton 3, from a headless whole run.
std::string WrittenByChoice3(const Catalogue& catalogue) {
  TempDirectory directory;
  catalogue.WriteTo(directory);
  // The keys follow the path a user takes: 2 and 3 open skeleton 3, the next 3 picks the choice
  // that writes the BASIC file, and the bare Enter accepts the line number it offers. Then 8 goes
  // back to the catalogue and 3 leaves the program.
  test::RunScript(directory.path(),
                     test::AfterBanners("2<enter>3<enter>3<enter><enter>8<enter>3<enter>"));
  return ReadFile(directory / "SKELETON.BAS");
}

TEST(CommandLineEndToEnd, TheBasExportIsWhatChoice3Writes) {
  TempDirectory directory;
  Catalogue catalogue;
  catalogue.WriteTo(directory);
  std::string written = WrittenByChoice3(catalogue);
  // Two empty strings would be equal, so the comparison below only means something once the
  // screens are known to have written a file.
  ASSERT_FALSE(written.empty());
  CommandResult result = RunKeyform({"export", "3", "bas"}, directory.path());
  EXPECT_EQ(0, result.status);
  EXPECT_EQ(written, result.out);
  EXPECT_FALSE(std::filesystem::exists(directory / "SKELETON.BAS"));
}

TEST(CommandLineEndToEnd, ImportAfterExportGivesBackTheSameRecords) {
  Catalogue catalogue;
  // Each format makes the round trip out and back into the same skeleton, in a directory of its
  // own so that one format's losses do not reach the next. The file names are put into capitals:
  // ART.BAS has to be recognised as well as art.bas would be.
  for (const char* format : {"bin", "xb", "utf8", "ans", "bas"}) {
    TempDirectory directory;
    catalogue.WriteTo(directory);
    // The file tells its format, by its header, its SAUCE record or its extension in any case.
    std::string file = std::string("ART.") + format;
    std::transform(file.begin(), file.end(), file.begin(), ::toupper);
    ASSERT_EQ(0, RunKeyform({"export", "3", format, "-o", file}, directory.path()).status);
    CommandResult result = RunKeyform({"import", "3", file}, directory.path());
    EXPECT_EQ(0, result.status) << format << ": " << result.err;
    std::string expected = catalogue.data;
    // BASIC lines paint the rows as the editor shows them, and never the last cell.
    std::array<std::string, kSkeletonRows> painted = test::ShownRows(catalogue.Rows(3));
    // The last cell is row 24, column 80. The catalogue has byte 1919 % 256 = 127 there, so the
    // blank expected here is a real difference and not what was in the cell anyway.
    painted[23][79] = ' ';
    // The test of the format stands in the loop's condition, so for the other formats this loop
    // does not run at all. The loop below is closed to bas in the same way, and each format gets
    // exactly one of the two.
    for (int r = 0; std::string_view(format) == "bas" && r < kSkeletonRows; ++r) {
      expected.replace((50 + r) * 80, 80, painted[r]);
    }
    for (int cell = 0; std::string_view(format) != "bas" && cell < kSkeletonRows * kRecordLength;
         ++cell) {
      char& byte = expected[50 * 80 + cell];
      // What a format cannot carry comes back as a blank: byte 0 in utf8, and the bytes 9, 10, 13,
      // 26 and 27 in ans, where they would act as controls. The formats bin and xb store each cell
      // as it is and lose nothing.
      bool lost = std::string_view(format) == "utf8" ? byte == 0
                  : std::string_view(format) == "ans"
                      ? byte == 9 || byte == 10 || byte == 13 || byte == 26 || byte == 27
                      : false;
      if (lost) byte = ' ';
    }
    // The colour record is part of this comparison and is expected unchanged for all five formats.
    // The same goes for the other skeletons and for the filler at the end of the file.
    EXPECT_EQ(expected + catalogue.dataFiller, ReadFile(directory / "SKELETON.DAT")) << format;
    EXPECT_EQ(FormatNamesFile(catalogue.names) + catalogue.namesFiller,
              ReadFile(directory / "SKELETON.MNU"))
        << format;
  }
}

// A skeleton never coloured (its colour record blank, black on black) comes back as it was, not
// in colours of its own.
TEST(CommandLineEndToEnd, ANeverColouredSkeletonRoundTripsBlank) {
  Catalogue catalogue;
  // Blank fields read as 0, so the exported files hold black on black. Skeleton 1 gets real
  // colours in the next line, as the target of the second import at the end of the loop.
  catalogue.data.replace(74 * 80, 80, std::string(80, ' '));
  catalogue.data.replace(24 * 80, 6, "14 1 2");
  for (const char* format : {"bin", "xb", "ans"}) {
    TempDirectory directory;
    catalogue.WriteTo(directory);
    std::string file = std::string("art.") + format;
    ASSERT_EQ(0, RunKeyform({"export", "3", format, "-o", file}, directory.path()).status);
    CommandResult result = RunKeyform({"import", "3", file}, directory.path());
    EXPECT_EQ(0, result.status) << format << ": " << result.err;
    std::string data = ReadFile(directory / "SKELETON.DAT");
    // Written out as numbers the colours would read the same, but the record would no longer be
    // blank and the skeleton would count as coloured.
    EXPECT_EQ(std::string(80, ' '), data.substr(74 * 80, 80)) << format;
    for (int cell = 0; cell < kSkeletonRows * kRecordLength; ++cell) {
      char byte = catalogue.data[50 * 80 + cell];
      bool lost = std::string_view(format) == "ans" &&
                  (byte == 9 || byte == 10 || byte == 13 || byte == 26 || byte == 27);
      ASSERT_EQ(lost ? ' ' : byte, data[50 * 80 + cell]) << format << " cell " << cell;
    }
    // Into a coloured skeleton it brings its blank colours along, border and the rest kept.
    ASSERT_EQ(0, RunKeyform({"import", "1", file}, directory.path()).status);
    // The six characters are three fields of two: foreground and background become blank and the
    // border's " 2" stays. From "14 1 2" this gives four blanks and " 2".
    EXPECT_EQ("     2", ReadFile(directory / "SKELETON.DAT").substr(24 * 80, 6)) << format;
  }
}

TEST(CommandLineEndToEnd, ImportReplacesOneSkeletonAsASaveDoes) {
  TempDirectory directory;
  Catalogue catalogue;
  catalogue.WriteTo(directory);
  // Light green on red; the cells never written are black, and more: 307 cells otherwise; one
  // row too many.
  std::string art = "\x1b[0;1;32;41mHELLO\x1b[0m??\r\n" + std::string(80, '=');  // wraps
  // The 80 signs before this fill row 2 and move the cursor to row 3 without a line end, so these
  // 23 lines become rows 3 to 25. The last of them has no place in a skeleton of 24 rows.
  for (int r = 3; r <= 25; ++r) art += "\x1b[1;32;41m" + std::string(10, 'x') + "\r\n";
  WriteFile(directory / "art.ans", art);
  // The count of 307 comes from 5 letters of HELLO, 2 question marks, 80 equals signs and 22 rows
  // of 10 letters. The 225 cells in green on red decide the foreground against 82 in grey, but the
  // 1,613 empty cells make black the background. The green ones then differ by their background
  // and the grey ones by their foreground, so each of the 307 is counted.
  CommandResult result =
      RunKeyform({"import", "3", "art.ans", "--name", "Order form 2"}, directory.path());
  EXPECT_EQ(0, result.status) << result.err;
  EXPECT_EQ("", result.out);
  EXPECT_EQ("keyform: art.ans: row 25 cut: a skeleton has 24 rows\n"
            "keyform: art.ans: 307 cells in other colours than foreground 10 (light green) on "
            "background 0 (black), which the skeleton takes for all its cells\n",
            result.err);
  std::string data = ReadFile(directory / "SKELETON.DAT");
  // The size is fixed first, because the comparisons that follow cut the file at record borders.
  // Records 0 to 49 and everything from record 75 on belong to others and have to be as before.
  ASSERT_EQ(catalogue.data.size() + catalogue.dataFiller.size(), data.size());
  EXPECT_EQ(catalogue.data.substr(0, 50 * 80), data.substr(0, 50 * 80));
  EXPECT_EQ(catalogue.data.substr(75 * 80) + catalogue.dataFiller, data.substr(75 * 80));
  EXPECT_EQ("HELLO??" + std::string(73, ' '), data.substr(50 * 80, 80));
  EXPECT_EQ(std::string(80, '='), data.substr(51 * 80, 80));
  EXPECT_EQ(std::string(10, 'x') + std::string(70, ' '), data.substr(73 * 80, 80));
  // The colour record: foreground and background replaced, border and the rest kept.
  EXPECT_EQ("10 0 2" + std::string(63, ' ') + "colour tail", data.substr(74 * 80, 80));
  std::array<std::string, kSkeletons> names = catalogue.names;
  names[2] = "Order form 2";
  // The names file is written anew when a name changes, and the filler behind the last name is not
  // carried over. The data file keeps its filler, as the comparison above shows.
  EXPECT_EQ(FormatNamesFile(names), ReadFile(directory / "SKELETON.MNU"));
}

// One file of two subroutines: --start picks the second, whose first COLOR gives the colours
// and the border; the rest of the colour record stays.
TEST(CommandLineEndToEnd, ABasImportRunsTheSubroutineFromItsStart) {
  TempDirectory directory;
  Catalogue catalogue;
  catalogue.WriteTo(directory);
  WriteFile(directory / "screens.bas",
            "100 COLOR 15,1:CLS:PRINT \"MENU\";:RETURN\r\n"
            "200 COLOR 0,7,4:CLS:LOCATE 2,3:PRINT \"FORM\";TAB(20);STRING$(5,\"_\");\r\n"
            "210 COLOR 4:PRINT \"!\";:RETURN\r\n\x1a");
  CommandResult result = RunKeyform({"import", "3", "screens.bas", "--start", "200"}, directory.path());
  EXPECT_EQ(0, result.status) << result.err;
  EXPECT_EQ("keyform: screens.bas: 1 cell in other colours than foreground 0 on background 7, "
            "which the skeleton takes for all its cells\n",
            result.err);
  std::string data = ReadFile(directory / "SKELETON.DAT");
  EXPECT_EQ(std::string(80, ' '), data.substr(50 * 80, 80));
  // LOCATE 2,3 puts FORM into columns 3 to 6. TAB(20) moves on to column 20, which leaves 13
  // blanks, and five underscores and the exclamation mark end at column 25. The remaining 55 cells
  // complete the 80.
  EXPECT_EQ("  FORM" + std::string(13, ' ') + "_____!" + std::string(55, ' '), data.substr(51 * 80, 80));
  EXPECT_EQ(" 0 7 4" + std::string(63, ' ') + "colour tail", data.substr(74 * 80, 80));
  // Without --start the run begins at the first line, 100, and ends at its RETURN. The second
  // subroutine is not reached, so MENU replaces the form of the first import.
  ASSERT_EQ(0, RunKeyform({"import", "3", "screens.bas"}, directory.path()).status);
  data = ReadFile(directory / "SKELETON.DAT");
  EXPECT_EQ("MENU" + std::string(76, ' '), data.substr(50 * 80, 80));
  // A COLOR without a border sets none: the run starts from BASIC's own, 0.
  EXPECT_EQ("15 1 0" + std::string(63, ' ') + "colour tail", data.substr(74 * 80, 80));
}

TEST(CommandLineEndToEnd, AFileThatCannotBeReadChangesNothing) {
  TempDirectory directory;
  Catalogue catalogue;
  catalogue.WriteTo(directory);
  WriteFile(directory / "bad.txt", "good line\nbad \xff byte\n");
  WriteFile(directory / "short.xb", "XBIN\x1a\x50");
  // One byte more than the 16 MiB that the message names, 16,777,216, so this is the smallest file
  // that has to be refused for its size.
  WriteFile(directory / "huge.txt", std::string((16 << 20) + 1, 'x'));
  WriteFile(directory / "TOKENS.BAS", "\xff\x87\x12\x0a\x00\x91 \"A\"\x00");
  WriteFile(directory / "loop.bas", "10 CLS\r\n20 GOTO 10\r\n");
  // Files of a kind keyform does not read, named as art: by their first bytes.
  WriteFile(directory / "picture.ans", "\x89PNG\r\n\x1a\n" + std::string(40, '\0'));
  // The strings with zero bytes in them are given their length, without which they would end at
  // the first zero. In the ELF header further down the literal is split after \x7f because the E
  // behind it would otherwise be read as another hexadecimal digit.
  WriteFile(directory / "art.ans.gz.ans", std::string("\x1f\x8b\x08\0\0\0\0\0\0\x03", 10));
  WriteFile(directory / "pack.bin", std::string("PK\x03\x04\x14\0\0\0", 8));
  WriteFile(directory / "manual.xb", "%PDF-1.4\n");
  WriteFile(directory / "tool.txt", std::string("\x7f" "ELF\x02\x01\x01\0", 8));
  SauceRecord binary;
  // In SAUCE the data type 5 means binary text, whose file type holds half the width: 40 stands
  // for 80 columns. The record is valid in itself, but no cell stands in front of it.
  binary.dataType = 5;
  binary.fileType = 40;
  WriteFile(directory / "empty.bin", "\x1a" + FormatSauce(binary));
  ino_t before = Inode(directory / "SKELETON.DAT");
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"import", "3", "bad.txt", "--name", "NEW"},
       "bad.txt: cannot import: invalid UTF-8 at line 2, byte 5 of the line"},
      {{"import", "3", "short.xb"}, "short.xb: cannot import: the XBin header is cut short"},
      {{"import", "3", "huge.txt"},
       "huge.txt: cannot import: Too large for a skeleton (more than 16 MiB)"},
      {{"import", "3", "TOKENS.BAS"},
       "TOKENS.BAS: cannot import: it is a tokenised BASIC program (its first byte is 255); in "
       "BASIC, LOAD it and SAVE \"FILE\",A to write it as text"},
      {{"import", "3", "loop.bas", "--name", "NEW"},
       "loop.bas: cannot import: line 20: GOTO is not followed (keyform reads PRINT, LOCATE, "
       "COLOR, CLS, DEF SEG, POKE, KEY ON and OFF, WIDTH 80, BEEP, REM, RETURN, END and STOP)"},
      {{"import", "3", "loop.bas", "--start", "15"},
       "loop.bas: cannot import: there is no line 15 to start at"},
      {{"import", "3", "picture.ans"},
       "picture.ans: cannot import: it is a PNG picture, which keyform does not read"},
      {{"import", "3", "art.ans.gz.ans", "--format", "ans"},
       "art.ans.gz.ans: cannot import: it is gzip-compressed: decompress it first"},
      {{"import", "3", "pack.bin"},
       "pack.bin: cannot import: it is a zip archive, which keyform does not read"},
      {{"import", "3", "manual.xb"},
       "manual.xb: cannot import: it is a PDF document, which keyform does not read"},
      {{"import", "3", "tool.txt", "--name", "NEW"},
       "tool.txt: cannot import: it is an ELF program, which keyform does not read"},
      {{"import", "3", "empty.bin"},
       "empty.bin: cannot import: the file holds a SAUCE record and no cells"},
  };
  for (const Case& c : cases) {
    CommandResult result = RunKeyform(c.arguments, directory.path());
    EXPECT_EQ(1, result.status);
    EXPECT_EQ("keyform: " + c.message + "\n", result.err);
  }
  // The inode shows that the data file was not replaced even by a copy with the same bytes.
  // Several cases also ask for a new name, which must not be written when the rows cannot be read:
  // both files change or neither does.
  EXPECT_EQ(before, Inode(directory / "SKELETON.DAT"));
  EXPECT_EQ(catalogue.data + catalogue.dataFiller, ReadFile(directory / "SKELETON.DAT"));
  EXPECT_EQ(FormatNamesFile(catalogue.names) + catalogue.namesFiller,
            ReadFile(directory / "SKELETON.MNU"));
}

// Each fixture as a real file would have it: the notes name what the skeleton could not keep as
// drawn, and the records hold what a user would see.
TEST(CommandLineEndToEnd, AnImportNeverLosesADesignSilently) {
  SauceRecord ice;
  // Data type 1 with file type 1 is ANSI art, tInfo1 is its width, and bit 1 of the flags asks for
  // iCE colours. Blinking then means a bright background, which the case with "5;33;44" depends
  // on.
  ice.dataType = 1;
  ice.fileType = 1;
  ice.tInfo1 = 80;
  ice.flags = 1;
  std::string wideBin;
  // Three rows of 160 cells: the left half holds L, the right half R, so a wrong width shows in
  // the letters. The colour byte 0x1e is foreground 14 on background 1. After the cut 3 * 80 = 240
  // cells remain on blue against 21 empty rows on black, which is the count in the notes.
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 160; ++c) wideBin += std::string{c < 80 ? 'L' : 'R', '\x1e'};
  }
  std::string screen(kSkeletonRows * kRecordLength, ' ');
  // The header gives a width of 80, a height of 24, a font height of 16 and no flags, with the low
  // byte of each size first. Each cell then has colour byte 0, black on black, although all of
  // them hold a letter. This file has to count as never coloured, with its letters kept.
  std::string blackXBin = std::string("XBIN\x1a\x50\0\x18\0\x10\0", 11);
  for (int cell = 0; cell < kSkeletonRows * kRecordLength; ++cell) blackXBin += std::string("A\0", 2);
  // The last byte of the header, 1, announces a palette: 16 colours of three bytes each, 48 in
  // all. With 63 in each byte they are all the brightest white, which is right for colour 15
  // alone, so the note counts 15 of 16. The cells are split into two literals because a b after
  // \x07 would be taken as part of the number.
  std::string paletteXBin = std::string("XBIN\x1a\x02\0\x01\0\x10\x01", 11) +
                            std::string(48, '\x3f') + "a\x07" "b\x07";
  std::string tall;
  for (int r = 0; r < 12000; ++r) tall += "x\r\n";
  struct Case {
    const char* what;
    const char* file;
    std::string bytes;
    std::vector<std::string> options;
    int row;                 // from 1
    std::string rowStart;    // what that row begins with
    std::string colours;     // the colour record's first four characters
    // The complete list of notes in the order they are printed. An empty list means that the
    // import has to be silent, so a note too many fails the case as a missing one does.
    std::vector<std::string> notes;
  } cases[] = {
      {"blanks on grey do not make the text grey", "grey.ans",
       "\x1b[47m" + screen + "\x1b[H\x1b[30mHELLO WORLD\x1b[0m\r\n", {}, 1, "HELLO WORLD ",
       " 0 7", {}},
      {"cells never written are blanks in 7 on 0", "r.ans", "\x1b[1;37;44m MENU \x1b[0m\r\n", {}, 1,
       " MENU  ", "15 0",
       {"6 cells in other colours than foreground 15 (highlighted white) on background 0 "
        "(black), which the skeleton takes for all its cells"}},
      {"ink hidden in its own background is a blank", "hidden.ans",
       "\x1b[30;40m\xdb\xb2\x1b[37mOK", {"--encoding", "cp437"}, 1, "  OK ", " 7 0",
       {"2 cells draw their character in the colour of their background, which shows nothing: "
        "kept as blanks"}},
      {"never coloured: 0 on 0 everywhere", "black.xb", blackXBin, {}, 24, std::string(80, 'A'),
       "    ", {}},
      {"an XBin palette is named", "pale.xb", paletteXBin, {}, 1, "ab ", " 7 0",
       {"the file's palette gives colours 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13 and 14 "
        "(15 of 16) other shades than a PC's, which the skeleton shows"}},
      {"UTF-8 art wraps as a terminal", "wrap.ans",
       "\xc3\xa9" + std::string(79, 'a') + "\r\nrow two", {}, 2, "row two ", " 7 0",
       {"read as UTF-8: there is no SAUCE record and the bytes are UTF-8 (--encoding cp437 "
        "reads them as CP437)"}},
      {"CP437 art wraps as DOS", "dos.ans", std::string(80, 'a') + "\r\nrow three", {}, 3,
       "row three ", " 7 0", {}},
      {"text with escape sequences suggests ans", "esc.txt", "\x1b[31mred\n", {}, 1,
       "\x1b[31mred ", "14 1",
       {"1 ANSI escape sequence read as characters: --format ans reads the file as ANSI art"}},
      {"rounded corners", "round.txt", "\xe2\x95\xad\xe2\x94\x80\xe2\x95\xae\n", {}, 1,
       "\xda\xc4\xbf ", "14 1",
       {"2 characters have no CP437 form and are approximated by the nearest one, the first "
        "U+256D at line 1, column 1"}},
      {"the true count of rows cut", "tall.ans", tall, {}, 24, "x ", " 7 0",
       {"rows 25 to 12000 cut: a skeleton has 24 rows"}},
      {"iCE colours", "ice.ans",
       "\x1b[5;33;44mbright\x1b[0m\x1a" + FormatSauce(ice), {}, 1, "bright ", " 6 0",
       {"6 cells with a bright background take its dark shade (the SAUCE record's iCE flag "
        "makes blinking a bright background)",
        "6 cells in other colours than foreground 6 (brown) on background 0 (black), which the "
        "skeleton takes for all its cells"}},
      {"a tab moves on", "tab.ans", "a\tb", {}, 1, "a       b ", " 7 0", {}},
      {"a hyperlink is no text", "link.ans", "AB\x1b]8;;http://x.example/\aLINK\x1b]8;;\aCD", {},
       1, "ABLINKCD ", " 7 0", {"2 escape sequences that do not apply to a skeleton ignored"}},
      {"UTF-8 ANSI", "box.ans", "\xe2\x94\x8c\xe2\x94\x80\xe2\x94\x90", {}, 1, "\xda\xc4\xbf ",
       " 7 0",
       {"read as UTF-8: there is no SAUCE record and the bytes are UTF-8 (--encoding cp437 "
        "reads them as CP437)"}},
      {"UTF-8 ANSI read as CP437", "box.ans", "\xe2\x94\x8c", {"--encoding", "cp437"}, 1,
       "\xe2\x94\x8c ", " 7 0", {}},
      {"a wide bin", "wide.bin", wideBin, {"--width", "160"}, 2, std::string(80, 'L'), "14 0",
       {"columns 81 to 160 cut: a skeleton has 80 columns",
        "240 cells in other colours than foreground 14 (yellow) on background 0 (black), which "
        "the skeleton takes for all its cells"}},
      {"a bin without SAUCE is 160 wide", "wide.bin", wideBin, {}, 2, std::string(80, 'L'),
       "14 0",
       {"no SAUCE record gives the width: read as 160 columns, as BIN art is drawn (--width "
        "sets it)",
        "columns 81 to 160 cut: a skeleton has 80 columns",
        "240 cells in other colours than foreground 14 (yellow) on background 0 (black), which "
        "the skeleton takes for all its cells"}},
      {"an nfo is ANSI art", "group.NFO", "\x1b[1;36mNFO\xdb", {}, 1, "NFO\xdb ", "11 0", {}},
      {"bytes the redraw acts on", "bell.bin", std::string("a\x07\x0c\x07" "b\x07x", 7), {}, 1,
       "a\x0c" "b ", " 7 0",
       {"the last byte is half a cell and is left out",
        "no SAUCE record gives the width: read as 160 columns, as BIN art is drawn (--width "
        "sets it)",
        "1 cell holds a byte that the editor's redraw and BASIC's PRINT act on (7, 9, 10, 12, "
        "13, 28, 29), at row 1, column 2 (byte 12)"}},
  };
  // A new catalogue for each case, as the colours of skeleton 3 are part of the result. The text
  // files, which bring no colours, expect "14 1", which is what the fresh colour record holds.
  for (const Case& c : cases) {
    TempDirectory directory;
    Catalogue catalogue;
    catalogue.WriteTo(directory);
    WriteFile(directory / c.file, c.bytes);
    std::vector<std::string> arguments = {"import", "3", c.file};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    CommandResult result = RunKeyform(arguments, directory.path());
    EXPECT_EQ(0, result.status) << c.what << ": " << result.err;
    std::string expected;
    for (const std::string& note : c.notes) expected += "keyform: " + std::string(c.file) + ": " + note + "\n";
    EXPECT_EQ(expected, result.err) << c.what;
    std::string data = ReadFile(directory / "SKELETON.DAT");
    // Row 1 of the skeleton is record 50, so row 24 is record 73. Only the beginning of the row is
    // compared; most expectations end with a blank, which shows that the text does not run on.
    EXPECT_EQ(c.rowStart, data.substr((50 + c.row - 1) * 80, c.rowStart.size())) << c.what;
    EXPECT_EQ(c.colours, data.substr(74 * 80, 4)) << c.what;
  }
}

// Standard input through a pipe and a FIFO, with the limit a file has.
TEST(CommandLineEndToEnd, ImportReadsStandardInput) {
  TempDirectory directory;
  Catalogue catalogue;
  catalogue.WriteTo(directory);
  WriteFile(directory / "art.txt", "from a pipe\n");
  ASSERT_EQ(0, ::mkfifo((directory / "fifo").c_str(), 0600));
  // The cases run in one directory and build on each other: the second leaves "from a FIFO" in
  // skeleton 3, and the refused ones after it have to find it there. A case put between them needs
  // its row fitted to this.
  struct Case {
    const char* what;
    std::string shell;  // what feeds keyform's standard input
    std::vector<std::string> arguments;
    int status;
    std::string err;
    std::string row;  // skeleton 3's first row after it
  } cases[] = {
      {"a pipe", "cat art.txt |", {"import", "3", "-", "--format", "utf8"}, 0, "", "from a pipe"},
      {"a FIFO", "(printf 'from a FIFO' > fifo &) ; exec < fifo ;",
       {"import", "3", "-", "--format=ans"}, 0, "", "from a FIFO"},
      {"too much", "head -c 16777217 /dev/zero |", {"import", "3", "-", "--format", "bin"}, 1,
       "keyform: standard input: cannot import: Too large for a skeleton (more than 16 MiB)\n",
       "from a FIFO"},
      {"bad UTF-8", "printf 'a\\377' |", {"import", "3", "-", "--format", "utf8"}, 1,
       "keyform: standard input: cannot import: invalid UTF-8 at line 1, byte 2 of the line\n",
       "from a FIFO"},
      {"nothing", "printf '' |", {"import", "3", "-", "--format", "utf8"}, 1,
       "keyform: standard input: cannot import: the file is empty\n", "from a FIFO"},
  };
  for (const Case& c : cases) {
    // In the FIFO case the writer is started in the background, because opening a FIFO waits for
    // the other end. The shell's "exec" then makes it the standard input that keyform inherits. In
    // the cases with a pipe, keyform is the last command, so the status is its own and not that of
    // cat, head or printf.
    std::string command = "cd " + test::ShellQuote(directory.path().string()) + " && " +
                          c.shell + " " + test::KeyformCommand({"", "", ""}, c.arguments) +
                          " 2>err";
    int status = std::system(command.c_str());
    EXPECT_EQ(c.status, WIFEXITED(status) ? WEXITSTATUS(status) : -1) << c.what;
    EXPECT_EQ(c.err, ReadFile(directory / "err")) << c.what;
    EXPECT_EQ(c.row, ReadFile(directory / "SKELETON.DAT").substr(50 * 80, c.row.size())) << c.what;
  }
}

TEST(CommandLineEndToEnd, AColourRecordThatReadsTheSameIsKeptAsWritten) {
  TempDirectory directory;
  Catalogue catalogue;
  catalogue.data.replace(74 * 80, 6, " 70000");  // white on black, as the fill writes it
  catalogue.WriteTo(directory);
  ASSERT_EQ(0, RunKeyform({"export", "3", "bin", "-o", "art.bin"}, directory.path()).status);
  ASSERT_EQ(0, RunKeyform({"import", "3", "art.bin"}, directory.path()).status);
  // The fields " 7", "00" and "00" read as 7, 0 and 0, the same colours that the file brings back.
  // Writing them anew as " 7 0 0" would change bytes in the file without changing a colour.
  EXPECT_EQ(" 70000", ReadFile(directory / "SKELETON.DAT").substr(74 * 80, 6));
  // A text file has no colours: the whole record stays.
  WriteFile(directory / "art.txt", "text\n");
  ASSERT_EQ(0, RunKeyform({"import", "3", "art.txt"}, directory.path()).status);
  EXPECT_EQ(" 70000", ReadFile(directory / "SKELETON.DAT").substr(74 * 80, 6));
}

// The commands the help text and the man page list: the first word of each entry under
// "Commands:" in one, the words after ".B" that follow ".TP" under ".SH COMMANDS" in the other.
TEST(CommandLineEndToEnd, TheManPageListsTheCommandsAndOptionsOfTheHelp) {
  std::string man = ReadFile(std::filesystem::path(KEYFORM_SOURCE_DIR) / "docs" / "keyform.1");
  ASSERT_FALSE(man.empty());
  EXPECT_NE(std::string::npos, man.find("\"keyform " KEYFORM_VERSION "\"")) << "the version";
  std::string changelog =
      ReadFile(std::filesystem::path(KEYFORM_SOURCE_DIR) / "package" / "changelog");
  EXPECT_TRUE(changelog.starts_with("keyform (" KEYFORM_VERSION ") ")) << "the package's version";
  // Cuts one section out of the man page and takes the line after each ".TP" as an entry. For the
  // last section there is no further ".SH"; the end is then npos, and substr stops at the end of
  // the text.
  auto manItems = [&](std::string_view section) {
    std::vector<std::string> items;
    size_t at = man.find(".SH " + std::string(section) + "\n");
    size_t end = man.find("\n.SH ", at + 1);
    std::istringstream lines(man.substr(at, end - at));
    std::string line, previous;
    while (std::getline(lines, line)) {
      if (previous == ".TP") {
        // ".B list", ".BI show \" N\"", or ".BR \-C \", \" \-\-directory ...": the long name.
        std::istringstream words(line);
        std::string macro, word, token;
        words >> macro >> word;
        std::erase(word, '"');
        // An option with a short and a long form goes by its long one. For ".BR \-C" followed by
        // "\-\-directory" the first word is replaced by "directory". If the long form is itself
        // the first word, the line after this loop takes off its dashes.
        while (words >> token) {
          if (token.starts_with("\\-\\-")) word = token.substr(4);
        }
        if (word.starts_with("\\-\\-")) word = word.substr(4);
        items.push_back(word);
      }
      previous = line;
    }
    return items;
  };
  auto helpItems = [&](std::string_view heading) {
    std::vector<std::string> items;
    std::string help = HelpText();
    // The entries begin after the heading, its colon and the line end, hence the 2, and last until
    // the next blank line. Each line in between counts as one entry, so an explanation continued
    // on a second line would be taken for a command or an option.
    size_t at = help.find(std::string(heading) + ":\n") + heading.size() + 2;
    std::istringstream lines(help.substr(at, help.find("\n\n", at) - at));
    std::string line;
    while (std::getline(lines, line)) {
      std::istringstream words(line);
      std::string word;
      // The loop has no body: its condition reads past the short options and stops at the first
      // word that is a long option or no option at all. For the commands that is the first word of
      // the line.
      while (words >> word && word.starts_with("-") && !word.starts_with("--")) {
      }
      items.push_back(word.starts_with("--") ? word.substr(2) : word);
    }
    return items;
  };
  // Both lists are compared in their order, so an entry that stands at another place in the man
  // page fails as a missing one does. The commands are also held against literals, since two empty
  // lists would be equal.
  EXPECT_EQ(helpItems("Commands"), manItems("COMMANDS"));
  EXPECT_EQ((std::vector<std::string>{"list", "show", "export", "import"}), helpItems("Commands"));
  EXPECT_EQ(helpItems("Options"), manItems("OPTIONS"));
}

TEST(CommandLineEndToEnd, InstallPutsTheProgramItsManPageAndCompletionUnderThePrefix) {
  TempDirectory prefix;
  // The build directory is taken from the place of the binary under test, so the installed program
  // comes from the same build. The comparison of the two files below expects the installation to
  // copy it byte for byte.
  std::filesystem::path build = std::filesystem::path(KEYFORM_BINARY).parent_path();
  std::string command = "cmake --install '" + build.string() + "' --prefix '" +
                        prefix.path().string() + "' >/dev/null 2>&1";
  ASSERT_EQ(0, std::system(command.c_str()));
  std::filesystem::path installed = prefix / "bin" / "keyform";
  std::filesystem::path source(KEYFORM_SOURCE_DIR);
  EXPECT_EQ(ReadFile(KEYFORM_BINARY), ReadFile(installed));
  // Compressed, as man reads it and as Debian keeps man pages.
  TempDirectory unpacked;
  std::string unpack = "gzip -dc '" + (prefix / "share/man/man1/keyform.1.gz").string() + "' >'" +
                       (unpacked / "keyform.1").string() + "'";
  ASSERT_EQ(0, std::system(unpack.c_str()));
  EXPECT_EQ(ReadFile(source / "docs" / "keyform.1"), ReadFile(unpacked / "keyform.1"));
  EXPECT_EQ(ReadFile(source / "package" / "bash-completion"),
            ReadFile(prefix / "share/bash-completion/completions/keyform"));
  EXPECT_EQ(ReadFile(source / "package" / "copyright"),
            ReadFile(prefix / "share/doc/keyform/copyright"));
  // Debian's machine-readable form of LICENSE: its text as the Expat licence's paragraph.
  std::string licence = ReadFile(source / "LICENSE");
  std::string expat;
  std::istringstream lines(licence.substr(licence.find("\n\nPermission") + 2));
  // In Debian's format the lines of a licence text are indented by one blank, and an empty line is
  // written as a blank and a full stop, since a really empty one would end the paragraph.
  for (std::string line; std::getline(lines, line);) expat += line.empty() ? " .\n" : " " + line + "\n";
  std::string copyright = ReadFile(source / "package" / "copyright");
  EXPECT_TRUE(copyright.starts_with(
      "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
      "Upstream-Name: keyform\nUpstream-Contact: keyform authors <" KEYFORM_BUG_ADDRESS ">\n"))
      << copyright;
  EXPECT_TRUE(copyright.ends_with("\nLicense: Expat\n" + expat)) << copyright;
  std::string version = "'" + installed.string() + "' --version";
  FILE* pipe = ::popen(version.c_str(), "r");
  // Only the first line of the version text is wanted; fgets stops after the line end and keeps
  // it, which is why the expected string has one.
  char line[64] = {};
  ASSERT_TRUE(pipe && std::fgets(line, sizeof line, pipe));
  ::pclose(pipe);
  EXPECT_EQ("keyform " KEYFORM_VERSION "\n", std::string(line));

  // The README's line that removes it all again leaves only the directories a system has.
  std::string readme = ReadFile(source / "README.md");
  size_t at = readme.find("    xargs rm -f < build/install_manifest.txt");
  ASSERT_NE(std::string::npos, at);
  // The line is indented by four blanks in the README, which are left out, and ends before its
  // line feed. The command is run as the README gives it, so a change there is tested without a
  // change here, as long as its beginning stays the same.
  std::string uninstall = readme.substr(at + 4, readme.find('\n', at) - at - 4);
  for (auto [from, to] : {std::pair<std::string, std::string>{"build/", build.string() + "/"},
                          {"/usr/local", prefix.path().string()}}) {
    // The README names the usual build directory and prefix, which are replaced by those of this
    // test. The search goes on behind the text just put in: a build path that itself ends in
    // "build/" would otherwise be found again and again, and the loop would not end.
    for (size_t place = uninstall.find(from); place != std::string::npos;
         place = uninstall.find(from, place + to.size())) {
      uninstall.replace(place, from.size(), to);
    }
  }
  ASSERT_EQ(0, std::system(("sh -c " + test::ShellQuote(uninstall)).c_str())) << uninstall;
  std::set<std::string> left;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(prefix.path())) {
    left.insert(std::filesystem::relative(entry.path(), prefix.path()).string());
  }
  // The files are gone, and so are the directories that belong to keyform's own files. The three
  // that remain are shared with other programs.
  EXPECT_EQ((std::set<std::string>{"bin", "share", "share/man"}), left) << uninstall;
}

// On a terminal whose type keyform cannot look up, the report says why and what to do.
TEST(CommandLineEndToEnd, ATerminalTypeWithoutAnEntryIsToldWithTheWayOut) {
  KEYFORM_NEED(test::TmuxAvailable(), "tmux is not installed");
  TempDirectory directory;
  Catalogue catalogue;
  catalogue.WriteTo(directory);
  const std::string unset =
      "keyform: TERM is not set: set it to your terminal's type, e.g. TERM=xterm-256color\n";
  struct Case {
    std::string environment;  // for env, before keyform
    std::string err;
  } cases[] = {
      {"-u TERM", unset},
      {"TERM=", unset},
      {"TERM=no-such-terminal",
       "keyform: no terminfo entry for TERM=no-such-terminal: set TERM to your terminal's type, "
       "or install its entry (the package ncurses-term holds most)\n"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(directory / "err");
    test::KeyformTerminal terminal{"", "", c.environment};
    // The error goes into a file, because a terminal would wrap its long line. The echo puts the
    // status on the screen, and the sleep keeps the pane open long enough for it to be read.
    TmuxSession pane("cd " + test::ShellQuote(directory.path().string()) + " && " +
                     test::KeyformCommand(terminal, {"-q"}) + " 2>err; echo EXIT=$?; sleep 60");
    ASSERT_TRUE(pane.started());
    ASSERT_TRUE(WaitForExit(pane)) << pane.Capture();
    // Status 2, as for the screens without a terminal at all: the environment is wrong and not a
    // file. The skeleton files, which exist here, have to be untouched at the end.
    EXPECT_TRUE(Has(pane.Capture(), "EXIT=2")) << c.environment << "\n" << pane.Capture();
    EXPECT_EQ(c.err, ReadFile(directory / "err")) << c.environment;
  }
  EXPECT_EQ(catalogue.data + catalogue.dataFiller, ReadFile(directory / "SKELETON.DAT"));
}

TEST(CommandLineEndToEnd, QuickStartInAnotherDirectoryAndChoice3AgainstTheBasExport) {
  KEYFORM_NEED(test::TmuxAvailable(), "tmux is not installed");
  TempDirectory files, elsewhere;
  std::string data = test::NumberedRecords("-=");
  // 40 double lines, five more box characters and 35 shaded cells fill the 80 cells of row 1. They
  // are bytes above 127, which the export has to write as the screens do.
  data.replace(50 * 80, 80, std::string(40, '\xcd') + "\xba\xc9\xbb\xc8\xbc" + std::string(35, '\xb1'));
  data.replace(73 * 80, 80, std::string(79, '\xc4') + "Z");  // the 80th cell of row 24
  data.replace(74 * 80, 6, "14 1 2");
  WriteFile(files / "SKELETON.MNU", FormatNamesFile(DefaultNames()));
  WriteFile(files / "SKELETON.DAT", data);
  // The session starts in one directory and is sent to another by -C. Both begin without anything
  // of the other's, so a file written to the wrong one shows in the check that elsewhere is still
  // empty.
  TmuxSession pane(test::KeyformSessionCommand(elsewhere.path(), {},
                                                  {"-q", "-C", files.path().string()}));
  ASSERT_TRUE(pane.started());
  // No key yet: the catalogue comes without the banner screens.
  std::string capture = pane.WaitForAll({"Menu of SKELETONS", "3-Exit"});
  ASSERT_TRUE(Has(capture, "3-Exit")) << capture;
  EXPECT_FALSE(Has(capture, "Please press the ENTER key")) << capture;

  capture = test::SelectSkeleton(pane, 3);
  ASSERT_TRUE(Has(capture, "Type your selection")) << capture;
  pane.SendKeys("3 Enter");
  // 10000 is the line number that choice 3 offers, and the Enter after it accepts it. The export
  // at the end has no --start and has to arrive at the same number, or the two programs would
  // differ in each line.
  pane.WaitFor("10000");
  pane.SendKeys("Enter");
  pane.WaitFor("Type your selection");
  pane.SendKeys("8 Enter");
  pane.WaitForAll({"Menu of SKELETONS", "3-Exit"});
  pane.SendKeys("3 Enter");
  ASSERT_TRUE(WaitForExit(pane)) << pane.Capture();
  EXPECT_TRUE(Has(pane.Capture(), "EXIT=0"));

  EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path())) << "every file is in -C's directory";
  std::string written = ReadFile(files / "SKELETON.BAS");
  ASSERT_FALSE(written.empty());
  test::CommandResult exported = RunKeyform({"export", "3", "bas"}, files.path());
  EXPECT_EQ(0, exported.status);
  // The comparison is made between a real terminal session and the command line.
  // TheBasExportIsWhatChoice3Writes makes the same one with a scripted run, over rows that hold
  // every byte.
  EXPECT_EQ(written, exported.out);
}

}  // namespace
}  // namespace keyform
