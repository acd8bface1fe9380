// Whole runs on files a user's disk can hold: damaged catalogues, things that are not files
// where the files should be, links, a full disk and a kill in the middle of a save. Every case
// compares the whole directory afterwards, byte for byte.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cctype>
#include <csignal>
#include <map>
#include <random>
#include <set>

#include "store/recovery.h"
#include "store/skeleton_files.h"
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

const std::string kNames = FormatNamesFile(DefaultNames());
const std::string kData = test::NumberedRecords("abcdefghijklmnopqrstuvwxyz");

// Everything under `directory`: files with their bytes, and what the other entries are.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& directory) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
    std::string name = entry.path().lexically_relative(directory).string();
    if (entry.is_symlink()) {
      entries[name] = "link to " + std::filesystem::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      entries[name] = ReadFile(entry.path());
    } else if (entry.is_directory()) {
      entries[name] = "directory";
    } else {
      entries[name] = "other";
    }
  }
  return entries;
}

// What differs between two snapshots, briefly: the entries and the start of their contents.
std::string Changes(const std::map<std::string, std::string>& before,
                    const std::map<std::string, std::string>& after) {
  auto brief = [](const std::map<std::string, std::string>& entries, const std::string& name) {
    auto found = entries.find(name);
    if (found == entries.end()) return std::string("(none)");
    std::string start = found->second.substr(0, 40);
    for (char& c : start) c = std::isprint(static_cast<unsigned char>(c)) ? c : '.';
    return std::to_string(found->second.size()) + " bytes \"" + start + "\"";
  };
  std::set<std::string> names;
  for (const auto& [name, contents] : before) names.insert(name);
  for (const auto& [name, contents] : after) names.insert(name);
  std::string changes;
  for (const std::string& name : names) {
    if (before.count(name) && after.count(name) && before.at(name) == after.at(name)) continue;
    changes += name + ": " + brief(before, name) + " -> " + brief(after, name) + "\n";
  }
  return changes;
}

// Names and data as a user's disk might hold them.
struct BadFiles {
  const char* what;
  std::string names, data;
  std::string keys;
  std::string report;  // empty: the run goes on to the end of its keys
};

std::string GarbageBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

// Damaged files end the run with a report that names the file, or work as the format
// allows; either way no file changes.
TEST(BadFilesTest, DamagedFilesGiveAReportOrWorkAndChangeNothing) {
  std::string nineteen = kNames.substr(0, kNames.rfind("MENU")) + "\x1a";
  std::string garbage = GarbageBytes(4096, 1);
  const BadFiles cases[] = {
      {"empty names file", "", kData, "", "SKELETON.MNU: cannot read: Input past end (fewer than 20 names)"},
      {"19 names", nineteen, kData, "", "SKELETON.MNU: cannot read: Input past end (fewer than 20 names)"},
      {"a names file of one 10 MB line", std::string(10'000'000, 'N'), kData, "2<enter>1<enter>", ""},
      {"names of binary garbage", garbage, kData, "",
       "SKELETON.MNU: cannot read: Input past end (fewer than 20 names)"},
      {"data file of 39,999 bytes", kNames, kData.substr(0, 39999), "2<enter>1<enter>",
       "SKELETON.DAT: cannot read: Input past end (39999 bytes, 40000 needed)"},
      {"data of binary garbage", kNames, GarbageBytes(40000, 2), "2<enter>20<enter>", ""},
  };
  for (const BadFiles& c : cases) {
    TempDirectory directory;
    WriteFile(directory / "SKELETON.MNU", c.names);
    WriteFile(directory / "SKELETON.DAT", c.data);
    auto before = Snapshot(directory.path());
    test::Run run = RunScript(directory.path(), AfterBanners(c.keys));
    if (c.report.empty()) {
      EXPECT_TRUE(run.end.inputEnded) << c.what << ": " << run.end.report;
      EXPECT_EQ("Type your selection and press ENTER", RowText(run.screen(), 24).substr(0, 35))
          << c.what;
    } else {
      EXPECT_EQ(1, run.end.status) << c.what;
      EXPECT_EQ(c.report, run.end.report) << c.what;
    }
    // A run whose keys end with a skeleton loaded saves it; these keys change nothing in it.
    EXPECT_EQ("", Changes(before, Snapshot(directory.path()))) << c.what;
  }
}

