// PNG files of rendered pictures: a palette of the colours used, packed, with fast compression.
#include "frontends/headless/Png.h"

#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include <png.h>

#include "texts/Texts.h"

namespace pc {
namespace {

constexpr int kMaxPaletteColours = 256;
// A screen has at most 16 colours: four bits a pixel.
constexpr int kSmallPaletteColours = 16;

// The pixels as indices into a palette of the colours used, in the order they first appear,
// packed to the bit depth (4 or 8) into rows of bytes.
struct PalettePicture {
  std::vector<png_color> palette;
  int bitDepth = 8;
  std::size_t rowBytes = 0;
  std::vector<std::uint8_t> rows;
};

// The indices into out's palette, a byte a pixel, packed into its rows at the depth its
// palette needs: 4 bits up to 16 colours, 8 beyond.
void Pack(const std::vector<std::uint8_t>& indices, int imageWidth, int height, PalettePicture* out) {
  out->bitDepth = out->palette.size() <= kSmallPaletteColours ? 4 : 8;
  const auto width = static_cast<std::size_t>(imageWidth);
  out->rowBytes = out->bitDepth == 4 ? (width + 1) / 2 : width;
  out->rows.assign(out->rowBytes * static_cast<std::size_t>(height), 0);
  for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
    const std::uint8_t* from = &indices[y * width];
    std::uint8_t* to = &out->rows[y * out->rowBytes];
    if (out->bitDepth == 8) {
      std::memcpy(to, from, width);
    } else {
      // The first pixel of a pair in the high four bits.
      for (std::size_t x = 0; x + 1 < width; x += 2)
        to[x / 2] = static_cast<std::uint8_t>((from[x] << 4) | from[x + 1]);
      if (width % 2 != 0) to[width / 2] = static_cast<std::uint8_t>(from[width - 1] << 4);
    }
  }
}

// False when the picture has more colours than a palette holds.
bool ToPalette(const Image& image, PalettePicture* out) {
  const std::size_t pixels = static_cast<std::size_t>(image.width) * image.height;
  std::vector<std::uint32_t> colours;
  std::vector<std::uint8_t> indices(pixels);
  std::uint32_t lastColour = 0;
  std::uint8_t lastIndex = 0;
  bool haveLast = false;
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t* p = &image.rgb[i * 3];
    const std::uint32_t colour = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
    // Pictures come in runs of one colour: the last one found is tried first.
    if (!haveLast || colour != lastColour) {
      std::size_t found = 0;
      while (found < colours.size() && colours[found] != colour) ++found;
      if (found == colours.size()) {
        if (colours.size() == kMaxPaletteColours) return false;
        colours.push_back(colour);
      }
      lastColour = colour;
      lastIndex = static_cast<std::uint8_t>(found);
      haveLast = true;
    }
    indices[i] = lastIndex;
  }
  out->palette.clear();
  for (const std::uint32_t colour : colours) {
    out->palette.push_back(png_color{static_cast<png_byte>(colour >> 16), static_cast<png_byte>(colour >> 8),
                                     static_cast<png_byte>(colour)});
  }
  Pack(indices, image.width, image.height, out);
  return true;
}

// libpng reports a fault by a jump back to the setjmp of the writer, with its message kept here.
struct Failure {
  char message[200] = "";
};

void OnError(png_structp png, png_const_charp message) {
  auto* failure = static_cast<Failure*>(png_get_error_ptr(png));
  std::snprintf(failure->message, sizeof failure->message, "%s", message);
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// What to write: the header's colour type and depth, the palette if any, the rows.
struct Layout {
  int width = 0;
  int height = 0;
  int bitDepth = 8;
  int colourType = PNG_COLOR_TYPE_RGB;
  const png_color* palette = nullptr;
  int paletteColours = 0;
  png_bytepp rows = nullptr;
};

// Only plain data lives in this frame, so that libpng's jump out of it leaves nothing behind.
bool WriteStream(std::FILE* file, const Layout& layout, Failure* failure) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, failure, OnError, OnWarning);
  if (png == nullptr) {
    std::snprintf(failure->message, sizeof failure->message, "%s", texts::String(texts::Msg::PngNoStart).c_str());
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    if (failure->message[0] == '\0')
      std::snprintf(failure->message, sizeof failure->message, "%s", texts::String(texts::Msg::PngFailed).c_str());
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  // Screens are written often and read rarely: the fastest compression, and no filter (the
  // choice for palette pictures anyway).
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_IHDR(png, info, static_cast<png_uint_32>(layout.width), static_cast<png_uint_32>(layout.height),
               layout.bitDepth, layout.colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  if (layout.palette != nullptr) png_set_PLTE(png, info, layout.palette, layout.paletteColours);
  png_write_info(png, info);
  png_write_image(png, layout.rows);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

// Writes the layout's picture from its rows, each rowBytes after the one before; no file is left
// on a fault.
bool WriteFile(const std::string& path, Layout layout, const std::uint8_t* first, std::size_t rowBytes,
               std::string* error) {
  std::vector<png_bytep> rows(static_cast<std::size_t>(layout.height));
  for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = const_cast<png_bytep>(first + y * rowBytes);
  layout.rows = rows.data();

  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    *error = texts::Format(texts::Msg::PngCannotWrite, {std::strerror(errno)});
    return false;
  }
  Failure failure;
  bool written = WriteStream(file, layout, &failure);
  if (!written) *error = failure.message;
  if (std::fclose(file) != 0 && written) {
    *error = texts::Format(texts::Msg::PngWriteError, {std::strerror(errno)});
    written = false;
  }
  // Half a picture is no picture; but only a file of ours is removed, never a device.
  std::error_code ignored;
  if (!written && std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ignored))) {
    std::filesystem::remove(path, ignored);
  }
  return written;
}

}  // namespace

