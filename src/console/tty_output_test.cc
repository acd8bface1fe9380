/*
 * Checks the renderer in two ways: some tests compare its bytes with exact strings, others feed
 * them to an Emulator and look at the cells it ends up with. The capability functions describe
 * terminals of different abilities, and tests change single fields of them. A TtyFrame carried
 * from one RenderScreen call to the next makes the later call an update, while Fresh starts from
 * an empty frame and gives the full drawing to compare with. Emulator and frame must see the same
 * renders in the same order, or their cursors and pens drift apart, unless a full redraw starts
 * both anew.
 */
#include "console/tty_output.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "console/cp437.h"

namespace keyform {
namespace {

// xterm-256color's strings, as terminfo spells them.
TtyCapabilities Xterm256() {
  // backColourErase stays false here, so the margin has to be drawn as blanks; Xterm8 covers the
  // other way.
  TtyCapabilities c;
  c.cursorAddress = "\033[%i%p1%d;%p2%dH";
  c.cursorLeft = "\b";
  c.cursorRight = "\033[C";
  c.cursorUp = "\033[A";
  c.cursorDown = "\n";
  c.carriageReturn = "\r";
  c.columnAddress = "\033[%i%p1%dG";
  c.rowAddress = "\033[%i%p1%dd";
  c.clearScreen = "\033[H\033[2J";
  // Three ranges: below 8 the number follows a 3, below 16 the number less 8 follows a 9, and
  // above that it is sent as 38;5;n. Colour 11 therefore gives "\033[93m".
  c.setForeground = "\033[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
  c.setBackground = "\033[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m";
  c.resetAttributes = "\033[m";
  c.bold = "\033[1m";
  c.blink = "\033[5m";
  c.reverse = "\033[7m";
  c.colours = 256;
  c.autoMargins = true;
  c.lastColumnGlitch = true;
  return c;
}

// Eight colours and no bright ones, so brightness has to come from bold. With backColourErase set,
// the clear is what paints the margin.
TtyCapabilities Xterm8() {
  TtyCapabilities c = Xterm256();
  c.setForeground = "\033[3%p1%dm";
  c.setBackground = "\033[4%p1%dm";
  c.colours = 8;
  c.backColourErase = true;
  return c;
}

// Both colour strings are gone, so attributes can show just as bold, blink and reverse.
TtyCapabilities Monochrome() {
  TtyCapabilities c = Xterm256();
  c.setForeground.clear();
  c.setBackground.clear();
  c.colours = 0;
  return c;
}

// A small terminal that understands what the capabilities above send: enough to check that
// the bytes leave it showing the screen, whatever moves and colour changes were chosen.
struct Emulator {
  // One cell as the terminal shows it. The pen is kept as text so that cells compare simply and a
  // failure prints readably.
  struct Cell {
    std::string glyph = " ";
    std::string pen;  // SGR state as text
    bool operator==(const Cell&) const = default;
  };
  int lines, columns;
  std::vector<Cell> cells;
  int line = 0, column = 0;
  // Models lastColumnGlitch: after a glyph in the last column the cursor waits there, and the wrap
  // happens when the next glyph comes.
  bool wrapPending = false;
  int foreground = -1, background = -1;
  bool bold = false, blink = false, reverse = false;

  Emulator(int l, int c) : lines(l), columns(c), cells(l * c) {}

  // Foreground, slash, background, then a letter for each attribute that is on: "7/0k" is 7 on 0,
  // blinking, and -1 is a default colour.
  std::string Pen() const {
    return std::to_string(foreground) + "/" + std::to_string(background) + (bold ? "b" : "") +
           (blink ? "k" : "") + (reverse ? "r" : "");
  }

  // Applies the values from left to right, as one sequence may carry several. A value the renderer
  // is not expected to send fails the test.
  void Sgr(const std::vector<int>& values) {
    for (size_t i = 0; i < values.size(); ++i) {
      int v = values[i];
      if (v == 0) {
        foreground = background = -1;
        bold = blink = reverse = false;
      } else if (v == 1) {
        bold = true;
      } else if (v == 5) {
        blink = true;
      } else if (v == 7) {
        reverse = true;
      } else if (v >= 30 && v <= 37) {
        foreground = v - 30;
      } else if (v >= 40 && v <= 47) {
        background = v - 40;
      } else if (v >= 90 && v <= 97) {
        foreground = v - 90 + 8;
      } else if (v >= 100 && v <= 107) {
        background = v - 100 + 8;
      } else if ((v == 38 || v == 48) && i + 1 < values.size()) {
        // Extended colours use up the values after them: 5 and a number, or 2 and three RGB bytes.
        // The index skips those, or they would be read as attributes of their own. RGB is stored
        // with bit 24 set, as the renderer stores it.
        int& target = v == 38 ? foreground : background;
        if (values[i + 1] == 5) {
          target = values[i + 2];
          i += 2;
        } else {
          target = (1 << 24) | values[i + 2] << 16 | values[i + 3] << 8 | values[i + 4];
          i += 4;
        }
      } else {
        ADD_FAILURE() << "SGR " << v;
      }
    }
  }

