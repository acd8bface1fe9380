#pragma once
// Reading numbers the way BASIC reads them, and Microsoft Binary Format packing.
#include <cstdint>
#include <string>
#include <string_view>

namespace keyform {

/// Reads `text` as a number: blanks skipped, optional sign, digits with one point; stops at the
/// first character that cannot continue it; no digits reads as 0. With `extended`, also an
/// E/D exponent and the &H, &O and lone-& radix prefixes.
double ReadNumber(std::string_view text, bool extended);

/// Rounds to a whole number, halves away from zero.
double RoundHalfAway(double value);

/// 16-bit two's complement, low byte first.
std::string PackInt(int16_t value);
/// 4-byte Microsoft Binary Format.
std::string PackSingle(float value);
/// 8-byte Microsoft Binary Format.
std::string PackDouble(double value);

/// The number as BASIC prints it: a leading blank or minus sign, the digits, a trailing blank.
std::string NumberText(long value);

}  // namespace keyform
