// The record of a laboratory run with sensors, an observer, a random force and a pendulum other
// than the design's: its lines and columns, read back as written, read by a reader of the first
// ten columns as any record, verified from its seed, and caught where a hand edits it.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "core/Observer.h"
#include "records/LabRecord.h"
#include "records/RecordFile.h"
#include "records/Verify.h"
#include "tests/support/RecordFixtures.h"

namespace records {
namespace {

using testing_support::LineOf;
using testing_support::RecordFixture;
using testing_support::WithLine;

// Runs the laboratory's simulation, turns the run into a record and its text, then parses that
// text and verifies it by comparison with a run made again. ObservedOptions gives the run its
// gains and seed, while Placed and Kalman give the record the matching account of how the gains
// were found, so a caller must pair them. The text helpers change one line or a few fields of a
// good record. Edits that keep the format must pass the parser and fail verification; those that
// break it must be refused by the parser with a message.
core::lab::Poles Twice() { return {-9.6, -9.8, -10, -10.2, -10.4, -10.6}; }

ObserverConditions Placed() {
  ObserverConditions o;
  // The design uses the poles as Twice gives them; the record keeps them in single precision.
  for (std::size_t i = 0; i < o.poles.size(); ++i) o.poles[i] = static_cast<std::complex<float>>(Twice()[i]);
  return o;
}

ObserverConditions Kalman() {
  ObserverConditions o;
  // The poles keep their initial values, since a filter is described by its weight alone.
  o.kalman = true;
  o.accelerationWeight = static_cast<float>(core::lab::kDefaultAccelerationWeight);
  return o;
}

// The lesson's law on an observer's estimate with the default noise.
core::lab::LabRunOptions ObservedOptions(bool kalman, std::uint64_t seed) {
  core::lab::LabRunOptions o;
  o.observed = true;
  // The gains are designed for the default pendulum and noise. A test that later changes the
  // factors or the random force alters the run but not the gains.
  const core::lab::ObserverDesign d =
      kalman ? core::lab::DesignKalmanFilter({}, core::lab::NoiseSettings{}, core::lab::kDefaultAccelerationWeight)
             : core::lab::PlaceObserverPolesInS({}, Twice());
  EXPECT_TRUE(d.Ok());
  o.observerGains = core::lab::ToGameObserverGains(d.gains);
  o.noise.seed = seed;
  return o;
}

RunRecord RecordOf(const core::lab::LabRunOptions& o, const std::optional<ObserverConditions>& observer) {
  // The version and the date are fixed, so equal options give equal text. The comparison with the
  // kept fixture rests on this: a change here makes it fail.
  return RecordOfLabRun(core::lab::RunLaw(o), o, "1.1.0", DateTime{2026, 12, 24, 15, 4, 22}, observer);
}

std::string TextOf(const core::lab::LabRunOptions& o, const std::optional<ObserverConditions>& observer) {
  return FormatRecord(RecordOf(o, observer));
}

RunRecord Parsed(const std::string& text) {
  std::string error;
  auto record = ParseRecord(text, "r.csv", &error);
  EXPECT_TRUE(record) << error;
  // After a failed parse the test goes on with an empty record, and the error has already been
  // reported.
  return record.value_or(RunRecord{});
}

std::vector<std::string> Fields(const std::string& line) {
  // Starting with one empty field keeps empty places: "a,,b" gives three fields and "a," gives
  // two, the last one empty. The columns of measurements and estimate may be empty, so they must
  // still be counted.
  std::vector<std::string> fields(1);
  for (const char c : line) {
    if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

int LineStarting(const std::string& text, const std::string& start) {
  // The line end put in front makes the match start a line, so the very first line of the text
  // cannot be found this way.
  const std::size_t at = text.find("\n" + start);
  EXPECT_NE(at, std::string::npos) << start;
  return static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at) + 1, '\n')) + 1;
}

// The line of check n (from 1) of a record's text.
int CheckLineOf(const std::string& text, int check) {
  // The checks follow the row of column names directly, so adding 1 gives the first check.
  return LineStarting(text, std::string(kSensingColumnsRow)) + check;
}

// Check n's line with its fields from `field` (from 0) on replaced by values; the line cut
// after them when `cut`.
std::string WithCheckFields(const std::string& text, int check, std::size_t field,
                            const std::vector<std::string>& values, bool cut = false) {
  const int line = CheckLineOf(text, check);
  std::vector<std::string> fields = Fields(LineOf(text, line));
  // Here at() throws when the values run past the end of the line, so a wrong column number in a
  // test does not go unnoticed.
  for (std::size_t i = 0; i < values.size(); ++i) fields.at(field + i) = values[i];
  if (cut) fields.resize(field + values.size());
  std::string joined;
  for (std::size_t i = 0; i < fields.size(); ++i) joined += (i > 0 ? "," : "") + fields[i];
  return WithLine(text, line, joined);
}

std::string WithCheckField(const std::string& text, int check, std::size_t field, const std::string& value) {
  return WithCheckFields(text, check, field, {value});
}

std::string WithItem(const std::string& text, const std::string& key, const std::string& line) {
  // The comma ends the key, so a longer key with the same beginning does not match. The new line
  // may itself hold line ends, which puts more lines in its place.
  return WithLine(text, LineStarting(text, "# " + key + ","), line);
}

TEST(LabRecord, SaysTheObserverTheNoiseTheSeedAndTheDesignInItsLines) {
  core::lab::LabRunOptions o = ObservedOptions(false, 123456789);
  o.noise.disturbanceKgp = 0.25;
  // Sphere 2 is heavier in the run alone: the record must say 1.3 for the run and still 1 in the
  // design's line.
  o.factors.mass2 = 1.3;
  const std::string text = TextOf(o, Placed());
  for (const std::string line :
       {"# massa2,1.3\n", "# progetto,9.8,1,1,1,1,1\n", "# osservatore,poli,s,-9.6,-9.8,-10,-10.2,-10.4,-10.6\n",
        "# rumore,0.001,0.1,0.1\n", "# disturbo,0.25\n", "# seme,123456789\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  const std::vector<std::string> gains = Fields(LineOf(text, LineStarting(text, "# guadagniOsservatore,")));
  // The key and the 18 gains; the first and the last are compared to show that the order is kept.
  ASSERT_EQ(gains.size(), 19u);
  EXPECT_EQ(gains[1], FormatFloat(o.observerGains[0]));
  EXPECT_EQ(gains[18], FormatFloat(o.observerGains[17]));
  EXPECT_NE(text.find("\n" + std::string(kSensingColumnsRow) + "\n"), std::string::npos);
  // A Kalman filter says its weight; a run with a random force alone, no observer's lines.
  EXPECT_NE(TextOf(ObservedOptions(true, 1), Kalman()).find("# osservatore,kalman,0.1\n"), std::string::npos);
  core::lab::LabRunOptions pushed;
  pushed.noise.disturbanceKgp = 0.5;
  const std::string alone = TextOf(pushed, std::nullopt);
  EXPECT_EQ(alone.find("# osservatore"), std::string::npos);
  EXPECT_EQ(alone.find("# rumore"), std::string::npos);
  // The seed was not set, yet it is written with its default of 1, because the random force cannot
  // be repeated without it.
  EXPECT_NE(alone.find("# disturbo,0.5\n# seme,1\n"), std::string::npos);
  // A run without any of it writes what it always wrote.
  EXPECT_EQ(TextOf(core::lab::LabRunOptions{}, std::nullopt).find("seme"), std::string::npos);
}

TEST(LabRecord, ReadsBackAsWrittenAndWritesTheSameBytes) {
  core::lab::LabRunOptions o = ObservedOptions(true, 77);
  o.noise.disturbanceKgp = 0.25;
  o.factors.length1 = 0.9;
  // The remaining options are set away from their defaults too, so that a record with many things
  // changed at once makes the round trip.
  o.delayOneCheck = true;
  o.forceLimitKgp = 20;
  const RunRecord written = RecordOf(o, Kalman());
  const std::string text = FormatRecord(written);
  const RunRecord read = Parsed(text);
  ASSERT_TRUE(read.sensing && written.sensing);
  EXPECT_EQ(*read.sensing, *written.sensing);
  ASSERT_TRUE(read.design);
  // The design keeps length 1 while the run used 0.9: the two pendulums must not be mixed up on
  // reading.
  EXPECT_EQ(read.design->length1, 1);
  EXPECT_EQ(read.model.length1, 0.9f);
  // Stops the test here if the counts differ, since the loop indexes both lists.
  ASSERT_EQ(read.checks.size(), written.checks.size());
  for (std::size_t i = 0; i < read.checks.size(); ++i) {
    EXPECT_EQ(read.checks[i].observed, written.checks[i].observed) << i;
    EXPECT_EQ(read.checks[i].measured, written.checks[i].measured) << i;
    EXPECT_EQ(read.checks[i].estimate, written.checks[i].estimate) << i;
    EXPECT_EQ(read.checks[i].disturbanceN, written.checks[i].disturbanceN) << i;
  }
  // Byte for byte equality means that no number loses digits by being written, read and written
  // again.
  EXPECT_EQ(FormatRecord(read), text);
}

TEST(LabRecord, AReaderOfTheFirstTenColumnsReadsItAsAnyRecord) {
  // The measurements, the estimate and the force come after the ten columns of every record:
  // cut there, each line is the line of the same run's record without them.
  const RunRecord observed = RecordOf(ObservedOptions(false, 2), Placed());
  RunRecord classic = observed;
  // Without this part the same run is written with the ten old columns and without the extra
  // lines.
  classic.sensing.reset();
  const std::string with = FormatRecord(observed), without = FormatRecord(classic);
  // The two texts have different numbers of lines before the table, so each one's row of names is
  // looked up separately.
  const int first = LineStarting(with, std::string(kSensingColumnsRow));
  const int firstClassic = LineStarting(without, std::string(kColumnsRow));
  EXPECT_EQ(Fields(LineOf(with, first)).size(), 20u);
  // Starts at 0, the row of column names, so the names are compared as well as the checks.
  for (std::size_t check = 0; check <= observed.checks.size(); ++check) {
    const int offset = static_cast<int>(check);
    std::vector<std::string> fields = Fields(LineOf(with, first + offset));
    ASSERT_EQ(fields.size(), 20u) << check;
    fields.resize(10);
    EXPECT_EQ(fields, Fields(LineOf(without, firstClassic + offset))) << check;
  }
}

TEST(LabRecord, VerifiesFromItsSeed) {
  struct Case {
    const char* name;
    core::lab::LabRunOptions options;
    std::optional<ObserverConditions> observer;
    // Part of the expected reason; null where it is enough that the verification agrees.
    const char* outcome;
  };
  core::lab::LabRunOptions disturbed = ObservedOptions(true, 5);
  disturbed.noise.disturbanceKgp = 0.2;
  core::lab::LabRunOptions shaped = ObservedOptions(true, 3);
  // These three options change the force between the law and the pendulum, so the verification
  // must read them from the record and apply them again.
  shaped.delayOneCheck = true;
  shaped.roundAsTyped = true;
  shaped.forceLimitKgp = 15;
  core::lab::LabRunOptions heavier = ObservedOptions(true, 2);
  heavier.factors.mass2 = 1.3;
  core::lab::LabRunOptions pushedOnly;
  pushedOnly.noise.disturbanceKgp = 0.3;
  // No observer, noise or force here: the pendulum alone differs from the design's, and the law
  // acts on the true state.
  core::lab::LabRunOptions otherPendulum;
  otherPendulum.factors.length1 = 0.6;
  const Case cases[] = {
      {"twice the lesson's poles", ObservedOptions(false, 2), Placed(), "stabilizzato, 1385 centesimi"},
      {"twice the lesson's poles, seed 1", ObservedOptions(false, 1), Placed(), "stabilizzato, 1850 centesimi"},
      {"Kalman with a random force", disturbed, Kalman(), nullptr},
      {"Kalman, the force limited, rounded and late", shaped, Kalman(), nullptr},
      {"Kalman on sphere 2 heavier, to the time limit", heavier, Kalman(), "tempo limite (160 s), 16010 centesimi"},
      {"a random force alone", pushedOnly, std::nullopt, nullptr},
      {"rod 1 shorter, the law on the state", otherPendulum, std::nullopt, "caduto: l'asta 1 oltre l'orizzontale"},
  };
  for (const Case& c : cases) {
    // The record goes through its text first, so the verification has nothing but what the file
    // says.
    const Verdict verdict = VerifyRecord(Parsed(TextOf(c.options, c.observer)));
    EXPECT_TRUE(verdict.agrees) << c.name << ": " << verdict.message;
    if (c.outcome != nullptr) {
      EXPECT_NE(verdict.reason.find(c.outcome), std::string::npos) << verdict.reason;
    }
  }
}

TEST(LabRecord, AHandsEditIsCaughtWhereItShows) {
  core::lab::LabRunOptions o = ObservedOptions(false, 2);
  o.noise.disturbanceKgp = 0.2;
  o.factors.mass2 = 1.1;
  const std::string good = TextOf(o, Placed());
  // The unedited record must verify, or a failure below could not be put down to the edit.
  ASSERT_TRUE(VerifyRecord(Parsed(good)).agrees);
  RunRecord otherGain = Parsed(good);
  // The gain is changed in the parsed record, which is then written again, so its line stays well
  // formed.
  otherGain.sensing->observer->gains[0] += 0.01f;
  struct Case {
    const char* name;
    std::string text;
    const char* message;
  };
  // Counting from 0, fields 10 to 18 hold the measurements and the estimate, with x3's measurement
  // at 11 and x5's estimate at 17, and field 19 holds the random force. Another seed or noise
  // shows at once in check 1's measurement, but a changed gain shows first in check 2's estimate.
  // Blanking nine fields from 10 takes away the measurements and the estimate together and leaves
  // the force.
  const Case cases[] = {
      {"a measurement changed", WithCheckField(good, 3, 11, "0.01"), "controllo 3: la misura di x3 è 0.01 nel file"},
      {"an estimate changed", WithCheckField(good, 4, 17, "0.5"), "controllo 4: la stima di x5 è 0.5 nel file"},
      {"a random force changed", WithCheckField(good, 2, 19, "1"), "controllo 2: il disturbo è 1 N nel file"},
      {"another seed", WithItem(good, "seme", "# seme,3"), "controllo 1: la misura di x1"},
      {"another noise", WithItem(good, "rumore", "# rumore,0.002,0.1,0.1"), "controllo 1: la misura di x1"},
      {"an observer's gain changed", FormatRecord(otherGain), "controllo 2: la stima di x1"},
      {"the design's pendulum changed", WithItem(good, "progetto", "# progetto,9.8,1,1,1,1,1.2"),
       "controllo 2: la stima di x"},
      {"the design under another gravity", WithItem(good, "progetto", "# progetto,9.81,1,1,1,1,1"),
       "la gravità del progetto è 9.81"},
      {"the estimate taken away", WithCheckFields(good, 5, 10, std::vector<std::string>(9)),
       "controllo 5: mancano le misure e la stima"},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto edited = ParseRecord(c.text, "r.csv", &error);
    // These edits keep the format, so the parser has to accept them and the verification has to
    // find them.
    ASSERT_TRUE(edited) << c.name << ": " << error;
    const Verdict verdict = VerifyRecord(*edited);
    EXPECT_FALSE(verdict.agrees) << c.name;
    EXPECT_NE(verdict.message.find(c.message), std::string::npos) << c.name << ": " << verdict.message;
  }
}

TEST(LabRecord, WhatNoRunWritesIsToldWithItsLine) {
  const std::string good = TextOf(ObservedOptions(false, 2), Placed());
  const std::string classic = TextOf(core::lab::LabRunOptions{}, std::nullopt);
  const int seed = LineStarting(good, "# seme,");
  std::vector<std::string> firstTen = Fields(LineOf(good, CheckLineOf(good, 1)));
  // Ten fields under a row of twenty names, as in a record without sensors.
  firstTen.resize(10);
  struct Case {
    const char* name;
    std::string text;
    const char* message;
  };
  // Where an entry has to be missing, its line is replaced by "# altro,1", a key that the report
  // does not mention, so the other lines keep their numbers. The seed 18446744073709551616 is
  // 2^64, one more than the largest allowed. In the last case a single empty field among the nine
  // is enough for a refusal.
  const Case cases[] = {
      {"an observer without a seed", WithLine(good, seed, "# altro,1"),
       "la voce \"osservatore\" senza la voce \"# seme\""},
      {"the columns without a seed",
       WithLine(classic, LineStarting(classic, std::string(kColumnsRow)), std::string(kSensingColumnsRow)),
       "le colonne delle misure e della stima senza la voce \"# seme\""},
      {"a seed with the old columns",
       WithItem(classic, "esito", "# disturbo,0\n# seme,1\n" + LineOf(classic, LineStarting(classic, "# esito,"))),
       "con la voce \"# seme\" ci vuole la riga delle colonne"},
      {"a seed past 2^64", WithLine(good, seed, "# seme,18446744073709551616"), "non è un intero da 0 a 2^64 - 1"},
      {"a seed of letters", WithLine(good, seed, "# seme,uno"), "non è un intero"},
      {"an observer of another kind", WithItem(good, "osservatore", "# osservatore,magico"),
       "osservatore: poli o kalman"},
      {"a pole that is none", WithItem(good, "osservatore", "# osservatore,poli,s,-1,-2,-3,-4,-5,-6x"),
       "\"-6x\" non è un polo"},
      {"poles in no plane", WithItem(good, "osservatore", "# osservatore,poli,w,-1,-2,-3,-4,-5,-6"),
       "i poli in s o in z"},
      {"too few gains", WithItem(good, "guadagniOsservatore", "# guadagniOsservatore,1,2,3"),
       "la voce \"guadagniOsservatore\" vuole 18 valori"},
      {"a negative noise", WithItem(good, "rumore", "# rumore,0.001,-0.1,0.1"), "rumore negativo"},
      {"gains without an observer", WithItem(good, "osservatore", "# altro,1"),
       "la voce \"guadagniOsservatore\" senza la voce \"# osservatore\""},
      {"a line of the old width", WithCheckFields(good, 1, 0, firstTen, true), "10 colonne invece di 20"},
      {"half an estimate", WithCheckField(good, 2, 15, ""), "le misure e la stima, tutte o nessuna"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseRecord(c.text, "r.csv", &error)) << c.name;
    // The parser must say what is wrong, not just fail, so part of the message is compared too.
    EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
  }
}

TEST(LabRecord, TheRecordKeptAsAFixtureReadsBackAndVerifies) {
  // Written by this version: every later one reads and verifies it as it stands.
  const std::string text = RecordFixture("lab-trial-observed.csv");
  const RunRecord record = Parsed(text);
  // Writing the parsed record must give the file's own bytes, so a change in the format of numbers
  // or in the order of lines shows here.
  EXPECT_EQ(FormatRecord(record), text);
  // The checks below reach into these optional parts, so the test stops if one of them is absent.
  ASSERT_TRUE(record.sensing && record.sensing->observer && record.design);
  EXPECT_TRUE(record.sensing->observer->kalman);
  EXPECT_EQ(record.sensing->seed, 4u);
  // Compared with 0.1f because the record holds single precision; the double 0.1 is a different
  // number.
  EXPECT_EQ(record.sensing->disturbanceKgp, 0.1f);
  EXPECT_EQ(record.model.mass2, 1.1f);
  EXPECT_EQ(record.design->mass2, 1);
  const Verdict verdict = VerifyRecord(record);
  EXPECT_TRUE(verdict.agrees) << verdict.message;
  EXPECT_EQ(verdict.reason, "stabilizzato, 410 centesimi");
  // The same options today give the same record.
  core::lab::LabRunOptions o = ObservedOptions(true, 4);
  o.noise.disturbanceKgp = 0.1;
  o.factors.mass2 = 1.1;
  // The run is computed afresh from the options, so a change in the simulation, the filter's
  // design or the random numbers shows here even if the old file still reads.
  EXPECT_EQ(TextOf(o, Kalman()), text);
}

TEST(RecordPoles, ReadBackAsWritten) {
  struct Case {
    std::complex<float> pole;
    const char* text;
  };
  // A zero imaginary part is left out, but a zero real part is written: "0" and "0+1i". In
  // "-1e-07-2e-08i" the signs after each e belong to the exponents, so the reader must split at
  // the minus before the 2.
  const Case cases[] = {{{-4.8f, 0}, "-4.8"}, {{-1, 2.5f}, "-1+2.5i"}, {{0.6f, -0.3f}, "0.6-0.3i"},
                        {{0, 0}, "0"},        {{1e-7f, 0}, "1e-07"},   {{-1e-7f, -2e-8f}, "-1e-07-2e-08i"},
                        {{0, 1}, "0+1i"}};
  for (const Case& c : cases) {
    EXPECT_EQ(FormatComplex(c.pole), c.text);
    EXPECT_EQ(ParseComplex(c.text), c.pole) << c.text;
  }
  // A bare "i", a missing or doubled sign part and any unit other than i are refused, and an
  // imaginary part without its i is no number either.
  for (const char* bad : {"", "i", "1+", "1+2", "1+2j", "a+bi", "1++2i"}) EXPECT_FALSE(ParseComplex(bad)) << bad;
}

}  // namespace
}  // namespace records