// Run by an ordinary user: a refusal names what was refused (a read, a search) and the file or
// the directory that refused it, and nothing is set up over files that are there.
TEST(BadFilesTest, ARefusalNamesWhatWasRefusedAndWhere) {
  struct Case {
    const char* what;
    const char* file;  // the one whose mode changes; "." for the directory
    mode_t mode;
    std::string keys;
    std::string report;  // "DIR" stands for the directory's name
  } cases[] = {
      {"unreadable names", "SKELETON.MNU", 0200, "", "SKELETON.MNU: cannot read: Permission denied"},
      {"unreadable data", "SKELETON.DAT", 0200, "", "SKELETON.DAT: cannot read: Permission denied"},
      {"a directory that may not be searched", ".", 0600, "",
       "DIR: cannot search: Permission denied"},
  };
  for (const Case& c : cases) {
    TempDirectory directory;
    WriteFile(directory / "SKELETON.MNU", kNames);
    WriteFile(directory / "SKELETON.DAT", kData);
    std::string outcome = test::OutcomeAsOrdinaryUser(directory.path(), [&] {
      ::chmod((directory / c.file).c_str(), c.mode);
      test::Run run = RunScript(directory.path(), AfterBanners(c.keys));
      ::chmod((directory / c.file).c_str(), 0700);
      return std::to_string(run.end.status) + " " + run.end.report;
    });
    std::string report = c.report;
    if (report.starts_with("DIR")) report.replace(0, 3, directory.path().string());
    EXPECT_EQ("1 " + report, outcome) << c.what;
    ::chmod((directory / c.file).c_str(), 0700);
    EXPECT_EQ(kNames, ReadFile(directory / "SKELETON.MNU")) << c.what;
    EXPECT_EQ(kData, ReadFile(directory / "SKELETON.DAT")) << c.what;
  }
}

// The names of a garbage file that has line ends in it are shown byte for byte as glyphs.
TEST(BadFilesTest, GarbageNamesShowAsGlyphs) {
  TempDirectory directory;
  std::string names;
  for (int n = 0; n < 20; ++n) {
    for (int i = 0; i < 30; ++i) {
      char c = static_cast<char>((n * 30 + i) % 256);
      names += c == '\r' || c == '\x1a' ? '.' : c;
    }
    names += "\r\n";
  }
  WriteFile(directory / "SKELETON.MNU", names);
  WriteFile(directory / "SKELETON.DAT", kData);
  test::Run run = RunScript(directory.path(), AfterBanners(""));
  for (int n = 1; n <= 20; ++n) {
    int row = n <= 10 ? 12 + n : 2 + n;
    int column = n <= 10 ? 6 : 47;
    for (int i = 0; i < 30; ++i) {
      EXPECT_EQ(static_cast<unsigned char>(names[(n - 1) * 32 + i]),
                CellAt(run.screen(), row, column + i).code)
          << "name " << n << " character " << i + 1;
    }
  }
}

// A directory, a FIFO or a device where a file should be is refused with a report, without
// waiting on it, and nothing is put in its place.
TEST(BadFilesTest, AnythingButARegularFileIsRefused) {
  struct Case {
    const char* file;
    std::string keys;
  } places[] = {
      {"SKELETON.MNU", ""},
      {"SKELETON.DAT", ""},
      {"SKELETON.BAS", "2<enter>1<enter>3<enter><enter>"},
  };
  for (const Case& place : places) {
    for (bool fifo : {false, true}) {
      TempDirectory directory;
      std::filesystem::path path = directory / place.file;
      if (std::string(place.file) != "SKELETON.MNU") WriteFile(directory / "SKELETON.MNU", kNames);
      if (std::string(place.file) != "SKELETON.DAT") WriteFile(directory / "SKELETON.DAT", kData);
      if (fifo) {
        ASSERT_EQ(0, ::mkfifo(path.c_str(), 0600));
      } else {
        std::filesystem::create_directory(path);
        WriteFile(path / "inside", "kept");
      }
      auto before = Snapshot(directory.path());
      test::Run run = RunScript(directory.path(), AfterBanners(place.keys));
      std::string what = std::string(place.file) + (fifo ? " as a FIFO" : " as a directory");
      bool written = std::string(place.file) == "SKELETON.BAS";
      std::string report = std::string(place.file) + (written ? ": cannot write: " : ": cannot read: ") +
                           (fifo ? "Not a regular file" : "Is a directory");
      if (std::string(place.file) == "SKELETON.BAS") {
        // A failed generation is reported on row 24 and the run goes on; the input then
        // ends there, and the skeleton is saved unchanged.
        EXPECT_TRUE(run.end.inputEnded) << what;
        EXPECT_EQ("", run.end.report) << what;
        EXPECT_EQ(report, RowText(run.screen(), 24).substr(0, report.size())) << what;
      } else {
        EXPECT_EQ(1, run.end.status) << what;
        EXPECT_EQ(report, run.end.report) << what;
      }
      EXPECT_EQ("", Changes(before, Snapshot(directory.path()))) << what;
    }
  }
}

