#pragma once
// The PC's key codes by name: the codes of the ordinary keys the program acts on, and the scan
// codes of the extended keys (a Key with `extended` set).
#include <optional>
#include <string_view>

namespace keyform {

// ---- Ordinary keys ----------------------------------------------------------------------------
inline constexpr int kBackspaceCode = 8;
inline constexpr int kTabCode = 9;
inline constexpr int kEnterCode = 13;
inline constexpr int kEscapeCode = 27;

// ---- Extended keys ----------------------------------------------------------------------------
inline constexpr int kUnknownCode = 0;  ///< a key the PC has no code for
inline constexpr int kCtrl2 = 3;        ///< Ctrl-2 (NUL)
inline constexpr int kBackTab = 15;     ///< Shift-Tab

inline constexpr int kF1 = 59, kF2 = 60, kF3 = 61, kF4 = 62, kF5 = 63;
inline constexpr int kF6 = 64, kF7 = 65, kF8 = 66, kF9 = 67, kF10 = 68;

inline constexpr int kHome = 71;
inline constexpr int kUp = 72;
inline constexpr int kPageUp = 73;
inline constexpr int kLeft = 75;
inline constexpr int kRight = 77;
inline constexpr int kEnd = 79;
inline constexpr int kDown = 80;
inline constexpr int kPageDown = 81;
inline constexpr int kInsert = 82;
inline constexpr int kDelete = 83;

inline constexpr int kCtrlLeft = 115;
inline constexpr int kCtrlRight = 116;
inline constexpr int kCtrlEnd = 117;
inline constexpr int kCtrlPageDown = 118;
inline constexpr int kCtrlHome = 119;
inline constexpr int kCtrlPageUp = 132;

/// Function key n (1 to 10) alone and with Shift, Ctrl or Alt: four runs of ten codes.
constexpr int PlainF(int n) { return kF1 + n - 1; }
constexpr int ShiftF(int n) { return 84 + n - 1; }
constexpr int CtrlF(int n) { return 94 + n - 1; }
constexpr int AltF(int n) { return 104 + n - 1; }

constexpr bool IsPlainF(int code) { return code >= PlainF(1) && code <= PlainF(10); }
constexpr bool IsShiftF(int code) { return code >= ShiftF(1) && code <= ShiftF(10); }
constexpr bool IsCtrlF(int code) { return code >= CtrlF(1) && code <= CtrlF(10); }
constexpr bool IsAltF(int code) { return code >= AltF(1) && code <= AltF(10); }
/// The n (1 to 10) of a plain, shifted, Ctrl or Alt function key's code.
constexpr int FunctionKeyNumber(int code) {
  if (IsPlainF(code)) return code - PlainF(1) + 1;
  if (IsShiftF(code)) return code - ShiftF(1) + 1;
  if (IsCtrlF(code)) return code - CtrlF(1) + 1;
  return code - AltF(1) + 1;
}

/// Alt with a key of the QWERTY rows: the PC numbers the keys of each row in order.
struct AltKeyRow {
  std::string_view keys;
  int firstCode;
};
inline constexpr AltKeyRow kAltKeyRows[] = {
    {"qwertyuiop", 16},
    {"asdfghjkl", 30},
    {"zxcvbnm", 44},
    {"1234567890-=", 120},
};

/// The code of Alt with `key` (lower case), or nothing when the PC has none.
constexpr std::optional<int> AltCode(char key) {
  for (const AltKeyRow& row : kAltKeyRows) {
    size_t index = row.keys.find(key);
    if (index != std::string_view::npos) return row.firstCode + static_cast<int>(index);
  }
  return std::nullopt;
}

inline constexpr int kAltE = *AltCode('e');
inline constexpr int kAltR = *AltCode('r');
inline constexpr int kAltI = *AltCode('i');
inline constexpr int kAltO = *AltCode('o');
inline constexpr int kAltS = *AltCode('s');
inline constexpr int kAltD = *AltCode('d');

}  // namespace keyform
