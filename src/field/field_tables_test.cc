/*
 * Checks the fixed tables by both ways in: a FieldState built with no set-up, and LoadFieldTables
 * on an empty FieldTables. The expected texts and counts are written out by hand, so a change to
 * those entries has to be made here as well.
 */
#include "field/field_tables.h"

#include <gtest/gtest.h>

#include "field/field.h"

namespace keyform {
namespace {

// A field state that nobody prepared still shows its messages.
TEST(FieldTables, AFreshFieldStateHoldsTheFixedTables) {
  FieldState state;
  EXPECT_EQ(FixedFieldTables().messages, state.tables.messages);
  EXPECT_EQ(FixedFieldTables().masks, state.tables.masks);
  EXPECT_EQ("Please press the ENTER key", state.tables.messages[1]);
  EXPECT_EQ(64400, state.tables.ranges[5].high);
}

TEST(FieldTables, CharacterSetOneIsWhatNameFieldsAccept) {
  FieldTables tables;
  LoadFieldTables(tables);
  const std::string& set1 = tables.characterSets[1];
  // 95 printable characters less the 7 excluded below leave 88. Together with the two loops, that
  // count also rules out a character listed twice.
  EXPECT_EQ(88u, set1.size());
  for (char c = ' '; c <= '~'; ++c) {
    bool excluded = std::string_view("\"\\^_`|~").find(c) != std::string_view::npos;
    EXPECT_EQ(!excluded, set1.find(c) != std::string::npos) << "'" << c << "'";
  }
  for (char c : set1) EXPECT_TRUE(c >= ' ' && c <= '~') << static_cast<int>(c);
}

TEST(FieldTables, MessagesArePaddedToCoverOneAnother) {
  FieldTables tables;
  LoadFieldTables(tables);
  EXPECT_EQ("Please press the ENTER key", tables.messages[1]);
  for (int n = 2; n <= 19; ++n) {
    const std::string& message = tables.messages[n];
    EXPECT_EQ(62u, message.size()) << n;
    EXPECT_NE(' ', message.front()) << n;
  }
  // Message 8 is 62 characters long by itself; message 15 has 61 and gets one blank.
  EXPECT_EQ("Function:   1-Change Skeleton Names  2-Select Skeleton  3-Exit", tables.messages[8]);
  EXPECT_EQ("To change Name, type new name and press ENTER.  To leave Name ", tables.messages[15]);
  EXPECT_EQ("one moment please ..." + std::string(26, ' '), tables.messages[20]);
  for (int n = 21; n <= kTableEntries; ++n) EXPECT_EQ("", tables.messages[n]) << n;
}

}  // namespace
}  // namespace keyform
