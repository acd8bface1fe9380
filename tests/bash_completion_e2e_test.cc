// The bash completion script run by a real bash as its completion machinery runs it: the script
// is sourced, the function that `complete -p keyform` names is called with COMP_WORDS and
// COMP_CWORD set as bash sets them for a line, and COMPREPLY is what the user would be offered.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "convert/skeleton_formats.h"
#include "shell/command_line.h"
#include "test/test_support.h"
#include "test/tmux_session.h"

namespace keyform {
namespace {

using test::TempDirectory;
using Words = std::set<std::string>;

// What completing the last of `words` offers, in `directory`. bash splits a line at blanks and
// at "=" (COMP_WORDBREAKS), so "--color=al" comes as "--color", "=", "al".
Words Complete(const std::vector<std::string>& words, const std::filesystem::path& directory) {
  std::string script =
      "source " + test::ShellQuote(KEYFORM_SOURCE_DIR "/package/bash-completion") +
      " || exit 3\n"
      "function=$(complete -p keyform | sed -n 's/.* -F \\([^ ]*\\) .*keyform$/\\1/p')\n"
      "[[ -n $function ]] || exit 4\n"
      "COMP_WORDS=(";
  std::string line;
  for (const std::string& word : words) {
    script += test::ShellQuote(word) + " ";
    line += word;
    if (&word != &words.back() && word != "=" && (&word + 1)->compare("=") != 0) line += " ";
  }
  script += ")\nCOMP_CWORD=" + std::to_string(words.size() - 1) +
            "\nCOMP_LINE=" + test::ShellQuote(line) + "\nCOMP_POINT=${#COMP_LINE}\nCOMP_TYPE=9\nCOMP_KEY=9\n"
            "\"$function\" keyform \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD - 1]}\"\n"
            "printf '%s\\n' \"${COMPREPLY[@]}\"\n";
  TempDirectory scripts;
  test::WriteFile(scripts / "complete.sh", script);
  std::string command = "cd " + test::ShellQuote(directory.string()) + " && bash --norc --noprofile " +
                        test::ShellQuote((scripts / "complete.sh").string()) + " 2>&1";
  Words offered;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return {"(bash did not start)"};
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) {
    std::string word(buffer);
    if (!word.empty() && word.back() == '\n') word.pop_back();
    if (!word.empty()) offered.insert(word);
  }
  int status = ::pclose(pipe);
  if (status != 0) offered.insert("(exit status " + std::to_string(status) + ")");
  return offered;
}

std::string Describe(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += "[" + word + "]";
  return text;
}

Words Numbers() {
  Words numbers;
  for (int n = 1; n <= 20; ++n) numbers.insert(std::to_string(n));
  return numbers;
}

TEST(BashCompletionEndToEnd, OffersWhatEachPlaceOfTheLineTakes) {
  TempDirectory directory;
  test::WriteFile(directory / "art.ans", "");
  test::WriteFile(directory / "notes.txt", "");
  std::filesystem::create_directory(directory / "pictures");
  std::filesystem::create_directory(directory / "pictures" / "older");
  test::WriteFile(directory / "pictures" / "inside.ans", "");
  const Words files = {"art.ans", "notes.txt", "pictures"};
  const Words inPictures = {"inside.ans", "older/"};
  struct Case {
    std::vector<std::string> words;
    Words offered;
  };
  const Case cases[] = {
      {{"keyform", ""}, {"list", "show", "export", "import"}},
      {{"keyform", "ex"}, {"export"}},
      {{"keyform", "-q", "-C", "pictures", "im"}, {"import"}},
      {{"keyform", "--", ""}, {"list", "show", "export", "import"}},
      {{"keyform", "show", ""}, Numbers()},
      {{"keyform", "export", "1"}, {"1", "10", "11", "12", "13", "14", "15", "16", "17", "18",
                                    "19"}},
      {{"keyform", "import", "2"}, {"2", "20"}},
      {{"keyform", "export", "7", ""}, {"bas", "utf8", "bin", "ans", "xb", "png"}},
      {{"keyform", "export", "7", "b"}, {"bas", "bin"}},
      {{"keyform", "show", "3", ""}, {}},
      {{"keyform", "list", ""}, {}},
      // Files where a file is read or written, directories for -C.
      {{"keyform", "import", "4", ""}, files},
      {{"keyform", "import", "4", "a"}, {"art.ans"}},
      {{"keyform", "export", "1", "png", "-o", ""}, files},
      {{"keyform", "export", "1", "png", "--output", "=", "n"}, {"notes.txt"}},
      {{"keyform", "export", "1", "png", "--font", ""}, files},
      {{"keyform", "-C", ""}, {"pictures"}},
      // FILE names are taken from -C's directory, as keyform takes them.
      {{"keyform", "-C", "pictures", "import", "4", ""}, inPictures},
      {{"keyform", "-Cpictures", "import", "4", "i"}, {"inside.ans"}},
      {{"keyform", "--directory", "=", "pictures", "export", "1", "png", "-o", "o"}, {"older/"}},
      {{"keyform", "-C", "pictures", "import", "4", (directory / "a").string()},
       {(directory / "art.ans").string()}},
      {{"keyform", "-C", "pictures", "-C", "p"}, {"pictures"}},
      {{"keyform", "--directory", "=", "p"}, {"pictures"}},
      // Option values, after a blank or an "=".
      {{"keyform", "show", "1", "--color", ""}, {"auto", "always", "never"}},
      {{"keyform", "show", "1", "--color", "="}, {"auto", "always", "never"}},
      {{"keyform", "show", "1", "--color", "=", "al"}, {"always"}},
      {{"keyform", "show", "1", "--color=al"}, {"--color=always"}},
      {{"keyform", "import", "1", "a.ans", "--encoding", ""}, {"cp437", "utf8"}},
      {{"keyform", "import", "1", "--width", "80", ""}, files},
      {{"keyform", "--palette", ""}, {"pc", "terminal"}},
      {{"keyform", "export", "1", "png", "--cell", ""}, {"8", "9"}},
      {{"keyform", "export", "1", "png", "--scale", ""}, {"1", "2", "3", "4"}},
      {{"keyform", "import", "1", "art.ans", "--format", ""}, {"ans", "bin", "xb", "utf8", "bas"}},
      {{"keyform", "import", "1", "art.ans", "--format", "b"}, {"bin", "bas"}},
      {{"keyform", "import", "1", "menu.bas", "--start", ""}, {}},
      {{"keyform", "export", "1", "bas", "--start", ""}, {}},
      {{"keyform", "import", "1", "art.ans", "--name", ""}, {}},
      // A value is no operand: the skeleton number still comes next, also after "-o -q" where
      // "-q" is the file's name, and after a value given with "=".
      {{"keyform", "-C", "pictures", "export", ""}, Numbers()},
      {{"keyform", "export", "-o", "-q", ""}, Numbers()},
      {{"keyform", "--palette", "=", "pc", "show", ""}, Numbers()},
      {{"keyform", "export", "-o", "x.bas", "5", ""}, {"bas", "utf8", "bin", "ans", "xb", "png"}},
      // Options: those of every command, and the command's own.
      {{"keyform", "-"}, {"-C", "--directory", "-q", "--quick", "-h", "--help", "-V", "--version",
                          "--palette"}},
      {{"keyform", "show", "2", "--c"}, {"--color"}},
      {{"keyform", "export", "2", "png", "--s"}, {"--start", "--scale"}},
      {{"keyform", "import", "2", "x.ans", "--n"}, {"--name"}},
      {{"keyform", "import", "2", "menu.bas", "--st"}, {"--start"}},
      {{"keyform", "list", "--c"}, {}},
  };
  for (const Case& each : cases) {
    EXPECT_EQ(each.offered, Complete(each.words, directory.path())) << Describe(each.words);
  }
}

// The long options --help lists for `command` and for every command ("show: auto ..." belongs
// to show; a help without such a start to all).
Words HelpOptions(std::string_view command) {
  Words options;
  std::string help = HelpText();
  size_t at = help.find("Options:\n") + 9;
  std::istringstream lines(help.substr(at, help.find("\n\n", at) - at));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string name;
    while (words >> name && !name.starts_with("--")) {
    }
    std::string rest;
    std::getline(words, rest);
    // The words before the first ": " end with the commands the option belongs to, if any.
    std::istringstream starts(rest.substr(0, rest.find(": ")));
    std::vector<std::string> start;
    for (std::string each; starts >> each;) start.push_back(each);
    bool forCommands = false, forThis = false;
    for (auto named = start.rbegin(); named != start.rend(); ++named) {
      std::string name(*named);
      if (name.ends_with(",")) name.pop_back();
      if (name == "or") continue;
      if (name != "list" && name != "show" && name != "export" && name != "import") break;
      forCommands = true;
      forThis = forThis || name == command;
    }
    if (!forCommands || forThis) options.insert(name);
  }
  return options;
}

TEST(BashCompletionEndToEnd, KnowsEveryOptionAndFormatTheProgramTakes) {
  TempDirectory directory;
  for (std::string command : {"list", "show", "export", "import"}) {
    std::vector<std::string> words = {"keyform", command, "--"};
    if (command != "list") words.insert(words.end() - 1, {"1", "x"});
    EXPECT_EQ(HelpOptions(command), Complete(words, directory.path())) << command;
  }
  Words exports, imports;
  for (const ExportFormatEntry& format : ExportFormats()) exports.insert(std::string(format.name));
  for (const ImportFormatEntry& format : ImportFormats()) imports.insert(std::string(format.name));
  EXPECT_EQ(exports, Complete({"keyform", "export", "1", ""}, directory.path()));
  EXPECT_EQ(imports, Complete({"keyform", "import", "1", "x", "--format", ""}, directory.path()));
}

}  // namespace
}  // namespace keyform
