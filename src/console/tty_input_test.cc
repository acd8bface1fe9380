/*
 * Checks the input decoder by feeding it byte strings and comparing the whole list of keys that
 * comes out. Most tests are tables of cases run through one helper, which gives each case a fresh
 * decoder and turns a "|" in the input into a pause. Where a test needs the decoder's state
 * between calls, it feeds the pieces itself and looks at what is awaited, at the focus or at the
 * answers collected. The last test cuts random input at random places and expects the same keys as
 * from one call. All of them share one key table, which is only read.
 */
#include "console/tty_input.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "console/key_names.h"

namespace keyform {
namespace {

// A terminal description's own strings: the Linux console's F1, and one that clashes with
// what the program knows (its F5 sends what xterm sends for F6), so the terminal's wins.
const KeyTable& Table() {
  // Built on the first call and kept for the later ones. What changes while decoding lives in each
  // test's InputDecoder, so sharing the table does not tie the cases together.
  static const KeyTable table = MakeKeyTable({
      {KeySequence::kKey, "\033[[A", {true, 59}},
      {KeySequence::kKey, "\033[17~", {true, 63}},
      {KeySequence::kKey, "\177", {false, 8}},  // one byte: left to the character rules
  });
  return table;
}

// "|" in a case's input: the bytes before it arrive, then the input pauses (FinishInput).
std::vector<Key> Decode(const std::string& input) {
  // A new decoder for each input: nothing is pending and no paste runs when a case starts, so the
  // order of the cases does not matter.
  InputDecoder decoder;
  std::vector<Key> keys;
  size_t start = 0;
  // Each round feeds one piece and then finishes it. For "\033|s" the pause turns the ESC into
  // {false, 27} before the s arrives as a plain letter; without the bar the two would be Alt-S,
  // {true, 31}. With "||" the second piece is empty, which tests finishing when there is nothing
  // left to finish.
  for (size_t bar; (bar = input.find('|', start)) != std::string::npos; start = bar + 1) {
    DecodeInput(decoder, Table(), input.substr(start, bar - start), keys);
    FinishInput(decoder, Table(), keys);
  }
  // The tail is fed but not finished, so an unfinished sequence at the end of an input stays
  // pending and gives no key. A case that expects a key from a trailing ESC has to end in a bar.
  DecodeInput(decoder, Table(), input.substr(start), keys);
  return keys;
}

// Puts a space after each name; used only for the failure messages, where the wanted and the
// decoded keys are compared by eye.
std::string Names(const std::vector<Key>& keys) {
  std::string text;
  for (const Key& key : keys) text += KeyName(key) + " ";
  return text;
}

// One table row: `keys` is the complete output in order, so a surplus key fails the case just as a
// missing one does.
struct Case {
  const char* what;
  std::string input;
  std::vector<Key> keys;
};

TEST(TtyInput, TurnsBytesIntoPcKeys) {
  // Stands for input that was understood as one unit but has no key. It comes once per unit, not
  // per byte: "€中😀" is 3 + 3 + 4 bytes and gives three of these.
  const Key unknown{true, 0};
  // Keys are written as the extended flag and the code, so {true, 59} is F1 and {false, 'a'} a
  // letter; TextKey gives the character where its number is also a control code. An octal escape
  // ends after three digits, so "\0331" is ESC followed by the digit 1.
  const std::vector<Case> cases = {
      {"ASCII keeps its code", "aZ \t", {{false, 'a'}, {false, 'Z'}, {false, ' '}, {false, 9}}},
      {"typed control characters stay ordinary", "\003\010\032", {{false, 3}, {false, 8}, {false, 26}}},
      {"CR and LF are ENTER", "\r\nx\n", {{false, 13}, {false, 13}, {false, 'x'}, {false, 13}}},
      {"DEL from the Backspace key is 8", "\177", {{false, 8}}},
      {"NUL is the extended key 3, as Ctrl-2 on a PC", std::string(1, '\0'), {{true, 3}}},
      {"UTF-8 becomes CP437", "é░╔\u00a0", {{false, 130}, {false, 176}, {false, 201}, {false, 255}}},
      {"a character with a control code's number is that character, not the key",
       "←♪◘○⌂☺", {TextKey(27), TextKey(13), TextKey(8), TextKey(9), TextKey(127), TextKey(1)}},
      {"a character CP437 lacks is unknown", "€中😀", {unknown, unknown, unknown}},
      {"sequences from the program's table", "\033OP\033[21~\033[1;2P\033[1;5D\033[A\033OA\033[3~",
       {{true, 59}, {true, 68}, {true, 84}, {true, 115}, {true, 72}, {true, 72}, {true, 83}}},
      {"sequences from the terminal's table, which win", "\033[[A\033[17~\033[18~", {{true, 59}, {true, 63}, {true, 65}}},
      {"lone ESC", "\033|", {{false, 27}}},
      {"nothing pending: finishing gives nothing", "a||", {{false, 'a'}}},
      {"ESC ESC is two ESC keys", "\033\033|", {{false, 27}, {false, 27}}},
      {"ESC then a key after the input paused", "\033|s", {{false, 27}, {false, 's'}}},
      {"Alt letters used by the editor", "\033e\033r\033i\033s\033d", {{true, 18}, {true, 19}, {true, 23}, {true, 31}, {true, 32}}},
      {"ends of the three letter rows", "\033q\033p\033a\033l\033z\033m",
       {{true, 16}, {true, 25}, {true, 30}, {true, 38}, {true, 44}, {true, 50}}},
      {"Alt with Shift is the same key", "\033S\033E", {{true, 31}, {true, 18}}},
      {"Alt digits, minus and equals", "\0331\0330\033-\033=", {{true, 120}, {true, 129}, {true, 130}, {true, 131}}},
      {"Alt with a key the PC has no code for", "\033;a\033é", {unknown, {false, 'a'}, unknown}},
      {"Alt with a wide character is not Alt with its low byte", "\033\u0173\033\u2161", {unknown, unknown}},
      {"ESC before a sequence: Alt-F1, or the key itself", "\033\033OP\033\033[A", {{true, 104}, {true, 72}}},
      {"an unknown CSI sequence is swallowed whole", "\033[1;9Xa", {unknown, {false, 'a'}}},
      {"CSI with intermediates and a tilde", "\033[2 00~b", {unknown, {false, 'b'}}},
      {"ESC [ alone", "\033[|c", {unknown, {false, 'c'}}},
      {"a new ESC cuts a sequence short", "\033[1\033s", {unknown, {true, 31}}},
      {"a character cuts a sequence short and goes with it", "\033[1éa", {unknown, {false, 'a'}}},
      {"an unknown SS3 sequence", "\033Oxy", {unknown, {false, 'y'}}},
      {"SS3 with a modifier is the key ESC [ 1 ; modifier has", "\033O2P\033O5S\033O3Q\033O2R\033O5D",
       {{true, 84}, {true, 97}, {true, 105}, {true, 86}, {true, 115}}},
      {"SS3 with a modifier the key has not, or cut short: no letter typed",
       "\033O2Ax\033O4Py\033O2\033s\033O2|P", {unknown, {false, 'x'}, unknown, {false, 'y'}, unknown, {true, 31}, unknown, {false, 'P'}}},
      {"ESC O alone is Alt with a capital O", "\033O|", {{true, 24}}},
      {"ESC O then ESC", "\033O\033|", {{true, 24}, {false, 27}}},
      {"a sequence's start, then a pause", "\033[1;5|D", {unknown, {false, 'D'}}},
  };
  for (const Case& c : cases) {
    std::vector<Key> keys = Decode(c.input);
    EXPECT_EQ(c.keys, keys) << c.what << "\n  want: " << Names(c.keys) << "\n  got:  " << Names(keys);
  }
}

TEST(TtyInput, BytesThatAreNotUtf8AreTheirLatin1Characters) {
  const Key unknown{true, 0};
  // A valid character that CP437 lacks gives the unknown key, but a broken byte without a CP437
  // form gives nothing: of "\xf4\x90\x80\x80" only ô, 147, is left. The bars after \xe9 and \xd1
  // are needed because both could start a longer character and are held back until the pause. A
  // hex escape takes every hex digit that follows, hence the split literal before "b".
  const std::vector<Case> cases = {
      {"é, ÿ and Ñ from a Latin-1 terminal", "\xe9|\xff\xd1|", {{false, 130}, {false, 152}, {false, 165}}},
      {"C1 controls and × have no CP437 form: dropped", "\x80\x9f\xd7|a", {{false, 'a'}}},
      {"a lead byte cut short by ASCII (Ã has no CP437 form)", "\xc3x", {{false, 'x'}}},
      {"an overlong form and a surrogate: í and a no-break space", "\xc0\xaf\xed\xa0\x80", {{false, 161}, {false, 255}}},
      {"a stray continuation byte in text", "a\xa9" "b", {{false, 'a'}, {false, 'b'}}},
      {"a character beyond U+10FFFF: ô and dropped bytes", "\xf4\x90\x80\x80", {{false, 147}}},
      {"valid after invalid", "\xff☺", {{false, 152}, TextKey(1)}},
      {"¶ and § are CP437 20 and 21: characters", "\xb6\xa7", {TextKey(20), TextKey(21)}},
      {"a four-byte character CP437 lacks", "\xf0\x9f\x98\x80", {unknown}},
  };
  for (const Case& c : cases) {
    std::vector<Key> keys = Decode(c.input);
    EXPECT_EQ(c.keys, keys) << c.what << "\n  want: " << Names(c.keys) << "\n  got:  " << Names(keys);
  }
}

TEST(TtyInput, APasteIsTypedText) {
  // Every key of a paste is marked as pasted; from its first line end on, as its rest too (a
  // field drops those).
  auto p = [](Key key) {
    key.pasted = true;
    return key;
  };
  auto rest = [&](Key key) {
    key.pasteRest = true;
    return p(key);
  };
  // The ENTER of the first line end already counts as the paste's rest, so one constant serves for
  // each line end in the cases.
  const Key enter = rest({false, 13});
  // Inside a paste CR LF is a single ENTER, while the same two bytes typed outside one are two. In
  // the case cut by a pause, the pause ends the paste: the held "[20" comes out as pasted text
  // without its ESC, and the "1~b" after it as ordinary keys.
  const std::vector<Case> cases = {
      {"text and line ends", "\033[200~ab\r\ncd\ne\rf\033[201~", {p({false, 'a'}), p({false, 'b'}), enter, rest({false, 'c'}), rest({false, 'd'}), enter, rest({false, 'e'}), enter, rest({false, 'f'})}},
      {"an ESC inside is dropped, the rest typed", "\033[200~\033[31mX\033\033[201~\033", {p({false, '['}), p({false, '3'}), p({false, '1'}), p({false, 'm'}), p({false, 'X'})}},
      {"control bytes but a tab are dropped: nothing pasted is Backspace", "\033[200~a\b\x7f\x01\tb\0\033[201~", {p({false, 'a'}), p({false, 9}), p({false, 'b'})}},
      {"pasted glyphs are characters", "\033[200~←♪\033[201~", {p(TextKey(27)), p(TextKey(13))}},
      {"keys after the paste are keys again", "\033[200~3\r\033[201~\033[A\033|", {p({false, '3'}), enter, {true, 72}, {false, 27}}},
      {"a second paste starts with no rest", "\033[200~\ra\033[201~\033[200~b\033[201~", {enter, rest({false, 'a'}), p({false, 'b'})}},
      {"a paste's end cut by a pause longer than the paste's wait", "\033[200~a\033[20|1~b", {p({false, 'a'}), p({false, '['}), p({false, '2'}), p({false, '0'}), {false, '1'}, {false, '~'}, {false, 'b'}}},
      {"a paste whose end is lost ends at a pause", "\033[200~a||\033|", {p({false, 'a'}), {false, 27}}},
      {"an end without a start", "\033[201~x", {{false, 'x'}}},
  };
  for (const Case& c : cases) {
    std::vector<Key> keys = Decode(c.input);
    EXPECT_EQ(c.keys, keys) << c.what << "\n  want: " << Names(c.keys) << "\n  got:  " << Names(keys);
  }
  // One decoder is carried through the steps below, so their order matters: each call continues
  // from the bytes and the paste state the one before left behind.
  InputDecoder decoder;
  std::vector<Key> keys;
  DecodeInput(decoder, Table(), "\033[200~x", keys);
  EXPECT_EQ(InputWait::kPaste, PendingInput(decoder));
  DecodeInput(decoder, Table(), "\033[201", keys);
  EXPECT_EQ(InputWait::kPaste, PendingInput(decoder)) << "the start of the end waits as the paste";
  // The "~" completes the paste's end, and the two bytes after it begin a three-byte character.
  // The wait therefore changes from the paste to the character within a single call.
  DecodeInput(decoder, Table(), "~\xe2\x94", keys);
  EXPECT_EQ(InputWait::kCharacter, PendingInput(decoder));
  DecodeInput(decoder, Table(), "\x80", keys);
  EXPECT_EQ(InputWait::kNone, PendingInput(decoder));
  // The \x80 completes ─, which is 196 in CP437. It carries no pasted mark, which shows that the
  // paste had ended before it.
  EXPECT_EQ((std::vector<Key>{p({false, 'x'}), {false, 196}}), keys);
}

TEST(TtyInput, FocusReportsAreNoKeys) {
  InputDecoder decoder;
  std::vector<Key> keys;
  DecodeInput(decoder, Table(), "a\033[O", keys);
  EXPECT_TRUE(decoder.focusOut);
  DecodeInput(decoder, Table(), "\033[", keys);
  EXPECT_TRUE(decoder.focusOut) << "not before the report is whole";
  // The "I" completes the report begun in the call before, and the b after it is a key again. Then
  // a loss and a gain follow in the same call, so the flag must end up false.
  DecodeInput(decoder, Table(), "Ib\033[O\033[I", keys);
  EXPECT_FALSE(decoder.focusOut) << "the last report counts";
  EXPECT_EQ((std::vector<Key>{{false, 'a'}, {false, 'b'}}), keys);
}

// Until the device attributes come back, the terminal's reports are answers wherever they fall
// among the keys, however late; after them a cursor report's bytes are the key they spell.
TEST(TtyInput, AnswersDueAreNoKeys) {
  const Key ctrlF3{true, 96};
  struct AnswerCase {
    const char* what;
    std::string input;
    std::vector<Key> keys;
    std::string answers;
    bool stillDue;
  };
  // `answers` holds the raw bytes of the reports joined together, without the keys typed between
  // them. Only the reply ending in "c" clears the flag; the mode and cursor reports leave it set.
  // The last case differs from a mode report just in its final x instead of y, and so becomes an
  // unknown key.
  const AnswerCase cases[] = {
      {"mode and cursor reports, then the attributes", "\033[?1036;2$y\033[?1039;1$y\033[1;5R\033[1;6R\033[?62;22c",
       {}, "\033[?1036;2$y\033[?1039;1$y\033[1;5R\033[1;6R\033[?62;22c", false},
      {"keys typed among them stay keys", "a\033[?1;1$y\033[Ab\033[3;4R\033s", {{false, 'a'}, {true, 72}, {false, 'b'}, {true, 31}},
       "\033[?1;1$y\033[3;4R", true},
      {"split answers wait for their rest", "\033[?2004|;2|$|y\033[|1;5|R", {}, "\033[?2004;2$y\033[1;5R", true},
      {"after the attributes a cursor report is Ctrl-F3", "\033[?6c\033[1;5R", {ctrlF3}, "\033[?6c", false},
      {"a sequence that only starts like one is a key", "\033[1;5D\033[?1;2$x", {{true, 115}, {true, 0}}, "", true},
  };
  for (const AnswerCase& c : cases) {
    InputDecoder decoder;
    decoder.answersDue = true;
    std::vector<Key> keys;
    size_t start = 0;
    // Unlike in Decode, a bar here only cuts the input and does not finish it, since finishing
    // would turn the start of a split answer into keys.
    for (size_t bar; (bar = c.input.find('|', start)) != std::string::npos; start = bar + 1) {
      DecodeInput(decoder, Table(), c.input.substr(start, bar - start), keys);
      // The wait for an escape is the short one, after which pending bytes become keys; an answer
      // arriving slowly must not fall under it.
      EXPECT_NE(InputWait::kEscape, PendingInput(decoder)) << c.what << ": a split answer waits as a character";
    }
    DecodeInput(decoder, Table(), c.input.substr(start), keys);
    EXPECT_EQ(c.keys, keys) << c.what << "\n  want: " << Names(c.keys) << "\n  got:  " << Names(keys);
    EXPECT_EQ(c.answers, decoder.answers) << c.what;
    EXPECT_EQ(c.stillDue, decoder.answersDue) << c.what;
  }
  InputDecoder notAsked;
  std::vector<Key> keys;
  DecodeInput(notAsked, Table(), "\033[1;5R", keys);
  EXPECT_EQ(std::vector<Key>{ctrlF3}, keys) << "nothing asked: a key";
}

// However the bytes are cut into reads, the keys are the same: a character or a sequence whose
// bytes arrive apart still decodes.
TEST(TtyInput, TheKeysDoNotDependOnHowTheBytesAreCut) {
  // Sequences and characters are mostly given in parts, so that random joining makes whole, broken
  // and interrupted ones: \xc3 \xa9 is é, and \xe2 \x95 \x94 is ╔. The paste marks are whole
  // because they would seldom come together by chance.
  const std::string pieces[] = {"\033", "[", "A", "O", "P", "\xc3", "\xa9", "\xe2", "\x95", "\x94",
                                "1", ";", "5", "D", "2", "\r", "\n", "\033[200~", "\033[201~", "\xff", "~"};
  // The fixed seed makes each run try the same inputs and cuts, so a failure can be repeated.
  std::mt19937 random(11);
  for (int trial = 0; trial < 300; ++trial) {
    std::string input;
    for (int i = 0; i < 40; ++i) input += pieces[random() % std::size(pieces)];
    InputDecoder whole;
    std::vector<Key> expected;
    DecodeInput(whole, Table(), input, expected);
    InputDecoder cut;
    std::vector<Key> keys;
    for (size_t at = 0; at < input.size();) {
      // Cuts of 1 to 4 bytes fall inside characters and sequences. The last one may reach past the
      // end, where substr shortens it and the loop stops.
      size_t length = 1 + random() % 4;
      DecodeInput(cut, Table(), input.substr(at, length), keys);
      at += length;
    }
    ASSERT_EQ(expected, keys) << testing::PrintToString(input);
    // Neither decoder was finished, so bytes still held back do not show in the keys and have to
    // be compared on their own.
    EXPECT_EQ(whole.pending, cut.pending);
  }
}

}  // namespace
}  // namespace keyform
