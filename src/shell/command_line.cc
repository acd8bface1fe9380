#include "shell/command_line.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "console/write_all.h"
#include "shell/run_program.h"
#include "shell/skeleton_commands.h"
#include "store/store.h"
#include "convert/skeleton_formats.h"

#if !defined(KEYFORM_VERSION) || !defined(KEYFORM_BUG_ADDRESS)
#error "KEYFORM_VERSION and KEYFORM_BUG_ADDRESS come from CMakeLists.txt"
#endif

namespace keyform {
namespace {

// The number of words in `operands` is also the number the command requires: "N FORMAT" asks for
// exactly two. Their contents are not checked by the parser.
struct CommandRow {
  std::string_view name;
  Command command;
  std::string_view operands;  ///< one word per operand
  std::string_view help;
};

// The screens have no row, since they are what runs when no command is given. A new command needs
// a row here and a case in RunCommand.
constexpr CommandRow kCommands[] = {
    {"list", Command::kList, "", "the 20 skeleton names, one a line"},
    {"show", Command::kShow, "N", "skeleton N as 24 lines of 80 characters"},
    {"export", Command::kExport, "N FORMAT", "skeleton N as FORMAT: "},  // the formats follow
    {"import", Command::kImport, "N FILE", "skeleton N's rows and colours from FILE, - for stdin"},
};

// The long name is the key under which CommandLine::options keeps the value, whichever form was
// typed, so code that looks an option up must use it.
struct OptionRow {
  std::string_view longName;
  char shortName;             ///< 0 when there is none
  std::string_view value;     ///< what its value is called; empty for a flag
  std::string_view commands;  ///< the commands it belongs to, blank-separated; empty for all
  std::string_view choices;   ///< the values it takes, blank-separated; empty for any
  std::string_view help;
};

// One row per option: parsing, the checks and --help all read this table.
constexpr OptionRow kOptions[] = {
    {"directory", 'C', "DIR", "", "", "work in DIR: its skeleton files, and FILE names"},
    {"quick", 'q', "", "", "", "open the screens without the three banner screens"},
    {"help", 'h', "", "", "", "show this help and end"},
    {"version", 'V', "", "", "", "show the version and end"},
    {"palette", 0, "P", "", "pc terminal", "the screens' colours: pc (exact PC shades) or terminal"},
    {"color", 0, "WHEN", "show", "auto always never", "auto (colours on a terminal), always or never"},
    {"output", 'o', "FILE", "export", "", "write FILE (replaced whole)"},
    {"start", 0, "S", "export import", "", "bas: first line S; import: run from S"},
    {"cell", 0, "W", "export", "8 9", "png: cells 8 or 9 pixels wide (8)"},
    {"scale", 0, "K", "export", "1 2 3 4", "png: each pixel K by K (1)"},
    {"border", 0, "", "export", "", "png: the border colour around it"},
    {"font", 0, "FILE", "export", "", "png: a hex or PSF font (GNU Unifont)"},
    {"format", 0, "F", "import", "", "ans, bin, xb, utf8 or bas (else FILE tells)"},
    {"encoding", 0, "E", "import", "cp437 utf8", "ans: its text is cp437 or utf8 (else guessed)"},
    {"width", 0, "W", "import", "", "W columns for bin and ans without SAUCE (80)"},
    {"name", 0, "TEXT", "import", "", "rename skeleton N too (1 to 20 characters)"},
};
static_assert(kNameLength == 20, "--name's help line gives the name length");

// As GNU programs answer --version: the version, the copyright, the licence, no warranty.
constexpr std::string_view kVersionText =
    "keyform " KEYFORM_VERSION "\n"
    "Copyright (C) 2026 the keyform authors.\n"
    "License MIT: <https://opensource.org/license/mit>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// Matches the whole name; an abbreviation such as --dir is unknown. The pointer leads into the
// constant table and stays valid.
const OptionRow* FindLongOption(std::string_view name) {
  for (const OptionRow& option : kOptions) {
    if (option.longName == name) return &option;
  }
  return nullptr;
}

// The option `name` stands for, written whole or, as getopt_long takes it, shortened to a
// beginning that no other option shares; else the mistake.
const OptionRow* MatchLongOption(std::string_view name, std::string& mistake) {
  if (const OptionRow* exact = FindLongOption(name)) return exact;
  std::vector<std::string_view> matches;
  const OptionRow* match = nullptr;
  for (const OptionRow& option : kOptions) {
    if (!name.empty() && option.longName.starts_with(name)) {
      match = &option;
      matches.push_back(option.longName);
    }
  }
  if (matches.size() == 1) return match;
  if (matches.empty()) {
    mistake = "unknown option --" + std::string(name);
  } else {
    std::vector<std::string> shown;
    for (std::string_view each : matches) shown.push_back("--" + std::string(each));
    mistake = "option --" + std::string(name) + " is ambiguous: " +
              Alternatives(std::vector<std::string_view>(shown.begin(), shown.end()));
  }
  return nullptr;
}

const OptionRow* FindShortOption(char name) {
  for (const OptionRow& option : kOptions) {
    // Without the test for 0, a NUL character in an argument would match the first option that has
    // no short name.
    if (option.shortName != 0 && option.shortName == name) return &option;
  }
  return nullptr;
}

const CommandRow* FindCommand(std::string_view name) {
  for (const CommandRow& command : kCommands) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

// kScreens has no row and would get the fallback, the row of "list", so the caller must treat the
// screens separately.
const CommandRow& RowOf(Command command) {
  for (const CommandRow& row : kCommands) {
    if (row.command == command) return row;
  }
  return kCommands[0];
}

// The words of a table entry such as "auto always never".
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  while (!text.empty()) {
    // The last word has no blank after it: find then gives npos, which min turns into the length
    // of the text.
    size_t end = std::min(text.find(' '), text.size());
    // Blanks in a row give an empty piece, which is dropped, so no word in the result is ever
    // empty.
    if (end > 0) words.push_back(text.substr(0, end));
    // Steps over the word and its blank. For "8 9" the first step removes 2 characters; for the
    // "9" left over, end + 1 would be 2, and remove_prefix must not go past the single character
    // there.
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return words;
}

// Compares whole words, so "1 2 3 4" accepts "3" but not "3 4". An empty word is never found,
// which ParseCommandLine relies on for the screens.
bool HasWord(std::string_view text, std::string_view word) {
  for (std::string_view each : Words(text)) {
    if (each == word) return true;
  }
  return false;
}

std::string AlternativesOf(std::string_view text) { return Alternatives(Words(text)); }

std::string UsageLine() {
  std::string line = "Usage: keyform [-q] [-C DIR] [";
  for (const CommandRow& command : kCommands) {
    if (&command != &kCommands[0]) line += " | ";
    line += command.name;
    if (!command.operands.empty()) line += " " + std::string(command.operands);
  }
  return line + "]";
}

// Messages use the long form even when the short one was typed: a lone -C is answered with
// "--directory needs a value (DIR)".
std::string OptionName(const OptionRow& option) {
  return "--" + std::string(option.longName);
}

// --help or --version, which are answered without looking at the rest of the line.
bool AnswersAtOnce(const CommandLine& line) {
  return line.options.contains("help") || line.options.contains("version");
}

// Reads one option at `arguments[index]` (its value may be the next argument).
std::optional<std::string> ReadOption(std::span<const std::string> arguments, size_t& index,
                                      CommandLine& line) {
  const std::string& argument = arguments[index];
  auto takeValue = [&](const OptionRow& option, std::optional<std::string> attached)
      -> std::optional<std::string> {
    if (option.value.empty()) {
      if (attached) return OptionName(option) + " takes no value";
      // The first of --help and --version is the one answered.
      if (!AnswersAtOnce(line)) line.options[std::string(option.longName)] = "";
      return std::nullopt;
    }
    if (!attached) {
      if (index + 1 >= arguments.size()) {
        return OptionName(option) + " needs a value (" + std::string(option.value) + ")";
      }
      attached = arguments[++index];
    }
    line.options[std::string(option.longName)] = *attached;
    return std::nullopt;
  };
  if (argument.starts_with("--")) {
    std::string_view body = std::string_view(argument).substr(2);
    size_t equals = body.find('=');
    std::string mistake;
    const OptionRow* option = MatchLongOption(body.substr(0, equals), mistake);
    if (!option) return mistake;
    std::optional<std::string> attached;
    if (equals != std::string_view::npos) attached = std::string(body.substr(equals + 1));
    return takeValue(*option, attached);
  }
  for (size_t k = 1; k < argument.size(); ++k) {
    const OptionRow* option = FindShortOption(argument[k]);
    if (!option) return "unknown option -" + std::string(1, argument[k]);
    if (!option->value.empty()) {
      std::optional<std::string> attached;
      if (k + 1 < argument.size()) attached = argument.substr(k + 1);
      return takeValue(*option, attached);
    }
    takeValue(*option, std::nullopt);
  }
  return std::nullopt;
}

std::optional<std::string> CheckCommand(const std::vector<std::string>& words, CommandLine& line) {
  // No words at all is valid and leaves the command at its default, the screens.
  if (words.empty()) return std::nullopt;
  const CommandRow* command = FindCommand(words[0]);
  if (!command) return "unknown command '" + words[0] + "'";
  line.command = command->command;
  line.operands.assign(words.begin() + 1, words.end());
  size_t wanted = Words(command->operands).size();
  if (line.operands.size() < wanted) {
    return std::string(command->name) + " needs " + std::string(command->operands);
  }
  if (line.operands.size() > wanted) {
    // operands[wanted] is the first word too many: for "show 1 2" one operand is wanted, and index
    // 1 names the '2'.
    return "too many words after " + std::string(command->name) + ": '" +
           line.operands[wanted] + "'";
  }
  return std::nullopt;
}

}  // namespace

// Two names give "8 or 9", three give "auto, always or never", one stands alone and none gives an
// empty text.
std::string Alternatives(const std::vector<std::string_view>& names) {
  std::string list;
  for (size_t i = 0; i < names.size(); ++i) {
    // Nothing goes before the first name, " or " before the last and a comma before those between.
    if (i > 0) list += i + 1 == names.size() ? " or " : ", ";
    list += names[i];
  }
  return list;
}

std::string ValueName(std::string_view text) {
  std::string name;
  for (char c : text) {
    if (c == '-' || c == '_') continue;
    name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return name;
}

std::string ExportFormatList() {
  std::vector<std::string_view> names;
  for (const ExportFormatEntry& format : ExportFormats()) names.push_back(format.name);
  return Alternatives(names);
}

ParsedCommandLine ParseCommandLine(std::span<const std::string> arguments) {
  ParsedCommandLine parsed;
  std::vector<std::string> words;
  bool optionsEnded = false;
  for (size_t index = 0; index < arguments.size() && !parsed.mistake && !AnswersAtOnce(parsed.line);
       ++index) {
    const std::string& argument = arguments[index];
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      words.push_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else {
      parsed.mistake = ReadOption(arguments, index, parsed.line);
    }
  }
  if (parsed.mistake || AnswersAtOnce(parsed.line)) return parsed;
  parsed.mistake = CheckCommand(words, parsed.line);
  if (parsed.mistake) return parsed;
  bool screens = parsed.line.command == Command::kScreens;
  std::string_view command = screens ? "" : RowOf(parsed.line.command).name;
  for (auto& [name, value] : parsed.line.options) {
    const OptionRow* option = FindLongOption(name);
    if (!option->commands.empty() && !HasWord(option->commands, command)) {
      parsed.mistake = OptionName(*option) + " belongs to " +
                       AlternativesOf(option->commands) +
                       (screens ? "" : ", not to " + std::string(command));
      break;
    }
    if (option->choices.empty()) continue;
    if (!HasWord(option->choices, ValueName(value))) {
      parsed.mistake = OptionName(*option) + " is " + AlternativesOf(option->choices) +
                       ", not '" + value + "'";
      break;
    }
    value = ValueName(value);
  }
  return parsed;
}

std::string HelpText() {
  std::string text = UsageLine() + "\n\n";
  text +=
      "Without a command, keyform opens its screens: design up to 20 screen layouts\n"
      "(skeletons) and turn them into BASIC lines. The commands work on the same\n"
      "files, SKELETON.MNU and SKELETON.DAT, without the screens.\n\nCommands:\n";
  auto column = [](std::string left, std::string_view help) {
    left.resize(std::max<size_t>(left.size() + 2, 22), ' ');
    return "  " + left + std::string(help) + "\n";
  };
  for (const CommandRow& command : kCommands) {
    std::string left = std::string(command.name);
    if (!command.operands.empty()) left += " " + std::string(command.operands);
    std::string help(command.help);
    if (command.command == Command::kExport) help += ExportFormatList();
    text += column(left, help);
  }
  text += "\nOptions:\n";
  for (const OptionRow& option : kOptions) {
    std::string left = option.shortName ? std::string("-") + option.shortName + ", " : "    ";
    left += OptionName(option);
    if (!option.value.empty()) left += " " + std::string(option.value);
    std::string help(option.help);
    if (!option.commands.empty()) help = AlternativesOf(option.commands) + ": " + help;
    text += column(left, help);
  }
  text +=
      "\nExit status: 0 done, 1 a file problem, 2 a usage error.\n"
      "See keyform(1) for the formats and the files.\n"
      "\nReport bugs to: <" KEYFORM_BUG_ADDRESS ">\n";
  return text;
}

void Say(std::string_view message) {
  size_t start = 0;
  do {
    size_t end = std::min(message.find('\n', start), message.size());
    std::string line = "keyform: " + std::string(message.substr(start, end - start)) + "\n";
    std::fputs(line.c_str(), stderr);
    start = end + 1;
  } while (start < message.size());
}

int UsageError(std::string_view mistake) {
  Say(mistake);
  std::fputs("Try 'keyform --help' for more information.\n", stderr);
  return kUsageError;
}

// The pointer leads into `run` and lives no longer than its options do. Null means not given,
// while an empty value or a flag gives a pointer to an empty string, so test the pointer and not
// the text.
const std::string* Option(const CommandRun& run, std::string_view name) {
  auto found = run.line.options.find(name);
  return found == run.line.options.end() ? nullptr : &found->second;
}

FileError StandardStreamFailure(int fd, std::string shown, std::string_view action, int error) {
  FileError failure = FileErrorFromErrno(std::move(shown), action, error);
  // RunMain leaves a standard descriptor that was closed open the wrong way round.
  if (error == EBADF && fd >= 0 && fd <= STDERR_FILENO) failure.cause += " (it is closed)";
  return failure;
}

int WriteTo(int fd, std::string_view shown, std::string_view bytes) {
  if (WriteAll(fd, bytes)) return kDone;
  return FileProblem(StandardStreamFailure(fd, std::string(shown), kCannotWrite, errno));
}

int WriteOut(std::string_view bytes) { return WriteTo(STDOUT_FILENO, "standard output", bytes); }

int FileProblem(const FileError& error) {
  Say(FileErrorReport(error));
  return kFileProblem;
}

namespace {

// The screens would show their banners and then end on the first file they make or save: a
// directory that keyform may not write, where the skeleton files are missing or could only be
// replaced by a new copy. Told at once, with the way out.
std::optional<int> CheckScreensCanWrite(const CommandRun& run) {
  if (::faccessat(AtFd(run.directory), ".", W_OK, AT_EACCESS) == 0) return std::nullopt;
  int refusal = errno;
  for (std::string_view name : {kNamesFileName, kDataFileName}) {
    if (CheckWritable(run.directory, name)) {
      FileError error = FileErrorFromErrno(DirectoryName(run.directory), kCannotWrite, refusal);
      error.cause += "; start keyform in a directory you may write, or name one with -C DIR";
      return FileProblem(error);
    }
  }
  return std::nullopt;
}

int RunCommand(CommandRun& run) {
  switch (run.line.command) {
    case Command::kScreens: {
      // Without the option the terminal's abilities decide (exact shades where it takes them).
      Palette palette = Palette::kAuto;
      if (const std::string* choice = Option(run, "palette")) {
        palette = *choice == "pc" ? Palette::kPc : Palette::kTerminal;
      }
      if (auto status = CheckScreensCanWrite(run)) return *status;
      return RunScreens(run.directory, Option(run, "quick") != nullptr, palette);
    }
    case Command::kList: return RunList(run);
    case Command::kShow: return RunShow(run);
    case Command::kExport: return RunExport(run);
    case Command::kImport: return RunImport(run);
  }
  return kUsageError;
}

}  // namespace

namespace {

// A closed 0, 1 or 2 would be taken by the next file opened, and what is read, written or said
// there would go to that file: each is opened on /dev/null, 0 for writing only and 1 for
// reading only, so that reading or writing them fails and is reported.
void OpenClosedStandardDescriptors() {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    int opened = ::open("/dev/null", (fd == STDOUT_FILENO ? O_RDONLY : O_WRONLY) | O_NOCTTY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

}  // namespace

int RunMain(int argc, char** argv) {
  OpenClosedStandardDescriptors();
  // A write past the file-size limit then fails with EFBIG and is reported as such;
  // a write to a closed pipe (`keyform list | head`) fails with EPIPE and reports itself.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
  ParsedCommandLine parsed = ParseCommandLine(arguments);
  if (parsed.mistake) return UsageError(*parsed.mistake);
  CommandRun run{parsed.line, FileDirectory{}, "the current directory"};
  if (Option(run, "help")) {
    std::string help = HelpText();
    return WriteOut(help);
  }
  if (Option(run, "version")) return WriteOut(kVersionText);
  if (const std::string* directory = Option(run, "directory")) {
    if (directory->empty()) return UsageError("-C names no directory");
    run.directory.path = *directory;
    run.directory.shownPrefix = *directory;
    run.directoryName = *directory;
  }
  // A directory that is missing or none is a file problem, named as any other; every file of
  // the command is then reached through it.
  if (auto error = OpenFileDirectory(run.directory)) return FileProblem(*error);
  int status = RunCommand(run);
  CloseFileDirectory(run.directory);
  return status;
}

}  // namespace keyform
