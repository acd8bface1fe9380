#include "console/number.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace keyform {
namespace {

// Reads the digits of a &H or &O constant; blanks are skipped like everywhere else.
double ReadRadix(std::string_view text, size_t pos, int radix) {
  double value = 0;
  for (; pos < text.size(); ++pos) {
    char c = text[pos];
    if (c == ' ') continue;
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (radix == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (radix == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0 || digit >= radix) break;
    value = value * radix + digit;
  }
  return value;
}

std::string Bytes(const unsigned char* bytes, size_t count) {
  return std::string(reinterpret_cast<const char*>(bytes), count);
}

}  // namespace

double ReadNumber(std::string_view text, bool extended) {
  size_t pos = 0;
  auto skipBlanks = [&] {
    while (pos < text.size() && text[pos] == ' ') ++pos;
  };
  skipBlanks();
  if (extended && pos < text.size() && text[pos] == '&') {
    ++pos;
    skipBlanks();
    if (pos < text.size() && (text[pos] == 'H' || text[pos] == 'h')) return ReadRadix(text, pos + 1, 16);
    if (pos < text.size() && (text[pos] == 'O' || text[pos] == 'o')) return ReadRadix(text, pos + 1, 8);
    return ReadRadix(text, pos, 8);
  }
  // Collect a clean decimal text and convert it exactly; from_chars ignores the locale, whose
  // decimal comma would otherwise cut "1.5" to 1 once the terminal has taken the user's locale.
  std::string number;
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
    if (text[pos] == '-') number += '-';
    ++pos;
  }
  bool point = false, digits = false;
  for (; pos < text.size(); ++pos) {
    char c = text[pos];
    if (c == ' ') continue;
    if (c >= '0' && c <= '9') {
      number += c;
      digits = true;
    } else if (c == '.' && !point) {
      number += c;
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return 0;
  if (extended && pos < text.size() && std::string_view("EeDd").find(text[pos]) != std::string_view::npos) {
    std::string exponent = "e";
    ++pos;
    skipBlanks();
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) exponent += text[pos++];
    bool expDigits = false;
    for (; pos < text.size(); ++pos) {
      if (text[pos] == ' ') continue;
      if (text[pos] < '0' || text[pos] > '9') break;
      exponent += text[pos];
      expDigits = true;
    }
    if (expDigits) number += exponent;
  }
  double value = 0;
  std::from_chars_result read = std::from_chars(number.data(), number.data() + number.size(), value);
  if (read.ec == std::errc::result_out_of_range) {
    // Only an exponent can leave the double range (a field holds at most 80 digits): a negative
    // one makes the number vanish, a positive one overflows to the largest of its sign.
    size_t e = number.find('e');
    bool vanishes = e != std::string::npos && number[e + 1] == '-';
    value = vanishes ? 0 : (number.front() == '-' ? -1 : 1) * std::numeric_limits<double>::max();
  }
  return value;
}

double RoundHalfAway(double value) { return std::round(value); }

std::string PackInt(int16_t value) {
  auto bits = static_cast<uint16_t>(value);
  unsigned char bytes[2] = {static_cast<unsigned char>(bits & 0xFF),
                            static_cast<unsigned char>(bits >> 8)};
  return Bytes(bytes, 2);
}

std::string PackSingle(float value) {
  unsigned char bytes[4] = {0, 0, 0, 0};
  if (value != 0 && std::isfinite(value)) {
    int exponent = 0;
    // frexp gives 0.5 <= m < 1; the format wants 1 <= m < 2 with a bias of 129.
    float mantissa = std::frexp(std::fabs(value), &exponent);
    int biased = exponent - 1 + 129;
    auto fraction = static_cast<uint32_t>(std::ldexp(mantissa * 2 - 1, 23));
    if (biased > 255) {
      biased = 255;
      fraction = 0x7FFFFF;
    }
    if (biased >= 1) {
      bytes[0] = fraction & 0xFF;
      bytes[1] = (fraction >> 8) & 0xFF;
      bytes[2] = ((fraction >> 16) & 0x7F) | (value < 0 ? 0x80 : 0);
      bytes[3] = static_cast<unsigned char>(biased);
    }
  }
  return Bytes(bytes, 4);
}

std::string PackDouble(double value) {
  unsigned char bytes[8] = {};
  if (value != 0 && std::isfinite(value)) {
    int exponent = 0;
    double mantissa = std::frexp(std::fabs(value), &exponent);
    int biased = exponent - 1 + 129;
    // 52 bits of the IEEE fraction fill the top of the 55-bit field exactly.
    auto fraction = static_cast<uint64_t>(std::ldexp(mantissa * 2 - 1, 52)) << 3;
    if (biased > 255) {
      biased = 255;
      fraction = (uint64_t{1} << 55) - 1;
    }
    if (biased >= 1) {
      for (int i = 0; i < 7; ++i) bytes[i] = (fraction >> (8 * i)) & 0xFF;
      bytes[6] = (bytes[6] & 0x7F) | (value < 0 ? 0x80 : 0);
      bytes[7] = static_cast<unsigned char>(biased);
    }
  }
  return Bytes(bytes, 8);
}

std::string NumberText(long value) {
  if (value < 0) return "-" + std::to_string(-value) + " ";
  return " " + std::to_string(value) + " ";
}

}  // namespace keyform
