/*
 * Builds the fixed tables as one value: number ranges, choice lists, character sets, masks and
 * messages, with entries counted from 1. FixedFieldTables fills a fresh struct, and
 * LoadFieldTables assigns the same result over an existing one. Entries not set here keep their
 * defaults, an empty string or a range of 0 to 0.
 */
#include "field/field_tables.h"

namespace keyform {
namespace {

// Adds blanks on the right up to `width`; a text that is already as long or longer comes back
// uncut.
std::string Padded(std::string text, size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

}  // namespace

FieldTables FixedFieldTables() {
  FieldTables tables;
  tables.ranges[1] = {0, 0};
  tables.ranges[2] = {1, 10};
  tables.ranges[3] = {1, 81};
  tables.ranges[4] = {1, 20};
  tables.ranges[5] = {2, 64400};
  tables.ranges[6] = {1, 16};
  tables.ranges[7] = {1, 8};

  // Dots stand at both ends as well as between entries, so an entry can be matched whole: ".1000."
  // occurs at the start of list 3 but not inside ".10000.".
  tables.choiceLists[1] = ".Y.N.";
  tables.choiceLists[2] = ".1.2.3.4.5.6.7.8.";
  tables.choiceLists[3] = ".1000.2000.5000.7000.10000.";
  tables.choiceLists[4] = ".YES.NO.MAYBE.";
  tables.choiceLists[5] = ".1.2.3.";

  tables.characterSets[1] =
      "0123456789.- ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
      "!@#$%&*()+=:;{}[]<>,/?'";
  tables.characterSets[2] = "0123456789.-";
  tables.characterSets[3] = "YN";
  tables.characterSets[4] = "YN";
  tables.characterSets[5] = "ABCDE";
  tables.characterSets[6] = "12346890";
  tables.characterSets[7] = "abcghixz";

  tables.masks[1] = "(###) ###-####";
  tables.masks[2] = "###-##-####";
  tables.masks[3] = "SA###-%#%-###";

  static const char* const kMessages[] = {
      "Please press the ENTER key",
      "Type 1, 2, 3 or 4 and press ENTER",
      "Type the 2-digit number of the SKELETON you want to see:",
      "Loading skeleton ...",
      "Which FUNCTION KEY do you want to assign? (01-10)",
      "Which SPECIAL CHARACTER do you want assigned? (01-81)",
      "Reading Skeleton Menu ...",
      "Function:   1-Change Skeleton Names  2-Select Skeleton  3-Exit",
      "Reading Skeleton from disk ...",
      "Creating BASIC Program Lines ...",
      "What is the starting Program Line Number ? (2-64400)",
      "Saving Skeleton to disk ...",
      "unchanged, just press ENTER.  Press ESCAPE to quit.",
      "Filling Skeleton with Blanks ...",
      "To change Name, type new name and press ENTER.  To leave Name",
      "Initializing Files ...",
      "Type your selection and press ENTER",
      "Foreground and Background Colors can not be the SAME!",
      "Your Skeleton with Color options.  Please press ENTER.",
      "one moment please ...",
  };
  // Message n comes from kMessages[n - 1]. Message 8 fills the 62 cells without padding, so a
  // longer text needs a larger width here.
  tables.messages[1] = kMessages[0];
  // Status messages are as wide as one another so each covers what the previous one left.
  for (int n = 2; n <= 19; ++n) tables.messages[n] = Padded(kMessages[n - 1], 62);
  tables.messages[20] = Padded(kMessages[19], 47);
  return tables;
}

void LoadFieldTables(FieldTables& tables) { tables = FixedFieldTables(); }

}  // namespace keyform
