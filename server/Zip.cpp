// The zip format's local headers, central directory and end record, without compression.
#include "server/Zip.h"

#include <cstdint>

#include <zlib.h>

namespace server {
namespace {

void Put16(std::string& out, unsigned value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}
void Put32(std::string& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

constexpr unsigned kVersion = 20;
constexpr unsigned kUtf8Names = 1u << 11;

}  // namespace

std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& files) {
  std::string out, directory;
  for (const auto& [name, bytes] : files) {
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
    const auto size = static_cast<std::uint32_t>(bytes.size());
    const auto offset = static_cast<std::uint32_t>(out.size());
    // The common part of both headers: version, flags, method, time, date, CRC, sizes, name's length.
    std::string common;
    Put16(common, kVersion);
    Put16(common, kUtf8Names);
    Put16(common, 0);  // stored
    // The records carry their own date and time: the archive's is the format's first day.
    Put16(common, 0);
    Put16(common, 1 << 5 | 1);
    Put32(common, crc);
    Put32(common, size);
    Put32(common, size);
    Put16(common, static_cast<unsigned>(name.size()));
    Put32(out, 0x04034B50);
    out += common;
    Put16(out, 0);  // no extra field
    out += name;
    out += bytes;
    Put32(directory, 0x02014B50);
    Put16(directory, kVersion);
    directory += common;
    Put16(directory, 0);  // extra field
    Put16(directory, 0);  // comment
    Put16(directory, 0);  // disk
    Put16(directory, 0);  // internal attributes
    Put32(directory, 0);  // external attributes
    Put32(directory, offset);
    directory += name;
  }
  const auto directoryOffset = static_cast<std::uint32_t>(out.size());
  out += directory;
  Put32(out, 0x06054B50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<unsigned>(files.size()));
  Put16(out, static_cast<unsigned>(files.size()));
  Put32(out, static_cast<std::uint32_t>(directory.size()));
  Put32(out, directoryOffset);
  Put16(out, 0);
  return out;
}

}  // namespace server