  void Csi(const std::string& parameters, char final) {
    std::vector<int> values;
    std::istringstream in(parameters);
    for (std::string value; std::getline(in, value, ';');) values.push_back(std::atoi(value.c_str()));
    // A move without a number counts as 1, so "\033[C" goes one column to the right.
    int first = values.empty() ? 1 : values[0];
    wrapPending = false;
    switch (final) {
      case 'H':
        line = (values.empty() ? 1 : values[0]) - 1;
        column = (values.size() < 2 ? 1 : values[1]) - 1;
        break;
      case 'G': column = first - 1; break;
      case 'd': line = first - 1; break;
      case 'C': column = std::min(columns - 1, column + first); break;
      case 'A': line = std::max(0, line - first); break;
      // Erased cells take the current pen, as on a terminal with backColourErase. For the others
      // the renderer resets the pen before it clears, so their blanks come out in the default
      // colours.
      case 'J': cells.assign(lines * columns, Cell{" ", Pen()}); break;
      // A bare "\033[m" means 0, the full reset.
      case 'm': Sgr(values.empty() ? std::vector<int>{0} : values); break;
      default: ADD_FAILURE() << "CSI " << parameters << final;
    }
  }

  void Feed(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size();) {
      char c = bytes[i];
      if (c == '\033') {
        // An ASSERT leaves Feed at once, so malformed bytes are reported where they start and are
        // not read as something else.
        ASSERT_EQ('[', bytes[i + 1]) << "at " << i;
        size_t end = bytes.find_first_not_of("0123456789;", i + 2);
        ASSERT_NE(std::string::npos, end);
        Csi(bytes.substr(i + 2, end - i - 2), bytes[end]);
        i = end + 1;
      } else if (c == '\b') {
        // While the cursor waits in the last column the renderer counts its place as unknown, so a
        // relative step here would mean that its bookkeeping is wrong.
        ASSERT_FALSE(wrapPending) << "backspace from the last column";
        column = std::max(0, column - 1);
        ++i;
      } else if (c == '\n') {
        line = std::min(lines - 1, line + 1);
        wrapPending = false;
        ++i;
      } else if (c == '\r') {
        column = 0;
        wrapPending = false;
        ++i;
      } else {
        // CP437 codes below 32 must arrive as their glyphs in UTF-8. A raw control byte here would
        // be obeyed by a terminal instead of shown.
        ASSERT_GE(static_cast<unsigned char>(c), 0x20) << "control byte " << int(c);
        size_t next = i;
        NextUtf8(bytes, next);
        // The wrap that was put off happens before the glyph is stored. On the last line it would
        // scroll the screen and shift everything the frame has recorded, so it fails the test.
        if (wrapPending) {
          ASSERT_LT(line, lines - 1) << "the screen would scroll";
          ++line;
          column = 0;
          wrapPending = false;
        }
        cells[line * columns + column] = Cell{bytes.substr(i, next - i), Pen()};
        if (column == columns - 1) {
          wrapPending = true;
        } else {
          ++column;
        }
        i = next;
      }
    }
  }
};

// What the emulator must show for `screen` under `capabilities`, cell by cell, written by the
// same renderer into an emulator that has never seen anything else.
std::vector<Emulator::Cell> Fresh(const TtyCapabilities& capabilities, const Screen& screen,
                                  int lines, int columns) {
  // An empty frame makes RenderScreen draw everything. As the same renderer writes both sides, the
  // comparison proves that updates agree with a full drawing; that the colours themselves are
  // right is checked by the tests with fixed values.
  TtyFrame frame;
  Emulator emulator(lines, columns);
  emulator.Feed(RenderScreen(frame, capabilities, screen, lines, columns));
  return emulator.cells;
}

// A screen of blanks in one attribute, a plain ground on which a test's own cells stand out.
Screen Filled(uint8_t attribute, int border = 0) {
  Screen screen;
  for (Cell& cell : screen.cells) cell = Cell{' ', attribute};
  screen.border = border;
  return screen;
}

std::string GlyphAt(const Emulator& emulator, int line, int column) {
  return emulator.cells[line * emulator.columns + column].glyph;
}

TEST(TtyOutput, AFirstFrameShowsEveryCellInItsColours) {
  Screen screen = Filled(0x1E, 2);  // yellow on blue, green border
  CellAt(screen, 1, 1) = Cell{201, 0x1E};   // ╔
  CellAt(screen, 25, 80) = Cell{'Z', 0x4F};  // white on red, the very last cell
  CellAt(screen, 12, 40) = Cell{'*', 0x87};  // blinking
  TtyFrame frame;
  Emulator emulator(31, 100);
  emulator.Feed(RenderScreen(frame, Xterm256(), screen, 31, 100));
  EXPECT_EQ("╔", GlyphAt(emulator, 3, 10));
  EXPECT_EQ("11/4", emulator.cells[3 * 100 + 10].pen);  // terminal colour numbers: bright yellow on blue
  // Row 25 and column 80 land at 3 + 24 = 27 and 10 + 79 = 89. This cell is not the terminal's
  // last one, as the margin goes on around it.
  EXPECT_EQ("Z", GlyphAt(emulator, 27, 89));
  EXPECT_EQ("15/1", emulator.cells[27 * 100 + 89].pen);
  EXPECT_EQ("7/0k", emulator.cells[14 * 100 + 49].pen);
  // The margin: black on the border colour, all round.
  for (int at : {0, 99, 3 * 100 + 9, 3 * 100 + 90, 30 * 100 + 99}) {
    EXPECT_EQ(" ", emulator.cells[at].glyph) << at;
    EXPECT_EQ("0/2", emulator.cells[at].pen) << at;
  }
}

// Random edits, frame after frame: the emulator always ends where a fresh drawing would, for
// every kind of terminal.
TEST(TtyOutput, ChangesLeaveTheTerminalShowingTheScreen) {
  struct Kind {
    const char* name;
    TtyCapabilities capabilities;
  };
  // The kinds are chosen to reach different branches: colour numbers, bold for bright, no colours,
  // RGB, and moves where the full address is the one choice.
  TtyCapabilities direct = Xterm256();
  direct.directColour = true;
  TtyCapabilities noMoves = Xterm256();  // cup alone
  noMoves.cursorLeft = noMoves.cursorRight = noMoves.cursorUp = noMoves.cursorDown = "";
  noMoves.columnAddress = noMoves.rowAddress = noMoves.carriageReturn = "";
  const Kind kinds[] = {{"256 colours", Xterm256()}, {"8 colours, bce", Xterm8()},
                        {"monochrome", Monochrome()}, {"direct colour", direct},
                        {"cursor address only", noMoves}};
  // A mix of plain, bright, blinking and coloured backgrounds, so that going from one cell to the
  // next often has to switch something off, which needs a reset.
  const uint8_t attributes[] = {0x07, 0x1E, 0x0F, 0x70, 0x8C, 0x4A};
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    // Seeded anew for each kind, so every kind of terminal gets the same edits and a failure can
    // be repeated.
    std::mt19937 random(7);
    // The first size leaves no margin, so the screen's last cell is the terminal's too. The second
    // leaves 5 lines and 21 columns, which cannot be shared out evenly.
    for (auto [lines, columns] : {std::pair{25, 80}, std::pair{30, 101}}) {
      TtyFrame frame;
      Emulator emulator(lines, columns);
      Screen screen = Filled(0x07);
      for (int step = 0; step < 60; ++step) {
        // About one frame in four changes many cells, which makes long runs of output; the others
        // change from one to five and exercise the moves between distant cells.
        int edits = random() % 4 == 0 ? 200 : 1 + random() % 5;
        for (int e = 0; e < edits; ++e) {
          Cell& cell = screen.cells[random() % screen.cells.size()];
          if (random() % 3 == 0) {
            // Runs along a row, as typing and the editor's cursor make them.
            int at = static_cast<int>(&cell - screen.cells.data());
            // The run keeps the attributes of its cells and changes their codes alone. It may go
            // on into the next row, and it stops at the end of the screen.
            for (int i = at; i < std::min<int>(at + 4, screen.cells.size()); ++i) {
              screen.cells[i].code = static_cast<uint8_t>('a' + random() % 26);
            }
          } else {
            cell = Cell{static_cast<uint8_t>(random() % 256), attributes[random() % 6]};
          }
        }
        if (random() % 20 == 0) screen.border = random() % 16;
        emulator.Feed(RenderScreen(frame, kind.capabilities, screen, lines, columns));
        // Stops at the first wrong frame, because the later ones build on it and would fail for
        // the same reason.
        ASSERT_TRUE(emulator.cells == Fresh(kind.capabilities, screen, lines, columns))
            << "step " << step << " at " << lines << " by " << columns;
      }
    }
  }
}

