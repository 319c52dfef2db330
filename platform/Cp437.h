// Conversion between code page 437 bytes, the program's texts, and UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

// The code page 437 byte of a Unicode character, if it has one (codes below 128 map to themselves).
std::optional<std::uint8_t> Cp437FromCodePoint(char32_t c);
char32_t CodePointFromCp437(std::uint8_t code);
// Code points of a UTF-8 text; a malformed byte gives U+FFFD (a cut-short or overlong sequence,
// a surrogate, a code point past U+10FFFF), and decoding goes on at the next byte.
std::vector<char32_t> DecodeUtf8(std::string_view text);
// A UTF-8 text as code page 437 bytes; characters outside the code page become "?".
std::string Utf8ToCp437(std::string_view text);
std::string Cp437ToUtf8(std::string_view bytes);
// A UTF-8 text as code page 437 bytes when it is well-formed UTF-8 (no overlong form, no
// surrogate, nothing above U+10FFFF) and every one of its characters is in the code page;
// otherwise none.
std::optional<std::string> Cp437FromUtf8(std::string_view text);

}  // namespace pc
