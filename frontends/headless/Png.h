// PNG files of rendered pictures.
#pragma once

#include <string>

#include "platform/Renderer.h"

namespace pc {

// Writes the picture as a PNG file, with the fastest compression: a picture of at most 256
// colours (every screen) as a palette of the colours it uses, 4 bits a pixel up to 16 colours,
// any other in RGB. Returns false with a message in *error on failure, and then leaves no file.
bool WritePng(const std::string& path, const Image& image, std::string* error);
// The same picture from the numbers of its colours in the text palette: the same file, made
// without a look at every pixel's RGB.
bool WritePng(const std::string& path, const IndexedImage& image, std::string* error);

}  // namespace pc
