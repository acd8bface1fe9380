#include "console/key_names.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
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

// A misspelt or unclosed name would otherwise turn into an idle step or a key the test never
// meant, and the test could pass by mistake; the refusal names what is wrong.
TEST(KeyNames, AScriptThatMeansNothingIsRefused) {
  struct Case {
    const char* script;
    const char* said;
  } cases[] = {
      {"2<entr>", "unknown key name <entr>"},
      {"<f11>", "unknown key name <f11>"},
      {"<>", "unknown key name <>"},
      {"ab<enter", "unclosed name <enter"},
      {"<idle*>", "bad number in <idle*>"},
      {"<idle*2x>", "bad number in <idle*2x>"},
      {"<idle*0>", "bad number in <idle*0>"},
      {"<ord:abc>", "bad number in <ord:abc>"},
      {"<ext:300>", "bad number in <ext:300>"},
      {"\u20ac", "character outside code page 437: \u20ac"},
  };
  for (const Case& c : cases) {
    try {
      ParseKeys(c.script);
      ADD_FAILURE() << c.script << " was taken";
    } catch (const std::invalid_argument& refused) {
      EXPECT_EQ(std::string("key script: ") + c.said, refused.what()) << c.script;
    }
  }
}

}  // namespace
}  // namespace keyform
