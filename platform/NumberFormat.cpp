// The plain print form of numbers and the conversion of texts to numbers.
#include "platform/NumberFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace pc {
namespace {

constexpr int kSignificantDigits = 7;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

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

}  // namespace

std::string PlainNumber(float value) {
  std::string out = std::signbit(value) && value != 0.0f ? "-" : " ";
  if (value == 0.0f) return " 0 ";
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.*e", kSignificantDigits - 1, std::fabs(static_cast<double>(value)));
  // buffer is d.dddddde[+-]xx
  std::string digits;
  const char* p = buffer;
  for (; *p != 'e'; ++p) {
    if (IsDigit(*p)) digits += *p;
  }
  const int exponent = std::atoi(p + 1);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int n = static_cast<int>(digits.size());
  const int fixedDigits = exponent >= 0 ? std::max(n, exponent + 1) : n - exponent - 1;
  if (fixedDigits <= kSignificantDigits) {
    if (exponent >= 0) {
      const int whole = exponent + 1;
      out += digits.substr(0, std::min(n, whole));
      if (n < whole) out += std::string(static_cast<std::size_t>(whole - n), '0');
      if (n > whole) out += "." + digits.substr(static_cast<std::size_t>(whole));
    } else {
      out += "." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
  } else {
    out += digits.substr(0, 1);
    if (n > 1) out += "." + digits.substr(1);
    char exponentText[16];
    std::snprintf(exponentText, sizeof exponentText, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    out += exponentText;
  }
  return out + " ";
}

float TextToNumber(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && IsBlank(text[start])) ++start;
  std::string normalised;
  if (ScanNumber(text.substr(start), &normalised) == 0) return 0.0f;
  return std::strtof(normalised.c_str(), nullptr);
}

bool ParseWholeNumber(std::string_view text, float* value) {
  std::size_t start = 0;
  while (start < text.size() && IsBlank(text[start])) ++start;
  std::size_t end = text.size();
  while (end > start && IsBlank(text[end - 1])) --end;
  text = text.substr(start, end - start);
  std::string normalised;
  if (text.empty() || ScanNumber(text, &normalised) != text.size()) return false;
  const float parsed = std::strtof(normalised.c_str(), nullptr);
  if (!std::isfinite(parsed)) return false;
  *value = parsed;
  return true;
}

}  // namespace pc
