#include "shell/command_line.h"

#include <gtest/gtest.h>

namespace keyform {
namespace {

TEST(CommandLineTest, ParsingFindsTheCommandItsOperandsAndOptions) {
  struct Case {
    std::vector<std::string> arguments;
    Command command;
    std::vector<std::string> operands;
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
      {{"list", "-V"}, Command::kList, {}, {{"version", ""}}},
  };
  for (const Case& c : cases) {
    ParsedCommandLine parsed = ParseCommandLine(c.arguments);
    std::string shown = ::testing::PrintToString(c.arguments);
    ASSERT_FALSE(parsed.mistake) << shown << ": " << *parsed.mistake;
    EXPECT_EQ(c.command, parsed.line.command) << shown;
    EXPECT_EQ(c.operands, parsed.line.operands) << shown;
    EXPECT_EQ(c.options, parsed.line.options) << shown;
  }
}

TEST(CommandLineTest, ParsingNamesTheMistake) {
  struct Case {
    std::vector<std::string> arguments;
    const char* mistake;
  } cases[] = {
      {{"frobnicate"}, "unknown command 'frobnicate'"},
      {{"--frob"}, "unknown option --frob"},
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
    ASSERT_TRUE(parsed.mistake) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(c.mistake, *parsed.mistake);
  }
}

}  // namespace
}  // namespace keyform
