// Checks a screen-image file whole, then copies its image into screen memory.
#include "platform/ScreenImage.h"

#include <algorithm>
#include <cstdio>

#include "platform/Errors.h"
#include "texts/Texts.h"

namespace pc {
namespace {

// Loads an image in two stages: the header and both sizes are checked first, and screen memory is
// written only by the final copy. This order relies on fail not returning, since each step uses
// what the previous check established. Header words are stored low byte first, so bytes 0x34 0x12
// read as 0x1234.
int Word(std::span<const std::uint8_t> file, std::size_t at) { return file[at] | (file[at + 1] << 8); }

}  // namespace

void CopyScreenImage(std::span<const std::uint8_t> file, const std::string& name, int offset,
                     std::span<std::uint8_t> memory) {
  const auto fail = [&name](const std::string& what) { FailForFile(name, what); };
  if (file.size() < kScreenImageHeaderBytes) {
    fail(texts::Format(texts::Msg::FilesNoImageHeader, {std::to_string(file.size())}));
  }
  if (file[0] != kScreenImageMarker) {
    char marker[8];
    std::snprintf(marker, sizeof marker, "%02X", file[0]);
    fail(texts::Format(texts::Msg::FilesNotAnImage, {marker}));
  }
  const int length = Word(file, 5);
  // Zero is a real offset; only a negative one selects the start stored in the file.
  const int start = offset >= 0 ? offset : Word(file, 3);
  const std::size_t available = file.size() - kScreenImageHeaderBytes;
  // Extra bytes after the image are accepted and left uncopied.
  if (available < static_cast<std::size_t>(length)) {
    fail(texts::Format(texts::Msg::FilesImageShort, {std::to_string(available), std::to_string(length)}));
  }
  // An image may end exactly at the end of memory: start 8192 with length 8192 fits 16384 bytes.
  if (static_cast<std::size_t>(start) + static_cast<std::size_t>(length) > memory.size()) {
    fail(texts::Format(texts::Msg::FilesImageTooBig,
                       {std::to_string(length), std::to_string(start), std::to_string(memory.size())}));
  }
  std::copy_n(file.begin() + kScreenImageHeaderBytes, length, memory.begin() + start);
}

}  // namespace pc