TEST(TtyOutput, ATypedCharacterAndABlinkCostAFewBytes) {
  TtyCapabilities capabilities = Xterm256();
  Screen screen = Filled(0x07);
  CellAt(screen, 5, 10) = Cell{8, 0x07};  // the editor's cursor glyph
  TtyFrame frame;
  // The bytes of the first frame are dropped; the call is there to fill the frame. It ends in the
  // last column, where the cursor counts as unknown, so the next render starts with a full
  // address.
  RenderScreen(frame, capabilities, screen, 25, 80);
  // Typed: the character where the cursor was, the cursor one on.
  CellAt(screen, 5, 10) = Cell{'a', 0x07};
  CellAt(screen, 5, 11) = Cell{8, 0x07};
  EXPECT_EQ("\033[5;10Ha◘", RenderScreen(frame, capabilities, screen, 25, 80));
  CellAt(screen, 5, 11) = Cell{'b', 0x07};
  CellAt(screen, 5, 12) = Cell{8, 0x07};
  // The cursor stands one past the old cursor glyph, so one "\b" brings it back. The pen has not
  // changed and costs nothing.
  EXPECT_EQ("\bb◘", RenderScreen(frame, capabilities, screen, 25, 80));
  // The blink puts the character back: one step left.
  CellAt(screen, 5, 12) = Cell{' ', 0x07};
  EXPECT_EQ("\b ", RenderScreen(frame, capabilities, screen, 25, 80));
  // Nothing changed: nothing sent.
  EXPECT_EQ("", RenderScreen(frame, capabilities, screen, 25, 80));
  // Two cells apart on one row: the cell between is written again, cheaper than a move.
  CellAt(screen, 5, 14) = Cell{'c', 0x07};
  // The cursor is on column 13 and the change on 14: one blank is one byte, while "\033[C" takes
  // three.
  EXPECT_EQ(" c", RenderScreen(frame, capabilities, screen, 25, 80));
  // A colour only where it differs from the terminal's.
  CellAt(screen, 5, 15) = Cell{'d', 0x1E};
  CellAt(screen, 5, 16) = Cell{'e', 0x1E};
  // The two cells share a pen, so the colours are sent once, ahead of the first.
  EXPECT_EQ("\033[93m\033[44mde", RenderScreen(frame, capabilities, screen, 25, 80));
  CellAt(screen, 6, 1) = Cell{'f', 0x1E};
  // The new cell has the attribute of the last one, so this is a move and a glyph: a line down and
  // a carriage return, the shortest way to the first column.
  EXPECT_EQ("\n\rf", RenderScreen(frame, capabilities, screen, 25, 80));
}

