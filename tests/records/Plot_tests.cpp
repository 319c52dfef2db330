// The plot: an SVG with the four strips, their scales and units, the end and its reason, the
// law's force dashed beside the player's; rendered to pixels, the curves are where they belong.
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

#include <png.h>

#include "records/Plot.h"
#include "tests/support/RecordFixtures.h"
#include "tests/support/TempFolder.h"

namespace records {
namespace {

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(Plot, HasTheStripsTheirUnitsTheEndAndTheLawsForce) {
  const std::string svg = PlotSvg(testing_support::ParsedFixture("stabilised.csv"));
  EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
  for (const char* label :
       {"Posizione del carrello, m", "Asta 1, gradi (+ verso destra)", "Asta 2, gradi (+ verso destra)",
        "Forza sul carrello, kgp", "Tempo, s", "fine: stabilizzato", "forza battuta", "legge della lezione",
        "Il Palindreto: partita di Ada, 2026-12-24 11:57:32",
        "Esito: stabilizzato dopo 2.90 s (295 centesimi, 59 controlli), 8705 punti"}) {
    EXPECT_EQ(Count(svg, ">" + std::string(label) + "<"), 1) << label;
  }
  // Five curves: the position, two angles, the player's force and the law's, which is dashed.
  EXPECT_EQ(Count(svg, "<path "), 5);
  EXPECT_EQ(Count(svg, "stroke-dasharray=\"7,4\""), 2);  // the curve and its legend
  EXPECT_EQ(Count(svg, "<text"), Count(svg, "</text>"));
}

TEST(Plot, ARunOfTheLawHasNoLawBesideItAndNamesAreEscaped) {
  RunRecord record = testing_support::ParsedFixture("fallen.csv");
  record.mode = Mode::Lesson;
  record.player = "<Ada & \"Bea\">";
  const std::string svg = PlotSvg(record);
  EXPECT_EQ(Count(svg, "<path "), 4);
  EXPECT_EQ(Count(svg, "legge della lezione"), 0);
  EXPECT_NE(svg.find("lezione di &lt;Ada &amp; &quot;Bea&quot;&gt;"), std::string::npos);
  EXPECT_EQ(svg.find("<Ada"), std::string::npos);
}

TEST(Plot, ATrainingGameDrawsTheLawsForceDashedBesideThePlayersAsThePageDoes) {
  // The laboratory's training: forces typed beside a law's advice, the law's gains on record.
  RunRecord record = testing_support::ParsedFixture("stabilised.csv");
  record.mode = Mode::Lab;
  record.hasGains = true;
  record.model.feedbackGains = {0, -28.28f, -48.69f, 412.95f, -17.35f, -785.65f, -195.56f};
  record.lab = LabConditions{};
  const std::string svg = PlotSvg(record);
  EXPECT_EQ(Count(svg, "<path "), 5);
  EXPECT_EQ(Count(svg, "stroke-dasharray=\"7,4\""), 2);
  EXPECT_EQ(Count(svg, ">forza battuta<"), 1);
  EXPECT_EQ(Count(svg, ">forza della legge<"), 1);
  EXPECT_EQ(Count(svg, "legge della lezione"), 0);
  // A run of the law alone: its force applied, and the law's over it.
  for (core::CheckEntry& check : record.checks) check.typedKgp.clear();
  const std::string law = PlotSvg(record);
  EXPECT_EQ(Count(law, ">forza applicata<"), 1);
  EXPECT_EQ(Count(law, ">forza della legge<"), 1);
}

TEST(Plot, ARunOnAnObserversEstimateDrawsTheEstimateOverTheStateAndNoLawBeside) {
  // The law saw the estimate, so the force applied is the law's on it: no dashes of the law on
  // the state; the estimate of the position and of each angle, thin, with its legend.
  const RunRecord record = testing_support::ParsedFixture("lab-trial-observed.csv");
  const std::string svg = PlotSvg(record);
  EXPECT_EQ(Count(svg, "<path "), 7);
  EXPECT_EQ(Count(svg, "stroke-dasharray=\"7,4\""), 0);
  EXPECT_EQ(Count(svg, ">forza della legge<"), 0);
  EXPECT_EQ(Count(svg, ">stima<"), 1);
  EXPECT_EQ(Count(svg, "stroke=\"#e07000\" stroke-width=\"1.2\""), 4);  // three curves and the legend
  // In each strip the estimate comes after the state's curve: over it.
  const std::size_t estimate = svg.find("<path fill=\"none\" stroke-linejoin=\"round\" stroke=\"#e07000\"");
  const std::size_t state = svg.find("<path fill=\"none\" stroke-linejoin=\"round\" stroke=\"#1b3f8b\"");
  ASSERT_NE(estimate, std::string::npos);
  EXPECT_LT(state, estimate);
  // Without the estimate's columns the same run has the law's dashes and no estimate.
  RunRecord plain = record;
  for (core::CheckEntry& check : plain.checks) check.observed = false;
  const std::string without = PlotSvg(plain);
  EXPECT_EQ(Count(without, "<path "), 5);
  EXPECT_EQ(Count(without, ">stima<"), 0);
  EXPECT_EQ(Count(without, ">forza della legge<"), 1);
}

TEST(Plot, TheForceIsInKilogramsForceAsOnThePage) {
  // The fixture's largest force is the first, -12.01 kgp: the scale goes to a round -20, not
  // to the 117.7 newtons.
  const std::string svg = PlotSvg(testing_support::ParsedFixture("stabilised.csv"));
  const std::size_t strip = svg.find(">Forza sul carrello, kgp<");
  ASSERT_NE(strip, std::string::npos);
  const std::string after = svg.substr(strip);
  EXPECT_NE(after.find(">-20<"), std::string::npos);
  EXPECT_EQ(after.find(">-120<"), std::string::npos);
}

// The text of each SVG's first <text> element as an XML parser reads it, or the parser's
// complaint after "refused: ". One parser for all, as it takes a while to start.
std::vector<std::string> TitlesAsAnXmlParserReadsThem(const std::vector<std::string>& svgs) {
  testing_support::TempFolder folder;
  std::string paths;
  for (std::size_t i = 0; i < svgs.size(); ++i) {
    const std::string name = std::to_string(i) + ".svg";
    folder.Write(name, svgs[i]);
    paths += " '" + (folder / name).string() + "'";
  }
  // Each answer ends with a zero byte, which no XML text holds.
  const std::string command =
      "python3 -c 'import sys, xml.etree.ElementTree as tree\n"
      "for path in sys.argv[1:]:\n"
      "  try:\n"
      "    title = tree.parse(path).getroot().find(\"{http://www.w3.org/2000/svg}text\").text\n"
      "  except tree.ParseError as error:\n"
      "    title = \"refused: \" + str(error)\n"
      "  sys.stdout.buffer.write(title.encode(\"utf-8\") + bytes(1))\n'" +
      paths + " > '" + (folder / "titles").string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << "python3 is needed (test.sh installs it)";
  std::vector<std::string> titles;
  std::string answer = folder.Read("titles");
  for (std::size_t at = 0, end = answer.find('\0'); end != std::string::npos;
       at = end + 1, end = answer.find('\0', at)) {
    titles.push_back(answer.substr(at, end - at));
  }
  return titles;
}

TEST(Plot, AnyPlayerNameGivesAnSvgThatXmlReadersTake) {
  struct Case {
    std::string player;
    std::string shown;  // in the title, as UTF-8
  };
  const std::string kReplaced = "\xEF\xBF\xBD";  // U+FFFD
  const Case cases[] = {
      {"Ada", "Ada"},
      {"Zo\xC3\xAB & <B>", "Zo\xC3\xAB & <B>"},
      {"A\x01"
       "da",
       "A" + kReplaced + "da"},
      {"\x1B[31mAda", kReplaced + "[31mAda"},
      {std::string("A\0da", 4), "A" + kReplaced + "da"},
      {"Ada\tBea\nCia\r", "Ada" + kReplaced + "Bea" + kReplaced + "Cia" + kReplaced},
      {"Ada\x7F", "Ada" + kReplaced},
      {"\xFF\xFE"
       "Ada",
       kReplaced + kReplaced + "Ada"},
      {"Ada\xC3", "Ada" + kReplaced},  // cut short
      {"A\xC0\xAF"
       "da",
       "A" + kReplaced + kReplaced + "da"},                          // an overlong "/"
      {"A\xED\xA0\x80", "A" + kReplaced + kReplaced + kReplaced},    // a surrogate
      {"A\xEF\xBF\xBE\xEF\xBF\xBF", "A" + kReplaced + kReplaced},    // U+FFFE, U+FFFF: no characters of XML
      {"A\xC2\x85\xC2\x9F", "A" + kReplaced + kReplaced},            // the second set of controls
      {"\xF0\x9F\x98\x80 \xC2\xA0!", "\xF0\x9F\x98\x80 \xC2\xA0!"},  // past the first plane, U+00A0
  };
  std::vector<std::string> svgs;
  for (const Case& c : cases) {
    RunRecord record = testing_support::ParsedFixture("fallen.csv");
    record.player = c.player;
    svgs.push_back(PlotSvg(record));
  }
  const std::vector<std::string> titles = TitlesAsAnXmlParserReadsThem(svgs);
  ASSERT_EQ(titles.size(), std::size(cases));
  for (std::size_t i = 0; i < titles.size(); ++i) {
    EXPECT_EQ(titles[i], "Il Palindreto: partita di " + cases[i].shown + ", 2026-12-24 11:57:32")
        << testing::PrintToString(cases[i].player);
  }
}

TEST(Plot, ALongRunStaysSmall) {
  RunRecord record = testing_support::ParsedFixture("stabilised.csv");
  // 3201 checks of a slow swing.
  record.checks.clear();
  for (int i = 0; i <= 3200; ++i) {
    core::CheckEntry check;
    check.number = i + 1;
    check.t = static_cast<float>(i) * 0.05f;
    check.x[1] = 0.5f * std::sin(check.t);
    check.x[3] = 0.1f * std::cos(check.t * 3);
    check.x[5] = -0.1f * std::sin(check.t * 2);
    check.hasForce = true;
    check.forceN = 10 * std::sin(check.t * 7);
    check.typedKgp = "1";
    record.checks.push_back(check);
  }
  record.end = core::RunEnd::TimeLimit;
  const std::string svg = PlotSvg(record);
  EXPECT_LT(svg.size(), 300u * 1024u);
  EXPECT_EQ(Count(svg, "<path "), 5);
}

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  const std::uint8_t* At(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
  bool Near(int x, int y, int r, int g, int b, int tolerance = 60) const {
    const std::uint8_t* p = At(x, y);
    return std::abs(p[0] - r) < tolerance && std::abs(p[1] - g) < tolerance && std::abs(p[2] - b) < tolerance;
  }
};

bool ReadPicture(const std::string& path, Picture* picture) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
  png.format = PNG_FORMAT_RGB;
  picture->width = static_cast<int>(png.width);
  picture->height = static_cast<int>(png.height);
  picture->rgb.resize(PNG_IMAGE_SIZE(png));
  return png_image_finish_read(&png, nullptr, picture->rgb.data(), 0, nullptr) != 0;
}

// The share of the columns from x0 to x1 that have a pixel of the colour between y0 and y1.
double ColumnsWith(const Picture& p, int x0, int x1, int y0, int y1, int r, int g, int b, int tolerance = 60) {
  int hit = 0;
  for (int x = x0; x <= x1; ++x) {
    for (int y = y0; y <= y1; ++y) {
      if (p.Near(x, y, r, g, b, tolerance)) {
        ++hit;
        break;
      }
    }
  }
  return static_cast<double>(hit) / (x1 - x0 + 1);
}

TEST(Plot, RenderedItShowsEachCurveInItsStripAndTheEnd) {
  if (std::system("command -v rsvg-convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "rsvg-convert is not installed";
  testing_support::TempFolder folder;
  folder.Write("plot.svg", PlotSvg(testing_support::ParsedFixture("stabilised.csv")));
  const std::string command =
      "rsvg-convert '" + (folder / "plot.svg").string() + "' -o '" + (folder / "plot.png").string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  Picture picture;
  ASSERT_TRUE(ReadPicture((folder / "plot.png").string(), &picture));
  ASSERT_EQ(picture.width, 900);
  // Strips of 115 pixels from y = 70, 30 apart; the plot from x = 90 to 870; the run ends at
  // 2.9 s of an axis of 3 s.
  const int endX = 90 + static_cast<int>(2.9 / 3.0 * 780);
  for (int strip = 0; strip < 3; ++strip) {
    const int top = 70 + strip * 145;
    EXPECT_GT(ColumnsWith(picture, 92, endX - 4, top + 1, top + 114, 0x1b, 0x3f, 0x8b), 0.95) << strip;
    // Nothing of the curve after the end.
    EXPECT_EQ(ColumnsWith(picture, endX + 4, 868, top + 1, top + 114, 0x1b, 0x3f, 0x8b), 0) << strip;
  }
  // The player typed the law's forces: its line shows between the law's dashes.
  const int forceTop = 70 + 3 * 145;
  const double solid = ColumnsWith(picture, 92, endX - 4, forceTop + 1, forceTop + 114, 0, 0, 0);
  const double dashed = ColumnsWith(picture, 92, endX - 4, forceTop + 1, forceTop + 114, 0xe0, 0x70, 0x00);
  EXPECT_GT(solid, 0.2);
  EXPECT_GT(dashed, 0.4);
  EXPECT_LT(dashed, 0.9);  // dashes, not a line
  int either = 0;
  for (int x = 92; x <= endX - 4; ++x) {
    for (int y = forceTop + 1; y <= forceTop + 114; ++y) {
      if (picture.Near(x, y, 0, 0, 0, 110) || picture.Near(x, y, 0xe0, 0x70, 0x00, 100)) {
        ++either;
        break;
      }
    }
  }
  EXPECT_GT(either, 0.95 * (endX - 4 - 92 + 1));
  // The end's mark crosses the gaps between the strips, where nothing else is drawn.
  for (int gap = 0; gap < 3; ++gap) {
    const int y0 = 70 + gap * 145 + 115 + 6;
    EXPECT_GT(ColumnsWith(picture, endX - 2, endX + 2, y0, y0 + 4, 0, 0, 0, 150), 0) << gap;
    EXPECT_EQ(ColumnsWith(picture, 600, endX - 4, y0, y0 + 4, 0, 0, 0, 150), 0) << gap;
  }
}

}  // namespace
}  // namespace records
