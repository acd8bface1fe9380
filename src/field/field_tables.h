#pragma once
// The fixed tables that a field control string's attribute number selects.
#include <array>
#include <string>

namespace keyform {

constexpr int kTableEntries = 30;

struct NumberRange {
  double low = 0;
  double high = 0;  ///< both limits inclusive; 0 and 0 take any number
};

/// Entries 1 to 30 of each table (index 0 unused).
struct FieldTables {
  std::array<NumberRange, kTableEntries + 1> ranges{};
  std::array<std::string, kTableEntries + 1> choiceLists;
  std::array<std::string, kTableEntries + 1> characterSets;
  std::array<std::string, kTableEntries + 1> masks;
  std::array<std::string, kTableEntries + 1> messages;
};

/// The five tables with their fixed entries.
FieldTables FixedFieldTables();
/// Fills all five tables with their fixed entries (start-up does, although a FieldState starts
/// with them filled).
void LoadFieldTables(FieldTables& tables);

}  // namespace keyform
