// The tables the build makes from the catalogues (po/*.po), for Texts.cpp alone.
#pragma once

#include <string_view>

#include "texts/Messages.h"

namespace texts::catalogue {

// Each language's code ("it", "en"), in the order of Language.
extern const char* const kCodes[kLanguageCount];
// Each message's text in each language: code page 437 bytes for the screen's, UTF-8 for the rest.
extern const std::string_view kTexts[kLanguageCount][kMessageCount];
extern const bool kScreen[kMessageCount];

}  // namespace texts::catalogue
