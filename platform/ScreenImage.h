// Screen-image files: a copy of video memory behind a seven-byte header.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace pc {

// The header: marker FD hex, the segment it was saved from, the offset in screen memory and
// the length of the image, each of the last three a little-endian 16-bit word.
inline constexpr std::uint8_t kScreenImageMarker = 0xFD;
inline constexpr std::size_t kScreenImageHeaderBytes = 7;
// The header and the longest image its length word can give: nothing after them is ever used.
inline constexpr std::size_t kScreenImageMostFileBytes = kScreenImageHeaderBytes + 0xFFFF;

// Copies the image of a screen-image file into memory at offset, or at the header's offset
// when offset is negative; bytes after the image are ignored. A file without the header or
// the marker, one shorter than its image, or an image that would pass the end of memory is a
// PlatformError naming the file, and then nothing is written.
void CopyScreenImage(std::span<const std::uint8_t> file, const std::string& name, int offset,
                     std::span<std::uint8_t> memory);

}  // namespace pc
