/*
 * Turns a screen of cells into the bytes that bring the terminal from the last frame to the new
 * one. RenderScreen is the way in and chooses between the size notice, a full redraw and an update
 * of the changed cells. The drawing functions place glyphs through Put, which moves the cursor,
 * sets the pen and appends the glyph; DrawCells also rewrites unchanged cells directly where that
 * beats a move. TtyFrame is the shared state, what the terminal is believed to show, so bytes and
 * frame must change together. A PC attribute becomes a Pen, and SetPen sends just its differences
 * from the frame.
 */
#include "console/tty_output.h"

#include <term.h>
// term.h names every capability as a macro; these two are words used here.
#undef lines
#undef columns

#include <algorithm>
#include <climits>

#include "console/cp437.h"
#include "console/pc_colours.h"

namespace keyform {

// Copies the text and skips each "$<...>" group; "a$<1>b" gives "ab". Null gives an empty string,
// which stands for a capability the terminal lacks.
std::string WithoutPadding(const char* text) {
  std::string result;
  if (!text) return result;
  for (const char* p = text; *p; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = p + 2;
      while (*end && *end != '>') ++end;
      // Without a closing bracket this is no padding, so the dollar sign falls through and is
      // copied like other text.
      if (*end == '>') {
        // Stands on the bracket, which the loop's own increment then steps over.
        p = end;
        continue;
      }
    }
    result += *p;
  }
  return result;
}

