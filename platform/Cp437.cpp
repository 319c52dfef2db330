// Conversion between code page 437 bytes and UTF-8 text.
#include "platform/Cp437.h"

#include <array>

namespace pc {
namespace {

// Unicode code points of the code page 437 characters 128 to 255.
constexpr std::array<char32_t, 128> kUpperHalf = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Three bytes are the longest form needed: the only caller passes what CodePointFromCp437 returns,
// and no entry of the table goes past 0xFFFF. U+2588, for one, comes out as E2 96 88.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::optional<std::uint8_t> Cp437FromCodePoint(char32_t c) {
  if (c < 0x80) return static_cast<std::uint8_t>(c);
  // The position in the table gives the byte: 0x00E9 stands at index 2, so it returns 0x82.
  // Reordering the entries would change both directions of the conversion.
  for (std::size_t i = 0; i < kUpperHalf.size(); ++i) {
    if (kUpperHalf[i] == c) return static_cast<std::uint8_t>(0x80 + i);
  }
  return std::nullopt;
}

char32_t CodePointFromCp437(std::uint8_t code) { return code < 0x80 ? code : kUpperHalf[code - 0x80]; }

std::vector<char32_t> DecodeUtf8(std::string_view text) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits give the length, as 0xE2 >> 4 is 14, hence 3 bytes. A continuation
    // byte or one from 0xF8 up cannot start a character and gets 0.
    int length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    // This bound must be checked before the loop below, which reads up to text[i + length - 1].
    if (length == 0 || i + length > text.size()) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // The mask drops the length bits of the lead byte: for C3 A9 it is 0x1F, leaving 3, and (3 <<
    // 6) | 0x29 makes U+00E9.
    char32_t c = length == 1 ? b : b & (0x7F >> length);
    bool valid = true;
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) valid = false;
      c = (c << 6) | (next & 0x3F);
    }
    // A character written with more bytes than it needs, a surrogate and anything past the last
    // character are malformed too.
    constexpr char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    // Indexed by length: C0 80 decodes to 0, below the 0x80 that two bytes must reach, and is
    // refused.
    if (c < kLeast[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) valid = false;
    out.push_back(valid ? c : 0xFFFD);
    // After a malformed sequence only its first byte is skipped, so that a good character behind
    // it is kept: E2 41 42 gives U+FFFD, A, B.
    i += valid ? length : 1;
  }
  return out;
}

std::string Utf8ToCp437(std::string_view text) {
  std::string out;
  for (char32_t c : DecodeUtf8(text)) out += static_cast<char>(Cp437FromCodePoint(c).value_or('?'));
  return out;
}

// All or nothing, where Utf8ToCp437 puts a question mark; an empty text gives an empty string, not
// none.
std::optional<std::string> Cp437FromUtf8(std::string_view text) {
  std::string out;
  // A malformed sequence decodes as U+FFFD, which code page 437 has not, as any other missing character.
  for (char32_t c : DecodeUtf8(text)) {
    const std::optional<std::uint8_t> code = Cp437FromCodePoint(c);
    if (!code) return std::nullopt;
    out += static_cast<char>(*code);
  }
  return out;
}

std::string Cp437ToUtf8(std::string_view bytes) {
  std::string out;
  for (char b : bytes) AppendUtf8(out, CodePointFromCp437(static_cast<std::uint8_t>(b)));
  return out;
}

}  // namespace pc
