// PNG files of pictures: read back with libpng they are the picture, pixel for pixel; a picture of
// few colours is a palette of the colours it uses, packed, and a screen's the same from its colours'
// numbers; a file that cannot be written says so.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

#include <png.h>

#include "frontends/headless/HeadlessFrontend.h"
#include "frontends/headless/Png.h"
#include "frontends/posix/PosixFileStore.h"
#include "platform/Pc.h"
#include "platform/Renderer.h"
#include "tests/support/TempFolder.h"

namespace pc {
namespace {

using testing_support::TempFolder;

// The picture a PNG file holds, decoded as RGB by libpng; empty when it is no PNG.
Image Decoded(const std::filesystem::path& path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  Image image;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return image;
  png.format = PNG_FORMAT_RGB;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.rgb.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr)) return Image{};
  return image;
}

std::uint32_t BigEndian(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

// The header fields of a PNG file, and the length of its PLTE chunk (0 without one).
struct Header {
  int bitDepth = 0;
  int colourType = -1;
  std::uint32_t paletteBytes = 0;
};

Header HeaderOf(const std::string& file) {
  Header header;
  if (file.size() < 33 || file.compare(12, 4, "IHDR") != 0) return header;
  header.bitDepth = static_cast<std::uint8_t>(file[24]);
  header.colourType = static_cast<std::uint8_t>(file[25]);
  for (std::size_t at = 8; at + 8 <= file.size();) {
    const std::uint32_t length = BigEndian(file, at);
    if (file.compare(at + 4, 4, "PLTE") == 0) header.paletteBytes = length;
    at += 12 + length;
  }
  return header;
}

std::size_t ColoursOf(const Image& image) {
  std::set<std::uint32_t> colours;
  for (std::size_t i = 0; i + 2 < image.rgb.size(); i += 3) {
    colours.insert((std::uint32_t{image.rgb[i]} << 16) | (image.rgb[i + 1] << 8) | image.rgb[i + 2]);
  }
  return colours.size();
}

// A picture whose pixel i has colour number colourOf(x, y) out of a spread of distinct colours.
Image Made(int width, int height, const std::function<int(int, int)>& colourOf) {
  Image image;
  image.width = width;
  image.height = height;
  image.rgb.resize(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int n = colourOf(x, y);
      std::uint8_t* p = &image.rgb[(static_cast<std::size_t>(y) * width + x) * 3];
      p[0] = static_cast<std::uint8_t>(n * 37);
      p[1] = static_cast<std::uint8_t>(n / 7);
      p[2] = static_cast<std::uint8_t>(255 - n);
    }
  }
  return image;
}

// The game's screens.
Screen ShownScreen(const std::string& shown) {
  headless::HeadlessFrontend frontend;
  std::string error;
  EXPECT_TRUE(frontend.Open({}, &error)) << error;
  posix::PosixFileStore files(PALINDRETO_DATA_DIR);
  Pc machine(frontend, files);
  if (shown == "title") {
    machine.SetWidth(80);
    machine.LoadScreenImage("disgioco", 0);
  } else if (shown == "podium") {
    machine.SelectGraphicsScreen();
    machine.SetGraphicsColours(3, 0);
    machine.LoadScreenImage("PODIO", 0);
  } else {
    machine.SetWidth(40);
    machine.SetTextColours(30, 4, 9);  // blinking yellow on red, light blue border
    machine.ClearScreen();
    machine.Print("Forza (Kgp):");
  }
  return machine.screen();
}

// The same as the headless runner renders them.
Image RenderedScreen(const std::string& shown) { return RenderScreen(ShownScreen(shown)); }

