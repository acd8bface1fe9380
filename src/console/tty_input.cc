#include "console/tty_input.h"

#include <algorithm>

#include "console/cp437.h"
#include "console/key_codes.h"
#include "console/utf8.h"

namespace keyform {
namespace {

constexpr char kEscapeByte = '\033';
constexpr int kDelCharacter = 127;  // what the Backspace key of most terminals sends
constexpr Key kEscapeKey{false, kEscapeCode};
constexpr Key kUnknownKey{true, kUnknownCode};
// ESC O with no final byte after it was Alt with a capital O, not the start of a sequence.
constexpr Key kAltShiftO{true, kAltO};
constexpr std::string_view kPasteEnd = "\033[201~";

// What xterm and tmux send, for keys that a terminal description lacks or spells otherwise.
struct SequenceKey {
  const char* bytes;
  Key key;
};
constexpr SequenceKey kSequenceKeys[] = {
    {"\033[1~", {true, kHome}},   {"\033[H", {true, kHome}},    {"\033OH", {true, kHome}},
    {"\033[4~", {true, kEnd}},    {"\033[F", {true, kEnd}},     {"\033OF", {true, kEnd}},
    {"\033[A", {true, kUp}},      {"\033OA", {true, kUp}},      {"\033[B", {true, kDown}},
    {"\033OB", {true, kDown}},    {"\033[C", {true, kRight}},   {"\033OC", {true, kRight}},
    {"\033[D", {true, kLeft}},    {"\033OD", {true, kLeft}},    {"\033[2~", {true, kInsert}},
    {"\033[3~", {true, kDelete}}, {"\033[5~", {true, kPageUp}}, {"\033[6~", {true, kPageDown}},
    {"\033[1;5D", {true, kCtrlLeft}},     {"\033[1;5C", {true, kCtrlRight}},
    {"\033[1;5F", {true, kCtrlEnd}},      {"\033[6;5~", {true, kCtrlPageDown}},
    {"\033[1;5H", {true, kCtrlHome}},     {"\033[5;5~", {true, kCtrlPageUp}},
    {"\033[Z", {true, kBackTab}},  {"\033OM", {false, kEnterCode}},  // the keypad's ENTER
};

// F1 to F10 as xterm sends them: F1-F4 end in a letter, F5-F10 in a number and "~".
constexpr const char* kFunctionKeyEnds[10] = {"P", "Q", "R", "S", "15", "17", "18", "19", "20", "21"};
// Modifier parameter and the PC code of F1 with that modifier.
struct FunctionModifier {
  int parameter;  ///< 1: none
  int firstCode;
};
constexpr FunctionModifier kFunctionModifiers[] = {
    {1, PlainF(1)}, {2, ShiftF(1)}, {5, CtrlF(1)}, {3, AltF(1)}};

std::string FunctionKeySequence(int n, int parameter) {
  std::string end = kFunctionKeyEnds[n];
  bool letter = n < 4;
  if (parameter == 1) return letter ? "\033O" + end : "\033[" + end + "~";
  std::string modifier = std::to_string(parameter);
  return letter ? "\033[1;" + modifier + end : "\033[" + end + ";" + modifier + "~";
}

// Only the PC keyboard's own keys: a wide character must not pass for the ASCII of its low byte.
Key AltKey(char32_t character) {
  if (character >= 'A' && character <= 'Z') character += 'a' - 'A';
  if (character == 0 || character > 127) return kUnknownKey;
  if (std::optional<int> code = AltCode(static_cast<char>(character))) return Key{true, *code};
  return kUnknownKey;
}

// On a PC, Alt with F1 to F10 has codes of its own; other Alt combinations keep the key's code.
Key AltOf(Key key) {
  if (key.extended && IsPlainF(key.code)) key.code = AltF(FunctionKeyNumber(key.code));
  return key;
}

Key CharacterKey(char32_t value) {
  switch (value) {
    case 0:
      return Key{true, kCtrl2};  // Ctrl-2 (NUL) is an extended key on a PC
    case '\n':
      return Key{false, kEnterCode};  // a line feed (Ctrl-J, a pasted line end) acts as ENTER
    case kDelCharacter:
      return Key{false, kBackspaceCode};
  }
  // Below 128 the keyboard's own keys and control bytes; above, characters, whatever their
  // CP437 code: "←" is 27 and "♪" 13, but neither is ESC or ENTER.
  if (value < 0x80) return Key{false, static_cast<int>(value)};
  if (std::optional<uint8_t> code = UnicodeToCp437(value)) return TextKey(*code);
  return kUnknownKey;
}

struct Match {
  const KeySequence* found = nullptr;  ///< the longest sequence the bytes start with
  bool longer = false;                 ///< the bytes are the start of a longer sequence
};

Match Lookup(const KeyTable& table, std::string_view bytes) {
  const auto& sequences = table.sequences;
  auto less = [](const KeySequence& entry, std::string_view value) { return entry.bytes < value; };
  Match match;
  for (auto it = std::lower_bound(sequences.begin(), sequences.end(), bytes, less);
       it != sequences.end() && it->bytes.size() >= bytes.size() &&
       it->bytes.compare(0, bytes.size(), bytes) == 0;
       ++it) {
    if (it->bytes.size() > bytes.size()) {
      match.longer = true;
      break;
    }
  }
  for (size_t length = std::min(bytes.size(), table.longest); length >= 2; --length) {
    std::string_view start = bytes.substr(0, length);
    auto it = std::lower_bound(sequences.begin(), sequences.end(), start, less);
    if (it != sequences.end() && it->bytes == start) {
      match.found = &*it;
      break;
    }
  }
  return match;
}

// One pass of the decoder over the bytes from `at`: `final` when no more will come in time,
// so that nothing may wait.
struct Pass {
  InputDecoder& decoder;
  const KeyTable& table;
  std::vector<Key>& keys;
  bool final;
  size_t at = 0;

