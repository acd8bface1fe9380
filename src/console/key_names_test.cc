/*
 * Checks that ParseKeys and KeyName undo each other over named keys and plain characters, and that
 * a repeat count expands into separate steps.
 */
#include "console/key_names.h"

#include <gtest/gtest.h>

#include <vector>

#include "console/key_codes.h"

namespace keyform {
namespace {

TEST(KeyNames, ParseAndNameAreInverse) {
  const char* script = "a<enter><esc><f1><s-f10><c-f3><a-f1><alt-s><alt-e><home><c-right><del><bs>╔<lt>";
  std::string named;
  for (const ScriptStep& step : ParseKeys(script)) named += KeyName(step.key);
  EXPECT_EQ(script, named);
  std::vector<ScriptStep> steps = ParseKeys("<idle*3><snap>");
  // Three idle steps and one snapshot, so index 2 is the last idle.
  ASSERT_EQ(4u, steps.size());
  EXPECT_EQ(ScriptStep::kIdle, steps[2].kind);
  EXPECT_EQ(ScriptStep::kSnapshot, steps[3].kind);
  EXPECT_EQ((Key{true, kAltS}), ParseKeys("<alt-s>")[0].key);
  EXPECT_EQ((Key{true, kCtrlRight}), ParseKeys("<c-right>")[0].key);
}

}  // namespace
}  // namespace keyform
