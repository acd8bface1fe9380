/*
 * Checks the parser with two tables: argument lists that must parse, with the command, operands
 * and options they give, and argument lists that must fail, with the exact usage error. Rows go
 * straight to ParseCommandLine, so no directory is opened and no command runs. The expected texts
 * follow the option and command tables, so a new option or a reworded message can change a row.
 */
#include "shell/command_line.h"

#include <gtest/gtest.h>

namespace keyform {
namespace {

// Rows with help or version expect kScreens even after "list", because the parser returns before
// CheckCommand looks the word up.
TEST(CommandLineTest, ParsingFindsTheCommandItsOperandsAndOptions) {
  struct Case {
    std::vector<std::string> arguments;
    Command command;
    // "--" is dropped and ends the options, so "-art.txt" after it lands here.
    std::vector<std::string> operands;
    // Keys are long names even for short options: "-qCdir" sets quick, then directory takes the
    // rest, "dir". An empty value given to --name is stored like a flag's "".
    std::map<std::string, std::string, std::less<>> options;
  } cases[] = {
      {{}, Command::kScreens, {}, {}},
      {{"-q", "-C", "dir"}, Command::kScreens, {}, {{"quick", ""}, {"directory", "dir"}}},
      {{"-qCdir"}, Command::kScreens, {}, {{"quick", ""}, {"directory", "dir"}}},
      {{"--directory=dir", "list"}, Command::kList, {}, {{"directory", "dir"}}},
      {{"show", "3", "--color", "never"}, Command::kShow, {"3"}, {{"color", "never"}}},
      {{"export", "-ofile", "3", "bas", "--start=20"}, Command::kExport, {"3", "bas"},
       {{"output", "file"}, {"start", "20"}}},
      {{"import", "4", "--", "-art.txt"}, Command::kImport, {"4", "-art.txt"}, {}},
      {{"import", "4", "a.txt", "--name", "", "--format=utf8"}, Command::kImport, {"4", "a.txt"},
       {{"name", ""}, {"format", "utf8"}}},
      // The first of --help and --version is answered, whatever follows.
      {{"list", "-V"}, Command::kScreens, {}, {{"version", ""}}},
      {{"-V", "--help"}, Command::kScreens, {}, {{"version", ""}}},
      {{"-hV"}, Command::kScreens, {}, {{"help", ""}}},
      {{"--help", "--frob", "list", "extra"}, Command::kScreens, {}, {{"help", ""}}},
      // Long options shortened as far as they stay unambiguous.
      {{"--he"}, Command::kScreens, {}, {{"help", ""}}},
      {{"--vers"}, Command::kScreens, {}, {{"version", ""}}},
      {{"--dir=sub", "list"}, Command::kList, {}, {{"directory", "sub"}}},
      {{"--dir", "sub", "export", "1", "png", "--sc", "2"}, Command::kExport, {"1", "png"},
       {{"directory", "sub"}, {"scale", "2"}}},
      // Value names in any case and common spellings.
      {{"show", "1", "--color=ALWAYS"}, Command::kShow, {"1"}, {{"color", "always"}}},
      {{"import", "1", "a.ans", "--encoding", "UTF-8"}, Command::kImport, {"1", "a.ans"},
       {{"encoding", "utf8"}}},
      {{"import", "1", "a.ans", "--encoding=Cp437"}, Command::kImport, {"1", "a.ans"},
       {{"encoding", "cp437"}}},
  };
  for (const Case& c : cases) {
    ParsedCommandLine parsed = ParseCommandLine(c.arguments);
    std::string shown = testing::PrintToString(c.arguments);
    // The message reads the mistake only on failure, when there is one.
    ASSERT_FALSE(parsed.mistake) << shown << ": " << *parsed.mistake;
    EXPECT_EQ(c.command, parsed.line.command) << shown;
    EXPECT_EQ(c.operands, parsed.line.operands) << shown;
    EXPECT_EQ(c.options, parsed.line.options) << shown;
  }
}

// The first mistake found is the one reported: option spelling and values while scanning, then the
// command and its operand count, then whether each option fits the command. "--color=always" alone
// has no command, so its message lacks the "not to" ending.
TEST(CommandLineTest, ParsingNamesTheMistake) {
  struct Case {
    std::vector<std::string> arguments;
    const char* mistake;
  } cases[] = {
      {{"frobnicate"}, "unknown command 'frobnicate'"},
      {{"--frob"}, "unknown option --frob"},
      {{"--s"}, "option --s is ambiguous: --start or --scale"},
      {{"-x"}, "unknown option -x"},
      {{"-C"}, "--directory needs a value (DIR)"},
      {{"export", "1", "bas", "-o"}, "--output needs a value (FILE)"},
      {{"--quick=yes"}, "--quick takes no value"},
      {{"show"}, "show needs N"},
      {{"export", "1"}, "export needs N FORMAT"},
      {{"import", "1"}, "import needs N FILE"},
      {{"list", "1"}, "too many words after list: '1'"},
      {{"show", "1", "2"}, "too many words after show: '2'"},
      {{"show", "1", "--start", "5"}, "--start belongs to export or import, not to show"},
      {{"list", "--name", "x"}, "--name belongs to import, not to list"},
      {{"--color=always"}, "--color belongs to show"},
      {{"show", "1", "--color", "blue"}, "--color is auto, always or never, not 'blue'"},
  };
  for (const Case& c : cases) {
    ParsedCommandLine parsed = ParseCommandLine(c.arguments);
    // Must stop the test here, since the next line dereferences the mistake.
    ASSERT_TRUE(parsed.mistake) << testing::PrintToString(c.arguments);
    EXPECT_EQ(c.mistake, *parsed.mistake);
  }
}

}  // namespace
}  // namespace keyform