  std::string_view Rest() const { return std::string_view(decoder.pending).substr(at); }
};

// The length of the character at the start of `text` for skipping it; 0 while it may still
// be completed.
size_t SkipLength(const Pass& pass, std::string_view text) {
  Utf8Character character = DecodeUtf8(text);
  if (character.status == Utf8Status::kIncomplete) return pass.final ? 1 : 0;
  return character.length;
}

// Every key goes in through here: a paste's keys are marked as pasted, and from its first line
// end on as its rest.
void Push(Pass& pass, Key key) {
  key.pasted = pass.decoder.inPaste;
  if (pass.decoder.inPaste && pass.decoder.pastePastLineEnd) key.pasteRest = true;
  pass.keys.push_back(key);
}

// A character typed or pasted; a byte that is not UTF-8 is its Latin-1 character, dropped
// where CP437 has no form for it.
bool TakeCharacter(Pass& pass) {
  std::string_view rest = pass.Rest();
  Utf8Character character = DecodeUtf8(rest);
  if (character.status == Utf8Status::kIncomplete && !pass.final) return false;
  if (character.status == Utf8Status::kValid) {
    Push(pass, CharacterKey(character.codePoint));
    pass.at += character.length;
    return true;
  }
  if (std::optional<uint8_t> code = UnicodeToCp437(static_cast<unsigned char>(rest[0]))) {
    Push(pass, TextKey(*code));
  }
  pass.at += 1;
  return true;
}

void Apply(Pass& pass, const KeySequence& sequence) {
  switch (sequence.kind) {
    case KeySequence::kKey:
      Push(pass, sequence.key);
      break;
    case KeySequence::kPasteStart:
      pass.decoder.inPaste = true;
      pass.decoder.pasteLineEnd = false;
      pass.decoder.pastePastLineEnd = false;
      break;
    case KeySequence::kPasteEnd:
      break;  // an end without a start
    case KeySequence::kFocusIn:
    case KeySequence::kFocusOut:
      pass.decoder.focusOut = sequence.kind == KeySequence::kFocusOut;
      break;
  }
  pass.at += sequence.bytes.size();
}

bool IsFinalByte(char c) { return c >= 0x40 && c <= 0x7E; }

// Where a sequence whose parameters run up to `parametersEnd` ends: past its final byte; at an
// ESC or the end of the input, which cut it short; past a stray byte, taken with it. 0 while
// more of it may still come.
size_t SequenceEnd(const Pass& pass, size_t parametersEnd) {
  std::string_view rest = pass.Rest();
  if (parametersEnd == rest.size()) return pass.final ? parametersEnd : 0;
  if (IsFinalByte(rest[parametersEnd])) return parametersEnd + 1;
  if (rest[parametersEnd] == kEscapeByte) return parametersEnd;
  size_t skip = SkipLength(pass, rest.substr(parametersEnd));
  return skip == 0 ? 0 : parametersEnd + skip;
}

// The sequence up to `end` (SequenceEnd) as `key`; nothing yet while `end` is 0.
bool TakeSequence(Pass& pass, size_t end, Key key) {
  if (end == 0) return false;
  pass.keys.push_back(key);
  pass.at += end;
  return true;
}

// A sequence the table does not know: parameters and intermediates (0x20 to 0x3F), then a
// final byte (0x40 to 0x7E). Anything else cuts it short and is taken with it, except an ESC.
bool TakeUnknownCsi(Pass& pass) {
  std::string_view rest = pass.Rest();
  size_t end = 2;
  while (end < rest.size() && rest[end] >= 0x20 && rest[end] <= 0x3F) ++end;
  return TakeSequence(pass, SequenceEnd(pass, end), kUnknownKey);
}

// ESC O, modifier digits, a final byte (konsole's Shift-F1 is ESC O 2 P): the key that
// ESC [ 1 ; digits final is, or an unknown one; never the final byte typed as a letter.
bool TakeModifiedSs3(Pass& pass) {
  std::string_view rest = pass.Rest();
  size_t digits = 2;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
  Key key = kUnknownKey;
  if (digits < rest.size() && IsFinalByte(rest[digits])) {
    std::string csi = "\033[1;" + std::string(rest.substr(2, digits - 2)) + rest[digits];
    Match match = Lookup(pass.table, csi);
    if (match.found && match.found->bytes == csi && match.found->kind == KeySequence::kKey) {
      key = match.found->key;
    }
  }
  return TakeSequence(pass, SequenceEnd(pass, digits), key);
}

bool TakeSs3(Pass& pass) {
  std::string_view rest = pass.Rest();
  if (rest.size() == 2 || rest[2] == kEscapeByte) {
    if (rest.size() == 2 && !pass.final) return false;
    pass.keys.push_back(kAltShiftO);
    pass.at += 2;
    return true;
  }
  if (rest[2] >= '0' && rest[2] <= '9') return TakeModifiedSs3(pass);
  size_t skip = SkipLength(pass, rest.substr(2));
  if (skip == 0) return false;
  pass.keys.push_back(kUnknownKey);
  pass.at += 2 + skip;
  return true;
}

enum class Answer { kNone, kIncomplete, kTaken };

// While answers are due: ESC [ row ; column R (a cursor report, which a modified F3 resembles),
// ESC [ ? mode ; state $ y (a mode report) and ESC [ ? parameters c (the device attributes,
// which come after every other answer and so end them).
Answer TakeAnswer(Pass& pass) {
  std::string_view rest = pass.Rest();
  if (!pass.decoder.answersDue || rest.size() < 2 || rest[1] != '[') return Answer::kNone;
  size_t end = 2;
  bool privateForm = end < rest.size() && rest[end] == '?';
  if (privateForm) ++end;
  while (end < rest.size() && ((rest[end] >= '0' && rest[end] <= '9') || rest[end] == ';')) ++end;
  if (end == rest.size()) return pass.final ? Answer::kNone : Answer::kIncomplete;
  bool last = false;
  if (!privateForm && rest[end] == 'R') {
    ++end;
  } else if (privateForm && rest[end] == 'c') {
    ++end;
    last = true;
  } else if (privateForm && rest[end] == '$') {
    if (end + 1 == rest.size()) return pass.final ? Answer::kNone : Answer::kIncomplete;
    if (rest[end + 1] != 'y') return Answer::kNone;
    end += 2;
  } else {
    return Answer::kNone;
  }
  pass.decoder.answers.append(rest.substr(0, end));
  if (last) pass.decoder.answersDue = false;
  pass.at += end;
  return Answer::kTaken;
}

bool TakeEscape(Pass& pass) {
  switch (TakeAnswer(pass)) {
    case Answer::kNone:
      break;
    case Answer::kIncomplete:
      return false;
    case Answer::kTaken:
      return true;
  }
  std::string_view rest = pass.Rest();
  if (rest.size() == 1) {
    if (!pass.final) return false;
    pass.keys.push_back(kEscapeKey);
    pass.at += 1;
    return true;
  }
  Match match = Lookup(pass.table, rest);
  if (match.longer && !pass.final) return false;
  if (match.found) {
    Apply(pass, *match.found);
    return true;
  }
  if (rest[1] == kEscapeByte) {
    // ESC before a key's own sequence: Alt with that key. Else the first ESC was a lone one.
    Match alt = Lookup(pass.table, rest.substr(1));
    if (alt.longer && !pass.final) return false;
    if (alt.found && alt.found->kind == KeySequence::kKey) {
      pass.keys.push_back(AltOf(alt.found->key));
      pass.at += 1 + alt.found->bytes.size();
    } else {
      pass.keys.push_back(kEscapeKey);
      pass.at += 1;
    }
    return true;
  }
  if (rest[1] == '[') return TakeUnknownCsi(pass);
  if (rest[1] == 'O') return TakeSs3(pass);
  // ESC with a character: Alt with that key.
  Utf8Character character = DecodeUtf8(rest.substr(1));
  if (character.status == Utf8Status::kIncomplete && !pass.final) return false;
  pass.keys.push_back(character.status == Utf8Status::kValid ? AltKey(character.codePoint) : kUnknownKey);
  pass.at += 1 + character.length;
  return true;
}

// Inside a paste everything is typed text: line ends are ENTER (CR LF one of them), an ESC and
// the other control bytes but a tab are dropped so that nothing pasted can act as a key, and
// only the paste's end is a sequence.
bool TakeInPaste(Pass& pass) {
  InputDecoder& decoder = pass.decoder;
  std::string_view rest = pass.Rest();
  unsigned char first = static_cast<unsigned char>(rest[0]);
  if (first == kEscapeByte) {
    if (rest.substr(0, kPasteEnd.size()) == kPasteEnd) {
      decoder.inPaste = false;
      pass.at += kPasteEnd.size();
      return true;
    }
    if (rest.size() < kPasteEnd.size() && kPasteEnd.substr(0, rest.size()) == rest && !pass.final) {
      return false;
    }
  }
  bool lineEnd = first == '\r' || first == '\n';
  if (lineEnd) {
    bool secondHalf = first == '\n' && decoder.pasteLineEnd;
    decoder.pastePastLineEnd = true;
    if (!secondHalf) Push(pass, Key{false, kEnterCode});
    decoder.pasteLineEnd = first == '\r';
    pass.at += 1;
    return true;
  }
  decoder.pasteLineEnd = false;
  if ((first < 0x20 && first != '\t') || first == kDelCharacter) {
    pass.at += 1;
    return true;
  }
  return TakeCharacter(pass);
}

bool TakeOne(Pass& pass) {
  if (pass.decoder.inPaste) return TakeInPaste(pass);
  if (pass.Rest()[0] == kEscapeByte) return TakeEscape(pass);
  return TakeCharacter(pass);
}

void Run(Pass& pass) {
  while (pass.at < pass.decoder.pending.size() && TakeOne(pass)) {
  }
  pass.decoder.pending.erase(0, pass.at);
}

void Add(KeyTable& table, KeySequence sequence) {
  // A sequence shorter than three bytes would hide ESC [, ESC O or Alt with a key.
  if (sequence.bytes.size() < 3 || sequence.bytes[0] != kEscapeByte) return;
  for (const KeySequence& entry : table.sequences) {
    if (entry.bytes == sequence.bytes) return;
  }
  table.longest = std::max(table.longest, sequence.bytes.size());
  table.sequences.push_back(std::move(sequence));
}

}  // namespace

const std::vector<KeyCapability>& KeyCapabilities() {
  static const std::vector<KeyCapability> capabilities = [] {
    std::vector<KeyCapability> list = {
        {"khome", {true, kHome}},     {"kcuu1", {true, kUp}},      {"kpp", {true, kPageUp}},
        {"kcub1", {true, kLeft}},     {"kcuf1", {true, kRight}},   {"kend", {true, kEnd}},
        {"kcud1", {true, kDown}},     {"knp", {true, kPageDown}},  {"kich1", {true, kInsert}},
        {"kdch1", {true, kDelete}},   {"kcbt", {true, kBackTab}},
        // The keypad's corners in application mode.
        {"ka1", {true, kHome}},       {"ka3", {true, kPageUp}},    {"kc1", {true, kEnd}},
        {"kc3", {true, kPageDown}},   {"kent", {false, kEnterCode}},
        {"kLFT5", {true, kCtrlLeft}}, {"kRIT5", {true, kCtrlRight}}, {"kEND5", {true, kCtrlEnd}},
        {"kNXT5", {true, kCtrlPageDown}}, {"kHOM5", {true, kCtrlHome}}, {"kPRV5", {true, kCtrlPageUp}},
    };
    // F1-F10 alone, with Shift, with Ctrl and with Alt, as terminfo numbers them.
    static const char* const kNames[] = {
        "kf1",  "kf2",  "kf3",  "kf4",  "kf5",  "kf6",  "kf7",  "kf8",  "kf9",  "kf10",
        "kf13", "kf14", "kf15", "kf16", "kf17", "kf18", "kf19", "kf20", "kf21", "kf22",
        "kf25", "kf26", "kf27", "kf28", "kf29", "kf30", "kf31", "kf32", "kf33", "kf34",
        "kf49", "kf50", "kf51", "kf52", "kf53", "kf54", "kf55", "kf56", "kf57", "kf58",
    };
    const int firstCodes[] = {PlainF(1), ShiftF(1), CtrlF(1), AltF(1)};
    for (int group = 0; group < 4; ++group) {
      for (int n = 0; n < 10; ++n) list.push_back({kNames[group * 10 + n], {true, firstCodes[group] + n}});
    }
    return list;
  }();
  return capabilities;
}

KeyTable MakeKeyTable(const std::vector<KeySequence>& terminalKeys) {
  KeyTable table;
  for (const KeySequence& sequence : terminalKeys) Add(table, sequence);
  for (const SequenceKey& entry : kSequenceKeys) Add(table, {KeySequence::kKey, entry.bytes, entry.key});
  for (const FunctionModifier& modifier : kFunctionModifiers) {
    for (int n = 0; n < 10; ++n) {
      Add(table, {KeySequence::kKey, FunctionKeySequence(n, modifier.parameter),
                  {true, modifier.firstCode + n}});
    }
  }
  Add(table, {KeySequence::kPasteStart, "\033[200~", {}});
  Add(table, {KeySequence::kPasteEnd, std::string(kPasteEnd), {}});
  Add(table, {KeySequence::kFocusIn, "\033[I", {}});
  Add(table, {KeySequence::kFocusOut, "\033[O", {}});
  std::sort(table.sequences.begin(), table.sequences.end(),
            [](const KeySequence& a, const KeySequence& b) { return a.bytes < b.bytes; });
  return table;
}

void DecodeInput(InputDecoder& decoder, const KeyTable& table, std::string_view bytes,
                 std::vector<Key>& keys) {
  decoder.pending.append(bytes);
  Pass pass{decoder, table, keys, false};
  Run(pass);
}

InputWait PendingInput(const InputDecoder& decoder) {
  // Inside a paste an ESC never acts, so the start of its end may wait as long as the rest of
  // the paste: a slow link that splits the end must not type it into the skeleton.
  if (decoder.inPaste) return InputWait::kPaste;
  if (decoder.pending.empty()) return InputWait::kNone;
  // An answer a slow link splits must not turn into keys after the short wait of an ESC.
  if (decoder.answersDue && decoder.pending.size() >= 2 && decoder.pending.compare(0, 2, "\033[") == 0) {
    return InputWait::kCharacter;
  }
  return decoder.pending[0] == kEscapeByte ? InputWait::kEscape : InputWait::kCharacter;
}

void FinishInput(InputDecoder& decoder, const KeyTable& table, std::vector<Key>& keys) {
  // A paste still running after its long wait has lost its end.
  bool pasteLost = decoder.inPaste;
  Pass pass{decoder, table, keys, true};
  Run(pass);
  if (pasteLost) decoder.inPaste = false;
}

}  // namespace keyform
