#pragma once
// keyform's command line: options and the commands that work on the skeleton files without the
// screens. Parsing is driven by two tables; each command loads what it needs, calls a converter
// and writes the result.
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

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

/// The whole program: the screens without a command, else the command. Returns the exit
/// status: 0 done, 1 a file problem, 2 a usage error.
int RunMain(int argc, char** argv);

}  // namespace keyform
