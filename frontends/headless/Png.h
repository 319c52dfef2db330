// PNG files of rendered pictures.
#pragma once

#include <string>

#include "platform/Renderer.h"

namespace pc {

// Writes the picture as a PNG file; returns false with a message in *error on failure.
bool WritePng(const std::string& path, const Image& image, std::string* error);

}  // namespace pc
