// The man page as mandoc reads it, and its synopsis against the options the program takes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "shell/command_line.h"
#include "test/need_tool.h"
#include "test/test_support.h"
#include "test/tmux_session.h"

namespace keyform {
namespace {

const std::filesystem::path kManPage = std::filesystem::path(KEYFORM_SOURCE_DIR) / "docs/keyform.1";

TEST(ManPageEndToEnd, MandocFindsNoWarningOrError) {
  bool found = false;
  test::RunCommand("command -v mandoc", &found);
  KEYFORM_NEED(found, "mandoc is missing");
  bool clean = false;
  std::string report = test::RunCommand(
      "(mandoc -Tlint -Wall " + test::ShellQuote(kManPage.string()) + " 2>&1)", &clean);
  EXPECT_TRUE(clean) << report;
  EXPECT_EQ("", report);
}

// Each option of --help is in the synopsis, by its short name where it has one.
TEST(ManPageEndToEnd, TheSynopsisShowsEveryOption) {
  std::string man = test::ReadFile(kManPage);
  size_t at = man.find(".SH SYNOPSIS\n");
  ASSERT_NE(std::string::npos, at);
  std::string synopsis = man.substr(at, man.find("\n.SH ", at + 1) - at);
  std::string help = HelpText();
  size_t options = help.find("Options:\n");
  std::istringstream lines(help.substr(options, help.find("\n\n", options) - options));
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string first;
    words >> first;  // "-o," or "--palette"
    if (first.ends_with(",")) first.pop_back();
    std::string escaped;
    for (char c : first) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
    EXPECT_NE(std::string::npos, synopsis.find(escaped)) << first << " is not in the synopsis";
  }
}

}  // namespace
}  // namespace keyform