namespace {

constexpr int kBlack = 0;
// The colour a reset leaves. It is negative so that it equals no colour number and no RGB value.
constexpr int kDefaultColour = -1;

// The colours and attributes one glyph is drawn with, in the terminal's own numbers. A Pen made
// with no values is the state right after a reset.
struct Pen {
  int foreground = kDefaultColour, background = kDefaultColour;
  bool bold = false, blink = false, reverse = false;
};

// The glyph of every CP437 code as UTF-8, made once.
const std::array<std::string, 256>& Glyphs() {
  static const std::array<std::string, 256> glyphs = [] {
    std::array<std::string, 256> table;
    for (int code = 0; code < 256; ++code) AppendUtf8(table[code], Cp437ToUnicode(static_cast<uint8_t>(code)));
    return table;
  }();
  return glyphs;
}

// An empty capability stays empty, so callers can tell "not offered" from a real move. The
// expanded text is copied into a string at once because tiparm reuses its buffer. A capability
// with one parameter does not look at the second.
std::string WithParameters(const std::string& capability, int first, int second = 0) {
  if (capability.empty()) return "";
  return WithoutPadding(tiparm(capability.c_str(), first, second));
}

// Gives the value that Pen and TtyFrame store and compare. PC colour 14, bright yellow, is 3 + 8 =
// 11 on a terminal with 16 or more colours; with 8 colours it stays 3, and CellPen adds bold for a
// bright foreground.
int ColourNumber(const TtyCapabilities& capabilities, int pcColour) {
  if (capabilities.directColour) return PcColourRgb(pcColour) | kDirectColourFlag;
  int colour = AnsiColourOfPc(pcColour);
  // The border has no bright form on an 8-colour terminal.
  if (pcColour >= 8 && capabilities.colours >= 16) colour += 8;
  return colour;
}

// Direct colour needs no setForeground or setBackground, because ColourText writes those sequences
// itself. Otherwise both strings must exist, or a cell could get one of its two colours without
// the other.
bool HasColours(const TtyCapabilities& capabilities) {
  return capabilities.directColour ||
         (capabilities.colours >= 8 && !capabilities.setForeground.empty() &&
          !capabilities.setBackground.empty());
}

// Without colours: bright as bold, a coloured background as reverse video; with only 8
// colours, bright as bold.
Pen CellPen(const TtyCapabilities& capabilities, uint8_t attribute) {
  int foreground = AttributeForeground(attribute);
  int background = AttributeBackground(attribute);
  Pen pen;
  pen.blink = AttributeBlinks(attribute);
  if (HasColours(capabilities)) {
    pen.foreground = ColourNumber(capabilities, foreground);
    pen.background = ColourNumber(capabilities, background);
    // Bold stands for brightness just where no bright colour number exists; elsewhere the colour
    // itself is already the bright one.
    pen.bold = foreground >= 8 && !capabilities.directColour && capabilities.colours < 16;
  } else {
    pen.bold = foreground >= 8;
    pen.reverse = background != 0;
  }
  return pen;
}

// The margin is made of blanks, so its foreground is not seen; fixing it at black makes the pen
// depend on the border colour alone. Without colours the margin gets the default pen.
Pen BorderPen(const TtyCapabilities& capabilities, int border) {
  Pen pen;
  if (!HasColours(capabilities)) return pen;
  pen.foreground = ColourNumber(capabilities, kBlack);
  pen.background = ColourNumber(capabilities, border);
  return pen;
}

// Must not be given kDefaultColour: -1 has every bit set, the RGB flag too, and would come out as
// white. SetPen keeps to this by resetting first whenever a colour goes back to the default.
std::string ColourText(const TtyCapabilities& capabilities, int colour, bool foreground) {
  if (colour & kDirectColourFlag) {
    // The mask drops the flag and leaves red, green and blue in one byte each: AA5500 gives
    // 170;85;0.
    int rgb = colour & 0xFFFFFF;
    return std::string(foreground ? "\033[38;2;" : "\033[48;2;") + std::to_string(rgb >> 16) +
           ";" + std::to_string((rgb >> 8) & 0xFF) + ";" + std::to_string(rgb & 0xFF) + "m";
  }
  return WithParameters(foreground ? capabilities.setForeground : capabilities.setBackground, colour);
}

// What the drawing functions pass along during one render. The frame is the caller's own, updated
// as bytes are appended, so each later step sees where the earlier ones left the cursor and the
// pen.
struct Output {
  TtyFrame& frame;
  const TtyCapabilities& capabilities;
  std::string bytes;
};

void SetPen(Output& out, const Pen& pen) {
  TtyFrame& frame = out.frame;
  // No capability here switches a single attribute off or goes back to a default colour, so these
  // changes need a full reset, as does a pen that is not known.
  bool reset = !frame.penKnown || (frame.bold && !pen.bold) || (frame.blink && !pen.blink) ||
               (frame.reverse && !pen.reverse) ||
               (pen.foreground == kDefaultColour && frame.foreground != kDefaultColour) ||
               (pen.background == kDefaultColour && frame.background != kDefaultColour);
  if (reset) {
    out.bytes += out.capabilities.resetAttributes.empty() ? "\033[m" : out.capabilities.resetAttributes;
    frame.penKnown = true;
    // The reset also took away whatever the new pen still wants. Recording the bare state makes
    // the comparisons below send it again: from bold blue to plain blue sends the reset and then
    // blue.
    frame.foreground = frame.background = kDefaultColour;
    frame.bold = frame.blink = frame.reverse = false;
  }
  const TtyCapabilities& capabilities = out.capabilities;
  // A terminal may lack any of these strings. Then nothing is sent, but the frame still records
  // the attribute as set, so that equal pens go on comparing as equal.
  if (pen.bold && !frame.bold) out.bytes += capabilities.bold;
  if (pen.blink && !frame.blink) out.bytes += capabilities.blink;
  if (pen.reverse && !frame.reverse) out.bytes += capabilities.reverse;
  if (pen.foreground != frame.foreground) out.bytes += ColourText(capabilities, pen.foreground, true);
  if (pen.background != frame.background) out.bytes += ColourText(capabilities, pen.background, false);
  frame.bold = pen.bold;
  frame.blink = pen.blink;
  frame.reverse = pen.reverse;
  frame.foreground = pen.foreground;
  frame.background = pen.background;
}

bool PenIs(const TtyFrame& frame, const Pen& pen) {
  return frame.penKnown && frame.foreground == pen.foreground && frame.background == pen.background &&
         frame.bold == pen.bold && frame.blink == pen.blink && frame.reverse == pen.reverse;
}

std::string Repeated(const std::string& text, int count) {
  std::string result;
  for (int i = 0; i < count; ++i) result += text;
  return result;
}

// Along one axis: the address of `position`, or `distance` single steps (forward when it is
// positive) where they are shorter; "" when the terminal has neither.
std::string AxisMove(const std::string& address, int position, const std::string& forward,
                     const std::string& backward, int distance) {
  // Steps replace the address when strictly shorter, or when there is no address. Going back three
  // columns takes three bytes with "\b" against the four of "\033[5G"; at four columns the two tie
  // and the address stays.
  std::string move = WithParameters(address, position);
  const std::string& step = distance > 0 ? forward : backward;
  if (!step.empty() && (move.empty() || step.size() * std::abs(distance) < move.size())) {
    move = Repeated(step, std::abs(distance));
  }
  return move;
}

// The shortest of the moves the terminal offers from where its cursor is.
std::string Move(const TtyFrame& frame, const TtyCapabilities& capabilities, int line, int column) {
  // The full address works from any position, so it is the fallback and the length the other moves
  // must beat; on a tie it stays.
  std::string best = WithParameters(capabilities.cursorAddress, line, column);
  auto consider = [&](std::string candidate) {
    if (candidate.size() < best.size()) best = std::move(candidate);
  };
  // With the cursor's place unknown, relative steps have no starting point.
  if (frame.cursorLine < 0 || frame.cursorColumn < 0) return best;
  int across = column - frame.cursorColumn;
  int down = line - frame.cursorLine;
  // Rows first, then columns: each part is at its shortest on its own.
  std::string vertical;
  if (down != 0) {
    vertical = AxisMove(capabilities.rowAddress, line, capabilities.cursorDown,
                        capabilities.cursorUp, down);
    if (vertical.empty()) return best;
  }
  std::string horizontal;
  if (across != 0) {
    horizontal = AxisMove(capabilities.columnAddress, column, capabilities.cursorRight,
                          capabilities.cursorLeft, across);
    // A carriage return reaches column 0 from anywhere on the line. Together with one step down it
    // makes "\n\r", two bytes where the full address "\033[6;1H" takes six.
    if (column == 0 && !capabilities.carriageReturn.empty() &&
        (horizontal.empty() || capabilities.carriageReturn.size() < horizontal.size())) {
      horizontal = capabilities.carriageReturn;
    }
    if (horizontal.empty()) return best;
  }
  consider(vertical + horizontal);
  return best;
}

void MoveTo(Output& out, int line, int column) {
  TtyFrame& frame = out.frame;
  if (frame.cursorLine == line && frame.cursorColumn == column) return;
  out.bytes += Move(frame, out.capabilities, line, column);
  frame.cursorLine = line;
  frame.cursorColumn = column;
}

// The terminal's last cell scrolls the screen when written, unless the cursor waits there.
bool Writable(const Output& out, int line, int column) {
  const TtyCapabilities& capabilities = out.capabilities;
  bool lastCell = line == out.frame.lines - 1 && column == out.frame.columns - 1;
  return !(lastCell && capabilities.autoMargins && !capabilities.lastColumnGlitch);
}

void Put(Output& out, int line, int column, const Pen& pen, const std::string& glyph) {
  if (!Writable(out, line, column)) return;
  MoveTo(out, line, column);
  SetPen(out, pen);
  out.bytes += glyph;
  TtyFrame& frame = out.frame;
  // The cursor's place is known as long as it stays on the line. After the last column it is
  // marked unknown, which makes the next move a full address.
  if (column + 1 < frame.columns) {
    frame.cursorColumn = column + 1;
  } else {
    frame.cursorLine = frame.cursorColumn = -1;  // waiting in the last column, or wrapped
  }
}

struct Placement {
  int top = 0, left = 0;
};

// Half of the spare room goes above and to the left, rounded down. On 30 lines by 101 columns the
// top is 2 and the left 10, which leaves 3 lines below and 11 columns to the right.
Placement Place(int lines, int columns) {
  return {std::max(0, (lines - kScreenRows) / 2), std::max(0, (columns - kScreenColumns) / 2)};
}

bool InsideScreen(const Placement& placement, int line, int column) {
  return line >= placement.top && line < placement.top + kScreenRows && column >= placement.left &&
         column < placement.left + kScreenColumns;
}

void DrawMargin(Output& out, const Placement& placement, int border) {
  Pen pen = BorderPen(out.capabilities, border);
  for (int line = 0; line < out.frame.lines; ++line) {
    for (int column = 0; column < out.frame.columns; ++column) {
      if (InsideScreen(placement, line, column)) {
        // Jumps to the screen's last column, and the loop's increment then lands on the first
        // margin cell to its right: with left at 10, from 10 to 89 and on to 90.
        column = placement.left + kScreenColumns - 1;
        continue;
      }
      Put(out, line, column, pen, " ");
    }
  }
}

// Cells up to the next changed one on the same line that are cheaper to write again than to
// move across: all of them already in the pen.
bool RewriteCheaper(const Output& out, const Screen& screen, int from, int to, const std::string& move) {
  // The cost is counted in UTF-8 bytes, not cells, as one box glyph takes three. A tie goes to the
  // move. A cell with another pen rules rewriting out, because its colour change would have to be
  // sent as well.
  size_t cost = 0;
  for (int i = from; i < to; ++i) {
    if (!PenIs(out.frame, CellPen(out.capabilities, screen.cells[i].attribute))) return false;
    cost += Glyphs()[screen.cells[i].code].size();
    if (cost >= move.size()) return false;
  }
  return true;
}

void DrawCells(Output& out, const Placement& placement, const Screen& screen, bool everything) {
  const auto& glyphs = Glyphs();
  for (int i = 0; i < kScreenRows * kScreenColumns; ++i) {
    const Cell& cell = screen.cells[i];
    if (!everything && cell == out.frame.screen.cells[i]) continue;
    int line = placement.top + i / kScreenColumns;
    int column = placement.left + i % kScreenColumns;
    TtyFrame& frame = out.frame;
    int rowStart = i - i % kScreenColumns;
    // Rewriting works forward along one row, from a cursor inside the screen area. In the margin
    // there is no cell to write again.
    if (frame.cursorLine == line && frame.cursorColumn >= placement.left && frame.cursorColumn < column) {
      // Turns the cursor's column back into a cell index: in row 2 with left at 10, column 15 is
      // 160 + 15 - 10 = 165.
      int from = rowStart + frame.cursorColumn - placement.left;
      std::string move = Move(frame, out.capabilities, line, column);
      if (RewriteCheaper(out, screen, from, i, move)) {
        // No pen is set here because RewriteCheaper found each of these cells in the current one.
        // Once the column is updated, Put finds the cursor in place and sends no move.
        for (int j = from; j < i; ++j) out.bytes += glyphs[screen.cells[j].code];
        frame.cursorColumn = column;
      }
    }
    Put(out, line, column, CellPen(out.capabilities, cell.attribute), glyphs[cell.code]);
  }
}

void DrawNotice(Output& out) {
  TtyFrame& frame = out.frame;
  // Forgetting the pen forces a reset before the clear, so a terminal that erases in the current
  // background does not fill itself with the last cell's colour.
  frame.penKnown = false;
  SetPen(out, Pen{});
  out.bytes += out.capabilities.clearScreen;
  frame.cursorLine = frame.cursorColumn = -1;
  if (out.capabilities.clearScreen.empty()) {
    // Without a clear, blank every line.
    for (int line = 0; line < frame.lines; ++line) {
      for (int column = 0; column < frame.columns; ++column) Put(out, line, column, Pen{}, " ");
    }
  }
  std::string notice = SizeNotice(frame.lines, frame.columns);
  // The notice is plain ASCII and no longer than the width, so one byte is one column.
  for (int column = 0; column < static_cast<int>(notice.size()); ++column) {
    Put(out, 0, column, Pen{}, std::string(1, notice[column]));
  }
}

}  // namespace

