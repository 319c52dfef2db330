// The plain print form of numbers, formatted print and the conversion of texts to numbers.
#include "platform/NumberFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "platform/Errors.h"

namespace pc {
namespace {

constexpr int kSignificantDigits = 7;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The magnitude rounded to seven significant digits: the digits, and in *exponent the power of
// ten of the first one.
std::string SignificantDigits(float value, int* exponent) {
  char buffer[32] = {};
  const double magnitude = std::fabs(static_cast<double>(value));
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
  // What printf's %.6e writes, without printf's cost.
  std::to_chars(buffer, buffer + sizeof buffer - 1, magnitude, std::chars_format::scientific, kSignificantDigits - 1);
#else
  std::snprintf(buffer, sizeof buffer, "%.*e", kSignificantDigits - 1, magnitude);
#endif
  std::string digits;
  const char* p = buffer;
  for (; *p != 'e' && *p != '\0'; ++p) {
    if (IsDigit(*p)) digits += *p;
  }
  *exponent = *p == 'e' ? std::atoi(p + 1) : 0;
  return digits;
}

// Length of the decimal number at the start of text (0 when there is none), with the text
// to hand to the C conversion in *normalised.
std::size_t ScanNumber(std::string_view text, std::string* normalised) {
  std::size_t i = 0;
  std::string out;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) out += text[i++];
  std::size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) {
    out += text[i++];
    ++digits;
  }
  if (i < text.size() && text[i] == '.') {
    out += text[i++];
    while (i < text.size() && IsDigit(text[i])) {
      out += text[i++];
      ++digits;
    }
  }
  if (digits == 0) return 0;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    std::size_t j = i + 1;
    std::string exponent = "e";
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
    if (j < text.size() && IsDigit(text[j])) {
      while (j < text.size() && IsDigit(text[j])) exponent += text[j++];
      out += exponent;
      i = j;
    }
  }
  *normalised = out;
  return i;
}

// A numeric field of a print format.
struct Field {
  std::size_t end = 0;       // just past the field in the format
  bool leadingSign = false;  // "+" before the digit places
  char trailingSign = 0;     // '+' or '-' after them, or 0
  int whole = 0;             // digit places before the point
  bool point = false;
  int decimals = 0;  // digit places after the point
};

bool FieldStartsAt(std::string_view format, std::size_t i) {
  const auto at = [&](std::size_t k, char c) { return k < format.size() && format[k] == c; };
  return at(i, '#') || (at(i, '+') && (at(i + 1, '#') || (at(i + 1, '.') && at(i + 2, '#')))) ||
         (at(i, '.') && at(i + 1, '#'));
}

Field ReadField(std::string_view format, std::size_t i) {
  Field field;
  if (format[i] == '+') {
    field.leadingSign = true;
    ++i;
  }
  for (; i < format.size() && format[i] == '#'; ++i) ++field.whole;
  if (i < format.size() && format[i] == '.') {
    field.point = true;
    for (++i; i < format.size() && format[i] == '#'; ++i) ++field.decimals;
  }
  if (!field.leadingSign && i < format.size() && (format[i] == '+' || format[i] == '-'))
    field.trailingSign = format[i++];
  field.end = i;
  return field;
}

// The magnitude's decimal digits rounded half away from zero to `decimals` places: the whole
// digits (no leading zeros, possibly none) and exactly `decimals` fraction digits.
std::pair<std::string, std::string> RoundedDigits(float value, int decimals) {
  int exponent = 0;
  const std::string digits = SignificantDigits(value, &exponent);
  std::string whole, fraction;
  if (exponent >= 0) {
    const std::size_t wholeCount = static_cast<std::size_t>(exponent) + 1;
    whole = digits.substr(0, std::min(wholeCount, digits.size()));
    if (wholeCount > digits.size()) whole += std::string(wholeCount - digits.size(), '0');
    if (wholeCount < digits.size()) fraction = digits.substr(wholeCount);
  } else {
    fraction = std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  }
  const auto places = static_cast<std::size_t>(decimals);
  const char next = fraction.size() > places ? fraction[places] : '0';
  fraction.resize(places, '0');
  std::string kept = whole + fraction;
  if (next >= '5') {
    std::size_t k = kept.size();
    while (k > 0 && kept[k - 1] == '9') kept[--k] = '0';
    if (k == 0) {
      kept.insert(kept.begin(), '1');
    } else {
      ++kept[k - 1];
    }
  }
  whole = kept.substr(0, kept.size() - places);
  fraction = kept.substr(kept.size() - places);
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
  return {whole, fraction};
}

