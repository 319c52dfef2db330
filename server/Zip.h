// A zip archive of whole files, stored as they are (the records are text that a teacher opens
// with any archive tool); CRC-32 from zlib.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace server {

// The archive of the files given as (name, bytes), in that order.
std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& files);

}  // namespace server
