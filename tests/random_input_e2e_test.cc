// End to end: random bytes at every screen. The real binary is brought to a screen, a large
// stream of random bytes follows, and keyform must still run and show what the same keys show
// in the headless program; after the end of input both must leave SKELETON.MNU, SKELETON.DAT
// and SKELETON.BAS byte for byte alike.
//
// Determinism: the keys the bytes make do not depend on when they arrive, except where the
// decoder waits (a lone ESC becomes ESC after 25 ms of silence, a split character or a paste
// without its end waits longer). The bytes reach keyform's standard input through a FIFO
// enlarged to hold a whole stream, written in one write: keyform never finds the input empty in
// the middle of a stream, so no wait runs out there, and its terminal glue decodes them exactly as
// the pure decoder does in one piece (which is how the test computes the headless keys; what is
// still pending at the end becomes keys on both sides, after the silence and at the end of input).
// The pane's own terminal would feed the bytes as tmux gets round to them, and a pause of 25 ms
// inside an escape sequence would change the keys; that the terminal's raw modes let every byte
// through without a signal is RandomBytesNeverEndTheRun's part. Closing the FIFO ends the input,
// which RunProgram saves exactly as the headless program's end of script.
//
// Steering: each screen's stream leaves out the keys that would take it off that screen (the
// choice that leads on, ESC where it leaves), by decoding every piece before it is taken. Where
// every answer shows messages that pause (names, the writer), ENTER is kept rarely, so that the
// stream stays quick. Sizes (in the table): 1,168 KB in all, each screen a second or two, about
// twice that under the sanitizers.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <deque>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "console/cp437.h"
#include "console/key_codes.h"
#include "console/terminal_tty.h"
#include "console/tty_input.h"
#include "shell/run_program.h"
#include "store/skeleton_files.h"
#include "test/keyform_pane.h"
#include "test/need_tool.h"
#include "test/test_support.h"
#include "test/whole_run.h"