TEST(TtyOutput, ColoursFollowThePaletteAndTheTerminal) {
  struct Case {
    const char* what;
    TtyCapabilities capabilities;
    uint8_t attribute;
    // The bytes expected between the cursor move and the glyph.
    std::string sgr;
  };
  TtyCapabilities direct = Xterm256();
  direct.directColour = true;
  // Each from white on black: only what differs is sent.
  const Case cases[] = {
      {"brown, exact", direct, 0x06, "\033[38;2;170;85;0m"},
      {"light blue, exact", direct, 0x09, "\033[38;2;85;85;255m"},
      {"brown on 256 colours", Xterm256(), 0x06, "\033[33m"},
      {"light blue on 256 colours", Xterm256(), 0x09, "\033[94m"},
      {"light blue on 8 colours: bold blue", Xterm8(), 0x09, "\033[1m\033[34m"},
      {"brown background, exact", direct, 0x67, "\033[48;2;170;85;0m"},
      {"bright on monochrome: bold", Monochrome(), 0x0F, "\033[1m"},
      {"a background on monochrome: reverse", Monochrome(), 0x70, "\033[7m"},
      {"blinking", Xterm256(), 0x87, "\033[5m"},
  };
  for (const Case& c : cases) {
    Screen screen = Filled(0x07);
    TtyFrame frame;
    // Leaves the pen at attribute 07 and the cursor unknown. The second render therefore starts
    // with the full address and sends what differs from white on black: for 67 the background
    // alone, as the foreground is still 7.
    RenderScreen(frame, c.capabilities, screen, 25, 80);
    CellAt(screen, 1, 1) = Cell{'x', c.attribute};
    EXPECT_EQ("\033[1;1H" + c.sgr + "x", RenderScreen(frame, c.capabilities, screen, 25, 80)) << c.what;
  }
}