std::string FormatField(const Field& field, float value) {
  const bool negative = std::signbit(value) && value != 0.0f;
  const char sign = negative ? '-' : '+';
  std::string body;
  if (!std::isfinite(value)) {
    body = std::isnan(value) ? "NAN" : "INF";
  } else {
    auto [whole, fraction] = RoundedDigits(value, field.decimals);
    if (whole.empty() && field.whole > 0) whole.push_back('0');
    body = whole;
    if (field.point) {
      body += '.';
      body += fraction;
    }
  }
  std::string text;
  if (field.leadingSign) {
    text += sign;
    text += body;
  } else if (field.trailingSign == '+') {
    text = body;
    text += sign;
  } else if (field.trailingSign == '-') {
    text = body;
    text += negative ? '-' : ' ';
  } else {
    if (negative) text += '-';
    text += body;
  }
  const std::size_t width = static_cast<std::size_t>(field.whole + field.decimals) + (field.point ? 1 : 0) +
                            (field.leadingSign || field.trailingSign != 0 ? 1 : 0);
  // A number too wide for its field prints in full after a "%".
  const bool tooWide = text.size() > width || !std::isfinite(value);
  std::string out = tooWide ? std::string(1, '%') : std::string(width - text.size(), ' ');
  out += text;
  return out;
}

}  // namespace

std::string FormatUsing(std::string_view format, float value) {
  std::string out;
  bool printed = false;
  std::size_t i = 0;
  while (i < format.size()) {
    if (format[i] == '_') {
      out += i + 1 < format.size() ? format[i + 1] : '_';
      i += 2;
    } else if (FieldStartsAt(format, i)) {
      if (printed) break;  // the text up to the next field belongs to this value
      const Field field = ReadField(format, i);
      out += FormatField(field, value);
      printed = true;
      i = field.end;
    } else {
      out += format[i++];
    }
  }
  if (!printed) throw PlatformError("formato di stampa senza cifre: \"" + std::string(format) + "\"");
  return out;
}

std::string PlainNumber(float value) {
  std::string out = std::signbit(value) && value != 0.0f ? "-" : " ";
  if (value == 0.0f) return " 0 ";
  // No number of the program is ever infinite; should one be, it shows as the print format shows it.
  if (!std::isfinite(value)) return out + (std::isnan(value) ? "NAN " : "INF ");
  int exponent = 0;
  std::string digits = SignificantDigits(value, &exponent);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int n = static_cast<int>(digits.size());
  const int fixedDigits = exponent >= 0 ? std::max(n, exponent + 1) : n - exponent - 1;
  if (fixedDigits <= kSignificantDigits) {
    if (exponent >= 0) {
      const int whole = exponent + 1;
      out += digits.substr(0, std::min(n, whole));
      if (n < whole) out += std::string(static_cast<std::size_t>(whole - n), '0');
      if (n > whole) {
        out += '.';
        out.append(digits, static_cast<std::size_t>(whole));
      }
    } else {
      out += '.';
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out += digits;
    }
  } else {
    out += digits[0];
    if (n > 1) {
      out += '.';
      out.append(digits, 1);
    }
    char exponentText[16];
    std::snprintf(exponentText, sizeof exponentText, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    out += exponentText;
  }
  out += ' ';
  return out;
}

float TextToNumber(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && IsBlank(text[start])) ++start;
  std::string normalised;
  if (ScanNumber(text.substr(start), &normalised) == 0) return 0.0f;
  return std::strtof(normalised.c_str(), nullptr);
}

bool ParseWholeNumber(std::string_view text, float* value, bool* outOfRange) {
  if (outOfRange != nullptr) *outOfRange = false;
  std::size_t start = 0;
  while (start < text.size() && IsBlank(text[start])) ++start;
  std::size_t end = text.size();
  while (end > start && IsBlank(text[end - 1])) --end;
  text = text.substr(start, end - start);
  std::string normalised;
  if (text.empty() || ScanNumber(text, &normalised) != text.size()) return false;
  const float parsed = std::strtof(normalised.c_str(), nullptr);
  if (!std::isfinite(parsed)) {
    if (outOfRange != nullptr) *outOfRange = true;
    return false;
  }
  *value = parsed;
  return true;
}

}  // namespace pc