// A symlinked SKELETON.MNU stays a link; the names file it points at is replaced.
TEST(BadFilesTest, ALinkedNamesFileKeepsItsLink) {
  for (bool dangling : {false, true}) {
    TempDirectory directory;
    std::filesystem::create_directory(directory / "shared");
    if (!dangling) WriteFile(directory / "shared" / "names", kNames);
    std::filesystem::create_symlink("shared/names", directory / "SKELETON.MNU");
    WriteFile(directory / "SKELETON.DAT", kData);
    test::Run run = RunScript(directory.path(), AfterBanners("1<enter>LINKED<enter><esc>"));
    std::string names = kNames;
    names.replace(0, 6, "LINKED");
    std::map<std::string, std::string> expected{{"SKELETON.DAT", kData},
                                                {"SKELETON.MNU", "link to shared/names"},
                                                {"shared", "directory"}};
    // The first use creates files only in the catalogue's own directory: a link that leads
    // nowhere is reported as one, and left.
    if (dangling) {
      EXPECT_EQ(1, run.end.status);
      EXPECT_EQ("SKELETON.MNU: cannot read: a dangling link: shared/names does not exist", run.end.report);
    } else {
      EXPECT_TRUE(run.end.inputEnded) << run.end.report;
      expected["shared/names"] = names;
    }
    EXPECT_EQ("", Changes(expected, Snapshot(directory.path())))
        << (dangling ? "dangling link" : "link");
  }
}

// What a run in a child process reported: its status and report line, then row 24 (without
// its trailing blanks) of each screen taken with <snap>, each after a "|".
std::string RunWithFileSizeLimit(const std::filesystem::path& directory, std::string_view keys,
                                 rlim_t limit) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return "no pipe";
  pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    // A write past the limit then fails with EFBIG, as on a full disk, instead of killing.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit fileSize{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &fileSize);
    test::Run run = RunScript(directory, AfterBanners(keys));
    std::string outcome = std::to_string(run.end.status) + " " + run.end.report;
    for (const Screen& screen : run.program->console.terminal.headless.snapshots) {
      outcome += "|" + test::MessageRows(screen);
    }
    (void)!::write(pipeEnds[1], outcome.data(), outcome.size());
    ::_exit(0);
  }
  return test::ReadChildOutcome(pipeEnds, child);
}

// kData with skeleton n blanked by the fill: 24 blank rows, and " 70000" over the start of
// the colour record.
std::string FilledData(int n) {
  std::string data = kData;
  size_t first = static_cast<size_t>(n - 1) * 25 * 80;
  data.replace(first, 24 * 80, std::string(24 * 80, ' '));
  data.replace(first + 24 * 80, 6, " 70000");
  return data;
}

