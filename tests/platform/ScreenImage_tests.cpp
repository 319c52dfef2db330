// Screen-image files: the header's offset or the caller's, and every kind of bad file.
#include <array>
#include <gtest/gtest.h>
#include <vector>

#include "frontends/headless/HeadlessFrontend.h"
#include "frontends/posix/PosixFileStore.h"
#include "platform/Errors.h"
#include "platform/Pc.h"
#include "platform/ScreenImage.h"
#include "tests/support/TempFolder.h"

namespace pc {
namespace {

using testing_support::TempFolder;

// Builds screen-image files in memory and checks where their bytes land, or which report a bad
// file gives. ImageFile writes a header of seven bytes and then the image. The first two tests
// hand such files to CopyScreenImage with a memory filled with 0xEE, so that a byte written
// outside the image shows. The last one goes through a real folder and Pc to the text screen.
std::vector<std::uint8_t> ImageFile(int headerOffset, int length, int imageBytes, std::uint8_t marker = 0xFD) {
  std::vector<std::uint8_t> file = {marker,
                                    0x00,
                                    0xB8,
                                    static_cast<std::uint8_t>(headerOffset & 0xFF),
                                    static_cast<std::uint8_t>(headerOffset >> 8),
                                    static_cast<std::uint8_t>(length & 0xFF),
                                    static_cast<std::uint8_t>(length >> 8)};
  // The count of bytes is apart from the length in the header, so a file can hold more or fewer
  // than it declares. The values go 1, 8, 15 and repeat only after 256 bytes, so an image copied
  // one byte off does not match.
  for (int i = 0; i < imageBytes; ++i) file.push_back(static_cast<std::uint8_t>(i * 7 + 1));
  return file;
}

using Memory = std::array<std::uint8_t, kVideoMemoryBytes>;

TEST(CopyScreenImage, CopiesTheImageAtTheHeadersOffsetOrTheCallers) {
  struct LoadCase {
    const char* what;
    std::vector<std::uint8_t> file;
    int offset;       // given by the caller, or -1
    int expectStart;  // where the image lands
    int expectLength;
  };
  // The edges are exact: an image at 16384 - 8 with 8 bytes ends on the last byte of memory and
  // fits, and an empty one writes nothing.
  const LoadCase cases[] = {
      {"the header's offset", ImageFile(100, 10, 10), -1, 100, 10},
      {"the caller's offset wins", ImageFile(100, 10, 10), 0, 0, 10},
      {"bytes after the image are ignored", ImageFile(0, 4, 9), -1, 0, 4},
      {"an image that ends at the end of memory", ImageFile(16384 - 8, 8, 8), -1, 16384 - 8, 8},
      {"the whole memory", ImageFile(0, 16384, 16384), 0, 0, 16384},
      {"an empty image", ImageFile(0, 0, 0), -1, 0, 0},
  };
  for (const LoadCase& c : cases) {
    Memory memory;
    memory.fill(0xEE);
    CopyScreenImage(c.file, "pic", c.offset, memory);
    for (int i = 0; i < kVideoMemoryBytes; ++i) {
      const bool inside = i >= c.expectStart && i < c.expectStart + c.expectLength;
      // The image starts after the seven header bytes. With offset 100, memory byte 103 must equal
      // file byte 10, which is 3 * 7 + 1 = 22.
      const std::uint8_t expected = inside ? c.file[7 + (i - c.expectStart)] : 0xEE;
      ASSERT_EQ(memory[i], expected) << c.what << " at byte " << i;
    }
  }
}

TEST(CopyScreenImage, ABadFileIsAnErrorNamingItAndWritesNothing) {
  struct BadCase {
    const char* what;
    std::vector<std::uint8_t> file;
    int offset;
    const char* message;  // part of the report
  };
  // The sizes lie just past or well past a limit: 3999 bytes for a declared 4000, 16385 for a
  // memory of 16384, 16380 + 8 = 16388, and 13000 + 4000 = 17000. The text file is longer than a
  // header, so it is its first byte, '1' or hex 31, that gives it away.
  const BadCase cases[] = {
      {"an empty file", {}, -1, "manca l'intestazione"},
      {"a file shorter than its header", {0xFD, 0, 0xB8, 0, 0, 4}, -1, "manca l'intestazione"},
      {"a wrong marker", ImageFile(0, 4, 4, 0xFE), -1, "primo byte FE"},
      {"a text file", {'1', '2', ',', '3', '4', '\n', '5', '6'}, -1, "primo byte 31"},
      {"a file shorter than its image", ImageFile(0, 4000, 3999), 0, "3999 byte dell'immagine invece di 4000"},
      {"an image longer than the memory", ImageFile(0, 16385, 16385), -1, "non sta nella memoria"},
      {"a header offset past the end", ImageFile(16380, 8, 8), -1, "non sta nella memoria"},
      {"a caller's offset past the end", ImageFile(0, 4000, 4000), 13000, "non sta nella memoria"},
  };
  for (const BadCase& c : cases) {
    Memory memory;
    memory.fill(0xEE);
    // Stays empty when nothing is thrown, and then both searches below fail.
    std::string message;
    try {
      CopyScreenImage(c.file, "PODIO", c.offset, memory);
    } catch (const PlatformError& error) {
      message = error.what();
    }
    EXPECT_NE(message.find("\"PODIO\""), std::string::npos) << c.what << ": " << message;
    EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
    // The whole memory is compared, so a file that is refused must not be copied even in part.
    for (std::uint8_t byte : memory) ASSERT_EQ(byte, 0xEE) << c.what;
  }
}

TEST(LoadScreenImage, FillsTheTextScreenFromAFileOfTheFolder) {
  TempFolder folder;
  // With no image bytes this is a header alone, declaring the 4000 bytes that the loop adds: 2000
  // cells of a character and an attribute.
  std::vector<std::uint8_t> file = ImageFile(0, 4000, 0);
  for (int cell = 0; cell < 2000; ++cell) {
    file.push_back(static_cast<std::uint8_t>('A' + cell % 26));
    file.push_back(0x1E);
  }
  // Built from iterators, since the header contains zero bytes that would end a C string.
  folder.Write("picture", std::string(file.begin(), file.end()));
  headless::HeadlessFrontend frontend;
  std::string error;
  ASSERT_TRUE(frontend.Open({}, &error));
  pc::posix::PosixFileStore pcFiles{folder.path()};
  Pc pc(frontend, pcFiles);
  // The picture has 25 rows of 80 cells; at another width its cells would fall in other rows and
  // columns.
  pc.SetWidth(80);
  pc.LoadScreenImage("picture", 0);
  EXPECT_EQ(pc.screen().CharAt(1, 1), 'A');
  // The last cell is number 1999, and 1999 % 26 = 23, so it shows 'X'.
  EXPECT_EQ(pc.screen().CharAt(25, 80), 'A' + 1999 % 26);
  EXPECT_EQ(pc.screen().AttributeAt(13, 40), 0x1E);
  try {
    pc.LoadScreenImage("missing");
    ADD_FAILURE() << "a missing file loads";
  } catch (const PlatformError& e) {
    EXPECT_EQ(std::string(e.what()), "file \"missing\": non esiste");
  }
}

}  // namespace
}  // namespace pc