bool WritePng(const std::string& path, const Image& image, std::string* error) {
  if (image.width <= 0 || image.height <= 0 ||
      image.rgb.size() != static_cast<std::size_t>(image.width) * image.height * 3) {
    *error = "immagine vuota o incompleta";
    return false;
  }
  PalettePicture indexed;
  Layout layout;
  layout.width = image.width;
  layout.height = image.height;
  const std::uint8_t* first;
  std::size_t rowBytes;
  if (ToPalette(image, &indexed)) {
    layout.colourType = PNG_COLOR_TYPE_PALETTE;
    layout.bitDepth = indexed.bitDepth;
    layout.palette = indexed.palette.data();
    layout.paletteColours = static_cast<int>(indexed.palette.size());
    first = indexed.rows.data();
    rowBytes = indexed.rowBytes;
  } else {
    first = image.rgb.data();
    rowBytes = static_cast<std::size_t>(image.width) * 3;
  }
  return WriteFile(path, layout, first, rowBytes, error);
}

bool WritePng(const std::string& path, const IndexedImage& image, std::string* error) {
  if (image.width <= 0 || image.height <= 0 ||
      image.colours.size() != static_cast<std::size_t>(image.width) * image.height) {
    *error = "immagine vuota o incompleta";
    return false;
  }
  // The palette of the colours used, in the order they first appear, as the RGB picture's; at
  // most 16 colours, so four bits a pixel.
  std::array<std::uint8_t, kSmallPaletteColours> entry{};
  unsigned seen = 0;
  PalettePicture indexed;
  const auto look = [&](std::uint8_t colour) {
    const unsigned bit = 1u << (colour & 15);
    if ((seen & bit) != 0) return;
    seen |= bit;
    entry[colour & 15] = static_cast<std::uint8_t>(indexed.palette.size());
    const Rgb rgb = PaletteColour(colour);
    indexed.palette.push_back(png_color{rgb.r, rgb.g, rgb.b});
  };
  // Screens come in runs of one colour: eight pixels of the last colour seen are passed at once.
  const std::uint8_t* colours = image.colours.data();
  const std::size_t count = image.colours.size();
  std::uint64_t run = ~std::uint64_t{0};  // no eight pixels are this: colours are below 16
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    std::uint64_t eight = 0;
    std::memcpy(&eight, colours + i, sizeof eight);
    if (eight == run) continue;
    for (std::size_t k = 0; k < 8; ++k) look(colours[i + k]);
    run = colours[i + 7] * 0x0101010101010101u;
  }
  for (; i < count; ++i) look(colours[i]);
  // Two pixels a byte, the first in the high four bits: a table of every pair.
  std::array<std::uint8_t, 256> pairs{};
  for (std::size_t pair = 0; pair < pairs.size(); ++pair) {
    pairs[pair] = static_cast<std::uint8_t>((entry[pair >> 4] << 4) | entry[pair & 15]);
  }
  const auto width = static_cast<std::size_t>(image.width);
  indexed.bitDepth = 4;
  indexed.rowBytes = (width + 1) / 2;
  indexed.rows.assign(indexed.rowBytes * static_cast<std::size_t>(image.height), 0);
  for (std::size_t y = 0; y < static_cast<std::size_t>(image.height); ++y) {
    const std::uint8_t* from = &image.colours[y * width];
    std::uint8_t* to = &indexed.rows[y * indexed.rowBytes];
    for (std::size_t x = 0; x + 1 < width; x += 2) to[x / 2] = pairs[((from[x] & 15) << 4) | (from[x + 1] & 15)];
    if (width % 2 != 0) to[width / 2] = static_cast<std::uint8_t>(entry[from[width - 1] & 15] << 4);
  }
  Layout layout;
  layout.width = image.width;
  layout.height = image.height;
  layout.colourType = PNG_COLOR_TYPE_PALETTE;
  layout.bitDepth = indexed.bitDepth;
  layout.palette = indexed.palette.data();
  layout.paletteColours = static_cast<int>(indexed.palette.size());
  return WriteFile(path, layout, indexed.rows.data(), indexed.rowBytes, error);
}

}  // namespace pc