TEST(Png, APictureReadsBackPixelForPixelAsAPaletteOfTheColoursUsedWhenItHasFew) {
  struct Case {
    const char* what;
    Image image;
    int bitDepth;
    int colourType;  // 3 palette, 2 RGB
  };
  const Case cases[] = {
      {"the title picture", RenderedScreen("title"), 4, 3},
      {"the podium", RenderedScreen("podium"), 4, 3},
      {"a text page", RenderedScreen("page"), 4, 3},
      {"one pixel", Made(1, 1, [](int, int) { return 0; }), 4, 3},
      {"an odd width, the last byte of a row half used", Made(5, 3, [](int x, int y) { return (x + y) % 3; }), 4, 3},
      {"sixteen colours", Made(16, 2, [](int x, int) { return x; }), 4, 3},
      {"seventeen colours", Made(17, 2, [](int x, int) { return x; }), 8, 3},
      {"256 colours", Made(16, 16, [](int x, int y) { return y * 16 + x; }), 8, 3},
      {"257 colours", Made(257, 1, [](int x, int) { return x; }), 8, 2},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    const std::filesystem::path path = folder / "picture.png";
    std::string error;
    ASSERT_TRUE(WritePng(path.string(), c.image, &error)) << c.what << ": " << error;
    const Image back = Decoded(path);
    EXPECT_EQ(back.width, c.image.width) << c.what;
    EXPECT_EQ(back.height, c.image.height) << c.what;
    EXPECT_TRUE(back.rgb == c.image.rgb) << c.what;
    const Header header = HeaderOf(folder.Read("picture.png"));
    EXPECT_EQ(header.colourType, c.colourType) << c.what;
    EXPECT_EQ(header.bitDepth, c.bitDepth) << c.what;
    EXPECT_EQ(header.paletteBytes, c.colourType == 3 ? 3 * ColoursOf(c.image) : 0u) << c.what;
  }
}

TEST(Png, AScreensColoursMakeTheFileOfItsRgbPictureByteForByte) {
  // The game's screens in both phases of what blinks, and screens of every colour: the text
  // screen with each foreground on each background, the graphics screen in both palettes.
  std::vector<Screen> screens = {ShownScreen("title"), ShownScreen("podium"), ShownScreen("page")};
  Screen text;
  text.SetWidth(80);
  for (int cell = 0; cell < 2000; ++cell) {
    text.SetCell(cell / 80 + 1, cell % 80 + 1, static_cast<std::uint8_t>(cell * 7), static_cast<std::uint8_t>(cell));
  }
  screens.push_back(text);
  for (int palette = 0; palette < 2; ++palette) {
    Screen graphics;
    graphics.SelectGraphics();
    graphics.SetGraphicsColours(9 + palette, palette);
    for (int y = 0; y < kGraphicsHeight; ++y) {
      for (int x = 0; x < kGraphicsWidth; ++x) graphics.SetPixel(x, y, (x / 3 + y) % 4);
    }
    screens.push_back(graphics);
  }
  TempFolder folder;
  for (std::size_t i = 0; i < screens.size(); ++i) {
    for (const BlinkPhase phase : {BlinkPhase{true, true}, BlinkPhase{false, false}}) {
      std::string error;
      ASSERT_TRUE(WritePng((folder / "rgb.png").string(), RenderScreen(screens[i], phase), &error)) << error;
      ASSERT_TRUE(WritePng((folder / "colours.png").string(), RenderScreenColours(screens[i], phase), &error)) << error;
      EXPECT_EQ(folder.Read("colours.png"), folder.Read("rgb.png")) << "screen " << i;
    }
  }
}

TEST(Png, AScreenHasAtMostSixteenColours) {
  for (const char* shown : {"title", "podium", "page"}) {
    const std::size_t colours = ColoursOf(RenderedScreen(shown));
    EXPECT_GE(colours, 2u) << shown;
    EXPECT_LE(colours, 16u) << shown;
  }
}

TEST(Png, AFileThatCannotBeWrittenIsAnErrorAndLeavesNothingBehind) {
  TempFolder folder;
  const Image image = Made(4, 4, [](int x, int) { return x; });
  std::string error;
  EXPECT_FALSE(WritePng((folder / "missing/picture.png").string(), image, &error));
  EXPECT_NE(error.find("impossibile scriverlo"), std::string::npos) << error;

  // A full disk: the file is a way to a device that is always full, which stays as it is.
  std::filesystem::create_symlink("/dev/full", folder / "full.png");
  error.clear();
  EXPECT_FALSE(WritePng((folder / "full.png").string(), image, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "full.png"));
  EXPECT_TRUE(std::filesystem::exists("/dev/full"));

  // A picture whose pixels do not match its size is refused before anything is written.
  Image broken = image;
  broken.rgb.pop_back();
  error.clear();
  EXPECT_FALSE(WritePng((folder / "broken.png").string(), broken, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(std::filesystem::exists(folder / "broken.png"));
}

}  // namespace
}  // namespace pc