namespace keyform {
namespace {

using test::Has;
using test::TmuxSession;

constexpr const char* kTerm = "tmux-256color";

// One screen: the bytes that bring keyform there from the catalogue, the ordinary characters
// and whether ESC must not come (they would leave it), how rarely ENTER may come, the size of
// the stream and its seed.
struct RandomScreen {
  const char* what;
  std::string path;
  std::string forbidden;  ///< ordinary characters left out
  bool noEscape;
  int enterOneIn;  ///< of the ENTER keys the stream would hold, one in this many is kept
  size_t bytes;
  unsigned seed;
};

const RandomScreen kScreens[] = {
    // Without 1, 2 or 3 no choice can be taken: every ENTER is refused.
    {"catalogue", "", "123", false, 1, 256 << 10, 1},
    // Choice 1 again and again: the names are typed and written, ESC or 20 ENTERs back.
    {"names", "1\r", "23", false, 16, 64 << 10, 2},
    // No digit but 0: no skeleton number passes the range.
    {"skeleton number", "2\r", "123456789", false, 1, 256 << 10, 3},
    {"editor", "2\r1\r2\r\r", "", true, 1, 320 << 10, 4},
    // The colour screen comes back after every preview; only ESC leaves it.
    {"colour screen", "2\r1\r7\r", "", true, 4, 128 << 10, 5},
    // Keys get their characters in a loop that only ESC leaves.
    {"chart", "2\r1\r1\r", "", true, 4, 96 << 10, 6},
    // Only choice 3 of the function menu, so the writer's line number comes back every time.
    {"writer", "2\r1\r3\r", "1245678", true, 8, 48 << 10, 7},
};

bool Allowed(const RandomScreen& screen, const std::vector<Key>& keys, std::mt19937& random) {
  for (const Key& key : keys) {
    if (key.extended) continue;
    if (key.code == kEscapeCode && screen.noEscape) return false;
    if (key.code < 128 && screen.forbidden.find(static_cast<char>(key.code)) != std::string::npos) {
      return false;
    }
    if (key.code == kEnterCode && random() % screen.enterOneIn != 0) return false;
  }
  return true;
}

// A piece of input: mostly a random byte, else what keys, Alt keys, a UTF-8 terminal's
// characters and pastes send, so that the escape sequences and pastes come up at all.
std::string RandomPiece(std::mt19937& random, const KeyTable& table) {
  int kind = static_cast<int>(random() % 100);
  if (kind < 80) return std::string(1, static_cast<char>(random() % 256));
  if (kind < 92) {
    const KeySequence& sequence = table.sequences[random() % table.sequences.size()];
    if (sequence.kind == KeySequence::kKey) return (random() % 4 == 0 ? "\033" : "") + sequence.bytes;
  }
  if (kind < 96) return "\033" + std::string(1, static_cast<char>(' ' + random() % 95));
  if (kind < 99) {
    std::string character;
    AppendUtf8(character, Cp437ToUnicode(static_cast<uint8_t>(random() % 256)));
    return character;
  }
  return random() % 2 ? "\033[200~" : "\033[201~";
}

struct RandomInput {
  std::string bytes;
  std::vector<Key> keys;  ///< what the decoder makes of them, the end of input included
};

RandomInput MakeRandomInput(const RandomScreen& screen, const KeyTable& table) {
  std::mt19937 random(screen.seed);
  InputDecoder decoder;
  RandomInput input;
  for (;;) {
    if (input.bytes.size() >= screen.bytes) {
      InputDecoder end = decoder;
      std::vector<Key> keys;
      FinishInput(end, table, keys);
      if (Allowed(screen, keys, random)) {
        input.keys.insert(input.keys.end(), keys.begin(), keys.end());
        return input;
      }
    }
    std::string piece = RandomPiece(random, table);
    InputDecoder trial = decoder;
    std::vector<Key> keys;
    DecodeInput(trial, table, piece, keys);
    if (!Allowed(screen, keys, random)) continue;
    decoder = trial;
    input.bytes += piece;
    input.keys.insert(input.keys.end(), keys.begin(), keys.end());
  }
}

std::vector<Key> Decode(const KeyTable& table, const std::string& bytes) {
  InputDecoder decoder;
  std::vector<Key> keys;
  DecodeInput(decoder, table, bytes, keys);
  FinishInput(decoder, table, keys);
  return keys;
}

// The headless run of the same session: the path, a snapshot of the screen it reaches, the
// stream, then the end of input.
test::Run RunHeadless(const std::filesystem::path& directory, const std::vector<Key>& path,
                         const std::vector<Key>& stream) {
  test::Run run;
  run.program = test::MakeProgram(directory, "");
  run.program->quick = true;
  std::deque<ScriptStep>& script = run.program->console.terminal.headless.script;
  for (const Key& key : path) script.push_back({ScriptStep::kKey, key});
  script.push_back({ScriptStep::kSnapshot, {}});
  for (const Key& key : stream) script.push_back({ScriptStep::kKey, key});
  run.end = RunProgram(*run.program);
  return run;
}

// The 80 glyphs of each of a capture's 25 rows.
std::vector<std::vector<std::string>> CaptureCells(const std::string& capture) {
  std::vector<std::vector<std::string>> rows;
  for (int row = 1; row <= kScreenRows; ++row) {
    std::string line = test::PaneRow(capture, row);
    std::vector<std::string> cells;
    for (size_t at = 0; at < line.size();) {
      size_t start = at;
      NextUtf8(line, at);
      cells.push_back(line.substr(start, at - start));
    }
    cells.resize(kScreenColumns, " ");
    rows.push_back(cells);
  }
  return rows;
}

// Whether the pane shows `screen`, but for one cell at most: the cursor glyph blinks on the
// real terminal in its own rhythm while it waits, and never in a headless run.
bool ShowsScreen(const std::string& capture, const Screen& screen) {
  std::vector<std::vector<std::string>> cells = CaptureCells(capture);
  int differences = 0;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      std::string glyph;
      AppendUtf8(glyph, Cp437ToUnicode(CellAt(screen, row, column).code));
      if (glyph != cells[row - 1][column - 1]) ++differences;
    }
  }
  return differences <= 1;
}

