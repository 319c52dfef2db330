// PNG files written with libpng's simplified interface.
#include "frontends/headless/Png.h"

#include <png.h>

namespace pc {

bool WritePng(const std::string& path, const Image& image, std::string* error) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&png, path.c_str(), 0, image.rgb.data(), image.width * 3, nullptr)) {
    *error = png.message;
    png_image_free(&png);
    return false;
  }
  return true;
}

}  // namespace pc
