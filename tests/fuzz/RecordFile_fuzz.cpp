// Fuzz target for the record file's reader: any bytes either read as a record that writes and
// reads back as the same text, verifies and plots without a fault, or are refused with a message
// that names the file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "records/Plot.h"
#include "records/RecordFile.h"
#include "records/Verify.h"

namespace {

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "record fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto record = records::ParseRecord(bytes, "fuzz.csv", &error);
  if (!record) {
    if (error.rfind("file \"fuzz.csv\": ", 0) != 0) Fault("a refusal without the file's name");
    return 0;
  }
  const std::string written = records::FormatRecord(*record);
  const auto again = records::ParseRecord(written, "fuzz.csv", &error);
  if (!again) {
    std::fprintf(stderr, "%s\n", error.c_str());
    Fault("a record read does not read back once written");
  }
  if (records::FormatRecord(*again) != written) Fault("a record changed in a write and a read");
  const records::Verdict verdict = records::VerifyRecord(*record);
  if (verdict.message.empty()) Fault("a verdict without words");
  const std::string svg = records::PlotSvg(*record);
  if (svg.rfind("<svg ", 0) != 0 || svg.find("</svg>") == std::string::npos) Fault("a plot that is no SVG");
  return 0;
}