// A full disk for real, at every write the program makes: files may not grow past a limit
// below the size of the file being written. Where nothing is lost yet (a start-up) the run
// ends; a failed save, renaming or generation is reported on row 24 until a key and the user
// is back in the menu; a save whose new copy finds no room writes the records in place.
TEST(BadFilesTest, AFullDiskAtEveryWriteKeepsTheOldFilesOrTheWork) {
  // Row 24 of the two menus, their answer fields drawn.
  const std::string catalogue = "Function: - 1-Change Skeleton Names  2-Select Skeleton  3-Exit";
  const std::string functions = "Type your selection and press ENTER" + std::string(24, ' ') + "-";
  struct Case {
    const char* write;
    bool namesThere, dataThere;
    std::string keys;
    rlim_t limit;
    std::string outcome;
    std::string data = kData;        // SKELETON.DAT afterwards
    std::string dataBefore = kData;  // and before
    int kept = 0;  // the skeleton the recovery file keeps afterwards, filled; 0 for no file
  } cases[] = {
      {"first use: names", false, false, "", 100, "1 SKELETON.MNU: cannot write: the file would exceed the size limit"},
      {"first use: data", true, false, "", 20000, "1 SKELETON.DAT: cannot write: the file would exceed the size limit"},
      // The end of input after the report tries the names once more.
      // The recovery file finds no room either, and says so (its name on row 23) before the names
      // file; the key after it goes on to the next name.
      {"renaming", true, true, "1<enter>x<enter><snap><enter><esc><snap><enter><snap>", 100,
       "1 SKELETON.MNU: cannot write: the file would exceed the size limit; the skeleton names are "
       "not saved|SKELETON.keyform-recover: cannot write: the file would exceed the size limit / "
       "No crash copy now: a crash would lose the work since the last save.|SKELETON.MNU: cannot write: the file would exceed the size limit|" + catalogue},
      // A failure that ends the run also tries the names once more, and names them when lost.
      {"renaming, then a load that fails", true, true,
       "1<enter>x<enter><snap><enter><esc><snap><enter>2<enter>2<enter>", 100,
       "1 SKELETON.DAT: cannot read: Input past end (39999 bytes, 40000 needed)\n"
       "SKELETON.MNU: cannot write: the file would exceed the size limit; the skeleton names are "
       "not saved|SKELETON.keyform-recover: cannot write: the file would exceed the size limit / "
       "No crash copy now: a crash would lose the work since the last save.|SKELETON.MNU: cannot write: the file would exceed the size limit",
       kData.substr(0, 39999), kData.substr(0, 39999)},
      // No room for a new copy of 40,000 bytes; the 2,000 at offset 2,000 go in place.
      {"choice 8", true, true, "2<enter>2<enter>6<enter>8<enter><snap>", 20000,
       "0 |" + catalogue, FilledData(2)},
      // The recovery file has room, and keeps the skeleton the end could not save.
      {"choice 8 past the room", true, true, "2<enter>20<enter>6<enter>8<enter><snap><enter><snap>",
       20000,
       "1 SKELETON.DAT: cannot write: the file would exceed the size limit; skeleton 20 is not saved"
       "|SKELETON.DAT: cannot write: the file would exceed the size limit|" + functions,
       kData, kData, 20},
      {"SKELETON.BAS", true, true, "2<enter>2<enter>3<enter><enter><snap><enter><snap>", 500,
       "1 SKELETON.DAT: cannot write: the file would exceed the size limit; skeleton 2 is not saved"
       "|SKELETON.BAS: cannot write: the file would exceed the size limit|" + functions},
  };
  for (const Case& c : cases) {
    TempDirectory directory;
    if (c.namesThere) WriteFile(directory / "SKELETON.MNU", kNames);
    if (c.dataThere) WriteFile(directory / "SKELETON.DAT", c.dataBefore);
    if (std::string(c.write) == "SKELETON.BAS") WriteFile(directory / "SKELETON.BAS", "old");
    auto before = Snapshot(directory.path());
    if (c.dataThere) before["SKELETON.DAT"] = c.data;
    EXPECT_EQ(c.outcome, RunWithFileSizeLimit(directory.path(), c.keys, c.limit)) << c.write;
    if (c.kept != 0) {
      FoundRecovery found = ReadRecoveryFile(FileDirectory{directory.path(), -1, {}});
      EXPECT_FALSE(found.error) << c.write;
      EXPECT_EQ(c.kept, found.contents.number) << c.write;
      EXPECT_EQ(FilledData(c.kept).substr(static_cast<size_t>(c.kept - 1) * 2000, 2000),
                found.contents.records)
          << c.write;
      std::filesystem::remove(directory / "SKELETON.keyform-recover");
    }
    EXPECT_EQ("", Changes(before, Snapshot(directory.path()))) << c.write;
  }
}