TEST(TtyOutput, ATooSmallTerminalShowsTheNoticeOnceAndThenTheWholeScreen) {
  TtyCapabilities capabilities = Xterm256();
  Screen screen = Filled(0x1E);
  TtyFrame frame;
  RenderScreen(frame, capabilities, screen, 25, 80);
  // A new emulator can stand for the resized terminal because the notice begins with a reset and a
  // clear and relies on nothing shown before.
  Emulator small(20, 60);
  small.Feed(RenderScreen(frame, capabilities, screen, 20, 60));
  std::string top;
  for (int column = 0; column < 60; ++column) top += GlyphAt(small, 0, column);
  // This form is exactly 60 characters long, so it also tests that a notice as wide as the
  // terminal still fits.
  EXPECT_EQ("Please make the terminal at least 80 by 25 (it is 60 by 20).", top);
  EXPECT_EQ(" ", GlyphAt(small, 1, 0));
  EXPECT_EQ("", RenderScreen(frame, capabilities, screen, 20, 60)) << "the notice again";
  // Changed while the notice is up. Nothing may be sent for it now, but it has to appear once the
  // terminal is big enough again.
  CellAt(screen, 3, 3) = Cell{'q', 0x1E};
  EXPECT_EQ("", RenderScreen(frame, capabilities, screen, 20, 60)) << "the screen while it can't show";
  Emulator back(25, 80);
  back.Feed(RenderScreen(frame, capabilities, screen, 25, 80));
  EXPECT_TRUE(back.cells == Fresh(capabilities, screen, 25, 80));
  EXPECT_EQ("q", GlyphAt(back, 2, 2));

  // The second form has 34 characters and fits 40 columns, the third has 13 and fits 20. At 6
  // columns no form fits, and the shortest is cut.
  EXPECT_EQ("Please make the terminal 80 by 25.", SizeNotice(20, 40));
  EXPECT_EQ("Need 80 by 25", SizeNotice(20, 20));
  EXPECT_EQ("Need 8", SizeNotice(20, 6));
}

TEST(TtyOutput, TheLastCellIsLeftAloneWhereWritingItWouldScroll) {
  TtyCapabilities capabilities = Xterm256();
  // autoMargins stays on, so a glyph in the last cell would wrap at once and scroll the screen.
  capabilities.lastColumnGlitch = false;
  Screen screen = Filled(0x07);
  CellAt(screen, 25, 80) = Cell{'z', 0x07};
  // The neighbour proves that the last cell alone is left out and not the end of the row.
  CellAt(screen, 25, 79) = Cell{'y', 0x07};
  TtyFrame frame;
  std::string bytes = RenderScreen(frame, capabilities, screen, 25, 80);
  EXPECT_NE(std::string::npos, bytes.find('y'));
  EXPECT_EQ(std::string::npos, bytes.find('z'));
}

TEST(WithoutPadding, DropsDelaysAndKeepsEverythingElse) {
  struct Case {
    const char* text;
    std::string expected;
  } cases[] = {
      {"\033[H\033[2J$<50>", "\033[H\033[2J"},
      {"$<5*/>\033[%i%p1%d;%p2%dH", "\033[%i%p1%d;%p2%dH"},
      {"a$<1>b$<2>c", "abc"},
      {"$<unclosed", "$<unclosed"},  // no end: not padding, sent as it is
      {"$5 and <5>", "$5 and <5>"},
      {"", ""},
      {nullptr, ""},
  };
  // A null pointer must not be streamed as text, so the message names it instead.
  for (const Case& c : cases) EXPECT_EQ(c.expected, WithoutPadding(c.text)) << (c.text ? c.text : "null");
}

}  // namespace
}  // namespace keyform
