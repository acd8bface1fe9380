#pragma once
// keyform's command line: the options and commands, parsed by two tables that --help also
// reads, and the dispatch to the screens or a command (shell/skeleton_commands.h).
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/file_replace.h"

namespace keyform {

enum class Command { kScreens, kList, kShow, kExport, kImport };

struct CommandLine {
  Command command = Command::kScreens;
  std::vector<std::string> operands;                         ///< the words after the command
  std::map<std::string, std::string, std::less<>> options;  ///< long name to value ("" for a flag)
};

struct ParsedCommandLine {
  CommandLine line;
  std::optional<std::string> mistake;  ///< the one-line usage error, when there is one
};

/// Parses the arguments after the program name. Options may stand anywhere; "--" ends them.
ParsedCommandLine ParseCommandLine(std::span<const std::string> arguments);

/// The text of --help.
std::string HelpText();

/// The exit statuses of a run.
enum ExitStatus { kDone = 0, kFileProblem = 1, kUsageError = 2 };

/// A command to carry out: the parsed line and the directory its files are in.
struct CommandRun {
  CommandLine line;
  FileDirectory directory;    ///< where the skeleton files are, and FILE names are taken from
  std::string directoryName;  ///< how messages name it
};

/// Each line of `message` on standard error with "keyform: " before it: the one shape of
/// every report keyform prints, from the command line and from the screens' end.
void Say(std::string_view message);
/// Says `mistake` and the usage line; the usage error's status.
int UsageError(std::string_view mistake);
/// The value of option `name` (long name), or null when it was not given.
const std::string* Option(const CommandRun& run, std::string_view name);
/// The failure of `action` on standard descriptor `fd` (or another), named `shown`, for errno
/// `error`: a closed standard descriptor is said to be closed.
FileError StandardStreamFailure(int fd, std::string shown, std::string_view action, int error);
/// Writes `bytes` to `fd`, which messages call `shown`: kDone, or kFileProblem (said) when it
/// cannot.
int WriteTo(int fd, std::string_view shown, std::string_view bytes);
/// Writes `bytes` to standard output: kDone, or kFileProblem (said) when it cannot.
int WriteOut(std::string_view bytes);
/// Says the report of `error`; the file problem's status.
int FileProblem(const FileError& error);
/// "a, b or c" from the words a, b and c.
std::string Alternatives(const std::vector<std::string_view>& names);
/// A value name as the tables hold it: "UTF-8", "utf-8" and "Utf8" are "utf8", "CP437" is
/// "cp437" (case and the hyphens and underscores of common spellings do not count).
std::string ValueName(std::string_view text);
/// The export formats' names as alternatives.
std::string ExportFormatList();

/// The whole program: the screens without a command, else the command. Returns the exit
/// status: 0 done, 1 a file problem, 2 a usage error.
int RunMain(int argc, char** argv);

}  // namespace keyform
