#pragma once
// Tests that need an outside tool (tmux, pcbasic, ansilove, an X server, a font, root): skipped
// on a machine that lacks it, failed under CI, where .ci/run installs everything a test needs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace keyform::test {

/// Whether this run is CI's (CI=true), where no test may skip.
inline bool UnderCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string_view(ci) == "true";
}

}  // namespace keyform::test

/// Ends the test unless `present`: a skip that says `why`, or under CI a failure.
#define KEYFORM_NEED(present, why)                                                   \
  do {                                                                               \
    if (!(present)) {                                                                \
      if (::keyform::test::UnderCi()) FAIL() << why << " (under CI nothing skips)"; \
      GTEST_SKIP() << why;                                                           \
    }                                                                                \
  } while (false)
