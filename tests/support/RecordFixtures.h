// The record files kept as fixtures, and edits of a record's text as a hand would make them.
#pragma once

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

#include "records/RecordFile.h"

namespace testing_support {

// A file of tests/records/fixtures, as the program wrote it: stabilised.csv (a game of 59 checks
// ended stabilised, the lesson's law typed by hand), fallen.csv (0 typed at every check, fallen
// at the 12th), demo.csv and lesson.csv (the introduction's fall and the lesson's run),
// lab-trial-limited.csv (the lesson's law held within 9.2 kgp), lab-trial-rounded-delayed.csv
// (within 9.2 kgp, rounded and one check late, from -4 and +3 degrees), lab-training.csv (a
// training game), lab-trial-observed.csv (the lesson's law on the default Kalman filter's
// estimate, the default noise with a random force of 0.1 kgp, seed 4, sphere 2 10% heavier
// than the design's); in forged/, records edited to pass for runs that the program never made.
inline std::string RecordFixture(const std::string& name) {
  std::ifstream in(std::string(PALINDRETO_RECORD_FIXTURES) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline records::RunRecord ParsedFixture(const std::string& name) {
  std::string error;
  auto record = records::ParseRecord(RecordFixture(name), name, &error);
  EXPECT_TRUE(record) << error;
  return record.value_or(records::RunRecord{});
}

// Line number (from 1) of text replaced by line.
inline std::string WithLine(const std::string& text, int number, const std::string& line) {
  std::size_t start = 0;
  for (int i = 1; i < number; ++i) start = text.find('\n', start) + 1;
  const std::size_t end = text.find('\n', start);
  return text.substr(0, start) + line + text.substr(end);
}

inline std::string LineOf(const std::string& text, int number) {
  std::size_t start = 0;
  for (int i = 1; i < number; ++i) start = text.find('\n', start) + 1;
  return text.substr(start, text.find('\n', start) - start);
}

// The record's line for check n: the header takes 20 lines, the columns row the 20th.
inline int CheckLine(int check) { return 20 + check; }

}  // namespace testing_support
