// The Debian package cpack makes from this build: its name, the files it installs, the
// dependencies of the binary it holds, and lintian's verdict.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "test/need_tool.h"
#include "test/test_support.h"
#include "test/tmux_session.h"

namespace keyform {
namespace {

using test::RunCommand;
using test::ShellQuote;
using test::TempDirectory;

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// The tools the package is made and checked with; under CI they must be there.
bool HavePackagingTools() {
  bool found = false;
  RunCommand("command -v cpack && command -v dpkg-deb && command -v dpkg-shlibdeps && "
             "command -v lintian",
             &found);
  return found;
}

std::set<std::string> Words(const std::string& text, char separator) {
  std::set<std::string> words;
  std::istringstream in(text);
  for (std::string word; std::getline(in, word, separator);) {
    size_t start = word.find_first_not_of(" \n");
    if (start == std::string::npos) continue;
    word = word.substr(start, word.find_last_not_of(" \n") - start + 1);
    words.insert(word.substr(0, word.find(' ')));  // "libc6 (>= 2.34)" is libc6
  }
  return words;
}

TEST(DebianPackageEndToEnd, HoldsTheProgramItsFilesAndItsRealDependenciesAndPassesLintian) {
  KEYFORM_NEED(HavePackagingTools(), "cpack, dpkg-dev or lintian is missing");
  TempDirectory out;
  std::filesystem::path build = std::filesystem::path(KEYFORM_BINARY).parent_path();
  bool made = false;
  std::string log = RunCommand("(cpack -G DEB --config " +
                                   ShellQuote((build / "CPackConfig.cmake").string()) + " -B " +
                                   ShellQuote(out.path().string()) + " 2>&1)",
                               &made);
  ASSERT_TRUE(made) << log;
  std::string architecture = Trimmed(RunCommand("dpkg --print-architecture"));
  std::filesystem::path deb = out / ("keyform_" KEYFORM_VERSION "_" + architecture + ".deb");
  ASSERT_TRUE(std::filesystem::exists(deb)) << log;

  // The regular files, by their place once installed.
  std::set<std::string> files;
  std::istringstream listing(RunCommand("dpkg-deb -c " + ShellQuote(deb.string())));
  for (std::string line; std::getline(listing, line);) {
    if (line.starts_with("-")) files.insert(line.substr(line.find("./") + 1));
  }
  EXPECT_EQ((std::set<std::string>{"/usr/bin/keyform",
                                   "/usr/share/bash-completion/completions/keyform",
                                   "/usr/share/doc/keyform/changelog.gz",
                                   "/usr/share/doc/keyform/copyright",
                                   "/usr/share/man/man1/keyform.1.gz"}),
            files);

  // Every library the packaged binary loads comes from a package it depends on.
  std::string field = "dpkg-deb -f " + ShellQuote(deb.string()) + " ";
  std::set<std::string> depends = Words(RunCommand(field + "Depends"), ',');
  EXPECT_EQ("unifont", Trimmed(RunCommand(field + "Recommends")));
  std::filesystem::path root = out / "root";
  ASSERT_EQ(0, std::system(("dpkg-deb -x " + ShellQuote(deb.string()) + " " +
                            ShellQuote(root.string())).c_str()));
  std::filesystem::path binary = root / "usr/bin/keyform";
  // Where the loader finds each library ("/lib/x86_64-linux-gnu/libm.so.6"), as the package
  // that owns it lists it (with or without /usr in front).
  std::string loaded = RunCommand("ldd " + ShellQuote(binary.string()) +
                                  " | sed -n 's/.*=> \\(\\/[^ ]*\\) .*/\\1/p'");
  EXPECT_NE("", loaded) << "the packaged keyform is linked with shared libraries";
  for (const std::string& library : Words(loaded, '\n')) {
    std::filesystem::path path(library);
    std::string tail = (path.parent_path().filename() / path.filename()).string();
    std::string owner = RunCommand("dpkg -S " + ShellQuote("*/" + tail) + " | sed -n '1s/:.*//p'");
    EXPECT_EQ(1u, depends.count(Trimmed(owner))) << library << " comes from " << owner;
  }
  bool ran = false;
  std::string version = RunCommand(ShellQuote(binary.string()) + " --version", &ran);
  EXPECT_TRUE(ran);
  EXPECT_EQ("keyform " KEYFORM_VERSION, version.substr(0, version.find('\n')));

  bool clean = false;
  std::string lintian = RunCommand(
      "(lintian --fail-on error --no-tag-display-limit " + ShellQuote(deb.string()) + " 2>&1)",
      &clean);
  EXPECT_TRUE(clean) << lintian;
  EXPECT_EQ(std::string::npos, lintian.find("E: ")) << lintian;
  // Built as Debian builds: hardened (where the build took the flags: not the sanitizer's),
  // and without sections a package has no use for.
  std::string pedantic = RunCommand("(lintian -I --pedantic --tag-display-limit 0 " +
                                    ShellQuote(deb.string()) + " 2>&1)");
  for (const char* tag : {"hardening-", "binary-has-unneeded-section", "copyright"}) {
    if (!KEYFORM_HARDENED && std::string_view(tag) == "hardening-") continue;
    EXPECT_EQ(std::string::npos, pedantic.find(tag)) << pedantic;
  }
}

}  // namespace
}  // namespace keyform