std::string SizeNotice(int lines, int columns) {
  const std::string notices[] = {
      "Please make the terminal at least 80 by 25 (it is " + std::to_string(columns) + " by " +
          std::to_string(lines) + ").",
      "Please make the terminal 80 by 25.",
      "Need 80 by 25",
  };
  // The forms run from long to short, so the first that fits is the longest. The cut below them
  // needs the max: a negative width, taken as an unsigned length, would let the whole text
  // through.
  for (const std::string& notice : notices) {
    if (static_cast<int>(notice.size()) <= columns) return notice;
  }
  return notices[2].substr(0, std::max(0, columns));
}

std::string RenderScreen(TtyFrame& frame, const TtyCapabilities& capabilities, const Screen& screen,
                         int lines, int columns) {
  Output out{frame, capabilities, ""};
  // Has to be worked out before the new size is stored. The size is stored before any drawing,
  // because Put and the margin read it from the frame.
  bool resized = lines != frame.lines || columns != frame.columns;
  frame.lines = lines;
  frame.columns = columns;
  if (lines < kScreenRows || columns < kScreenColumns) {
    if (!frame.notice || resized) DrawNotice(out);
    frame.notice = true;
    // The notice has overwritten the screen, so the next render with enough room draws everything.
    // Until then the same notice is sent again just when the size changes.
    frame.valid = false;
    return out.bytes;
  }
  bool everything = !frame.valid || frame.notice || resized;
  if (!everything && screen == frame.screen) return "";
  Placement placement = Place(lines, columns);
  if (everything) {
    // What the terminal showed is past: clear it, in the border colour where that fills.
    frame.penKnown = false;
    // The pen must be set before the clear, since a terminal with backColourErase fills with the
    // background in force at that moment.
    SetPen(out, capabilities.backColourErase ? BorderPen(capabilities, screen.border) : Pen{});
    out.bytes += capabilities.clearScreen;
    frame.cursorLine = frame.cursorColumn = -1;
  }
  // The clear has then already painted the border colour everywhere. Otherwise the margin is drawn
  // as blanks, on a full redraw and whenever the border colour changes.
  bool marginFilled = everything && capabilities.backColourErase && !capabilities.clearScreen.empty();
  if (!marginFilled && (everything || screen.border != frame.screen.border)) {
    DrawMargin(out, placement, screen.border);
  }
  DrawCells(out, placement, screen, everything);
  frame.screen = screen;
  frame.valid = true;
  frame.notice = false;
  return out.bytes;
}

}  // namespace keyform