// keyform killed at random moments while it renames and saves, a few hundred times: each file
// is always one the run would have left at the end of some step, never a mix.
TEST(BadFilesTest, AKillAtAnyMomentLeavesCompleteFiles) {
  constexpr int kRounds = 5;
  constexpr int kKills = 300;
  auto keysFor = [](int rounds) {
    std::string keys;
    for (int k = 1; k <= rounds; ++k) {
      // Entry 1 renamed, then skeleton k blanked and saved: two whole-file writes a round.
      keys += "1<enter>" + std::string(1, static_cast<char>('A' + k)) + "<esc>2<enter>" +
              std::to_string(k) + "<enter>6<enter>8<enter>";
    }
    return AfterBanners(keys);
  };
  auto prepare = [](const TempDirectory& directory) {
    WriteFile(directory / "SKELETON.MNU", kNames);
    WriteFile(directory / "SKELETON.DAT", kData);
  };
  std::set<std::string> namesStates, dataStates;
  for (int rounds = 0; rounds <= kRounds; ++rounds) {
    TempDirectory directory;
    prepare(directory);
    RunScript(directory.path(), keysFor(rounds));
    namesStates.insert(ReadFile(directory / "SKELETON.MNU"));
    dataStates.insert(ReadFile(directory / "SKELETON.DAT"));
  }
  ASSERT_EQ(static_cast<size_t>(kRounds + 1), dataStates.size()) << "every round saves a change";

  TempDirectory directory;
  auto startChild = [&] {
    pid_t child = ::fork();
    if (child == 0) {
      RunScript(directory.path(), keysFor(kRounds));
      ::_exit(0);
    }
    return child;
  };
  // How long a whole run takes here, so that the kills fall anywhere within one. The machine's
  // pace changes while the test runs (other tests, other work), so a run is timed again whenever
  // a kill came after the end, and kills go on until enough have landed mid-run.
  auto timeWholeRun = [&] {
    prepare(directory);
    auto started = std::chrono::steady_clock::now();
    pid_t whole = startChild();
    ::waitpid(whole, nullptr, 0);
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 started);
  };
  std::chrono::microseconds runTime = timeWholeRun();

  std::mt19937 random(20261222);
  int killedMidRun = 0;
  int kill = 0;
  for (; kill < 10 * kKills && killedMidRun < kKills; ++kill) {
    prepare(directory);
    pid_t child = startChild();
    ASSERT_GT(child, 0);
    ::usleep(
        static_cast<useconds_t>(std::uniform_int_distribution<long>(0, runTime.count())(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    bool midRun = WIFSIGNALED(status);
    if (midRun) ++killedMidRun;
    ASSERT_TRUE(namesStates.count(ReadFile(directory / "SKELETON.MNU"))) << "kill " << kill;
    ASSERT_TRUE(dataStates.count(ReadFile(directory / "SKELETON.DAT"))) << "kill " << kill;
    for (const auto& entry : std::filesystem::directory_iterator(directory.path())) {
      std::string name = entry.path().filename();
      // A kill between creating the new file and renaming it leaves that file behind.
      bool unfinished = (name.size() == 35 && (name.starts_with("SKELETON.MNU.keyform-unsaved-") ||
                                               name.starts_with("SKELETON.DAT.keyform-unsaved-"))) ||
                        (name.size() == 47 &&
                         name.starts_with("SKELETON.keyform-recover.keyform-unsaved-"));
      // The copy of the unsaved work is as whole as the files themselves.
      bool recovery = name == "SKELETON.keyform-recover";
      if (recovery) {
        EXPECT_FALSE(ReadRecoveryFile(FileDirectory{directory.path(), -1, {}}).error) << "kill " << kill;
      }
      ASSERT_TRUE(name == "SKELETON.MNU" || name == "SKELETON.DAT" || unfinished || recovery) << name;
      if (unfinished || recovery) std::filesystem::remove(entry.path());
    }
    if (!midRun) runTime = timeWholeRun();
  }
  // Every kill counted landed while the run was still going; too few of them proves little.
  EXPECT_EQ(kKills, killedMidRun) << "in " << kill << " kills";
}

}  // namespace
}  // namespace keyform