bool WaitForScreen(const TmuxSession& pane, const Screen& screen, std::chrono::seconds patience) {
  std::string capture = pane.WaitFor(
      [&](const std::string& text) { return ShowsScreen(text, screen); }, patience);
  if (ShowsScreen(capture, screen)) return true;
  ADD_FAILURE() << "the pane shows\n" << capture << "\ninstead of\n" << ScreenDump(screen);
  return false;
}

// The FIFO's write end once keyform's shell has opened it for reading, blocking, with room for
// `bytes` at once; -1 when that does not come.
int OpenKeyWriter(const std::filesystem::path& fifo, size_t bytes) {
  int fd = -1;
  auto deadline = std::chrono::steady_clock::now() + test::kTmuxPatience;
  while ((fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) < 0 && errno == ENXIO &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (fd < 0) return -1;
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  int size = 4096;
  while (static_cast<size_t>(size) < bytes) size *= 2;
  if (::fcntl(fd, F_SETPIPE_SZ, size) < size) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool WriteWhole(int fd, const std::string& bytes) {
  return ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

void ExpectSameFile(const std::filesystem::path& real, const std::filesystem::path& headless) {
  ASSERT_EQ(std::filesystem::exists(headless), std::filesystem::exists(real)) << real;
  EXPECT_TRUE(test::ReadFile(real) == test::ReadFile(headless)) << real << " differs";
}

class RandomInputEndToEnd : public test::TmuxTest {};

TEST_F(RandomInputEndToEnd, RandomBytesAtEveryScreenLeaveTheFilesAsTheirKeysDo) {
  std::optional<KeyTable> table = KeyTableOfTerminal(kTerm);
  ASSERT_TRUE(table) << "no terminal description " << kTerm;
  for (const RandomScreen& screen : kScreens) {
    SCOPED_TRACE(screen.what);
    RandomInput input = MakeRandomInput(screen, *table);
    test::TempDirectory real, headless, fifoDirectory;
    test::Run run = RunHeadless(headless.path(), Decode(*table, screen.path), input.keys);
    ASSERT_EQ(1u, run.program->console.terminal.headless.snapshots.size());
    ASSERT_TRUE(run.end.inputEnded) << "the headless run ended before its input: " << run.end.report;

    std::filesystem::path fifo = fifoDirectory / "keys";
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    TmuxSession pane(test::KeyformSessionCommand(real.path(), {kTerm, "", ""}, {"-q"}, fifo));
    ASSERT_TRUE(pane.started());
    int keys = OpenKeyWriter(fifo, input.bytes.size());
    ASSERT_GE(keys, 0) << "keyform's input could not be opened with room for the stream";
    ASSERT_TRUE(WriteWhole(keys, screen.path));
    ASSERT_TRUE(WaitForScreen(pane, run.program->console.terminal.headless.snapshots[0], std::chrono::seconds(20)));
    ASSERT_TRUE(WriteWhole(keys, input.bytes));
    EXPECT_TRUE(WaitForScreen(pane, run.screen(), std::chrono::seconds(120)));
    std::string capture = pane.Capture();
    EXPECT_FALSE(Has(capture, "EXIT=")) << capture;
    EXPECT_GT(test::KeyformPid(pane), 0) << "keyform is not running";
    ::close(keys);
    ASSERT_TRUE(test::WaitForExit(pane)) << pane.Capture();
    capture = pane.WaitFor("MODES=RESTORED");
    EXPECT_TRUE(Has(capture, "EXIT=0")) << capture;
    EXPECT_TRUE(Has(capture, "MODES=RESTORED")) << capture;
    for (std::string_view name : {kNamesFileName, kDataFileName, kBasicFileName}) {
      ExpectSameFile(real / name, headless / name);
    }
  }
}

}  // namespace
}  // namespace keyform
