// The run's page and its charts against reviewed golden pages
// (tests/golden/pages; TREMA_UPDATE_GOLDEN=1 writes them anew, and every
// diff is reviewed before it is committed): examples' outputs with and
// without points and an operating speed, a long sweep, texts with every
// awkward case (characters to escape, control bytes, non-ASCII, long lines)
// and charts with missing or extreme values and empty curves. Escaping is
// checked against its table of replacements, byte by byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "design/design_results.h"
#include "views/html_report.h"
#include "views/html_results.h"
#include "engine_call/plot_data.h"
#include "engine_call/engine_results.h"
#include "design/run_summary.h"

namespace trema::host {
namespace {

std::string GoldenText(const std::string& name) {
  std::ifstream in(std::string(TREMA_GOLDEN_DIR) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Equal texts, or where they first differ.
testing::AssertionResult SameText(const std::string& made, const std::string& golden) {
  if (made == golden) return testing::AssertionSuccess();
  const auto split = std::mismatch(made.begin(), made.end(), golden.begin(), golden.end());
  const auto at = static_cast<std::size_t>(split.first - made.begin());
  const std::size_t from = at < 60 ? 0 : at - 60;
  return testing::AssertionFailure() << "lengths " << made.size() << " and " << golden.size()
                                     << ", first difference at " << at << ":\n  made:   " << made.substr(from, 120)
                                     << "\n  golden: " << golden.substr(from, 120);
}

// The page text `made` against the golden page `name` (under pages/), or
// written there when TREMA_UPDATE_GOLDEN=1.
testing::AssertionResult MatchesGoldenPage(const std::string& name, const std::string& made) {
  const std::string path = "pages/" + name;
  const char* update = std::getenv("TREMA_UPDATE_GOLDEN");
  if (update != nullptr && update[0] == '1') {
    std::filesystem::create_directories(std::string(TREMA_GOLDEN_DIR) + "/pages");
    std::ofstream(std::string(TREMA_GOLDEN_DIR) + "/" + path, std::ios::binary) << made;
    return testing::AssertionSuccess();
  }
  const std::string golden = GoldenText(path);
  if (golden.empty()) return testing::AssertionFailure() << "no golden page " << path;
  return SameText(made, golden) << " (" << path << ")";
}

// A report text with what a page must escape spread through it: entities'
// characters, quotes, control bytes, NUL, tabs, carriage returns, non-ASCII
// text and escaped-looking text.
std::string Marked(const std::string& report) {
  std::string marked = report;
  const std::string inserts[] = {"<", ">", "&", "\"", "'", std::string(1, '\0'), "\x01\x1f\x7f", "\t", "\r\n",
                                 "\xc3\xbc\xe2\x82\xac", "&amp;", "<pre>", "</pre>"};
  std::mt19937 random(7u);
  for (int k = 0; k < 400 && !marked.empty(); ++k) {
    marked.insert(random() % marked.size(), inserts[static_cast<std::size_t>(k) % std::size(inserts)]);
  }
  return marked;
}

// A very long line of plain text, then bytes to escape after it.
std::string WithLongLine(const std::string& report) {
  return report + std::string(100000, 'x') + "<" + std::string(70000, ' ') + "&\n";
}

// The page of an example (its reviewed plot data, report and engine results)
// as the host makes it, with the design sections and charts.
struct PageCase {
  const char* example;
  std::optional<double> operatingHz;
  bool points;
  enum Report { kPlain, kMarked, kLongLine, kNone } report;
};

PageInput ExampleInput(const PageCase& c) {
  const std::string example = c.example;
  const std::string plotText = GoldenText(example + ".plot");
  const std::string report = GoldenText(example + ".report");
  std::string error;
  const std::optional<results::EngineResults> engine =
      results::ParseEngineResults(GoldenText(example + ".results"), error);
  EXPECT_TRUE(engine.has_value()) << example << ": " << error;
  EXPECT_FALSE(plotText.empty());
  if (!engine) return PageInput{};
  DesignInput input;
  if (c.points) {
    input.points = {{"bearing <&> \"A\"", results::Vector3d(1.2, -0.8, 2.5)},
                    {"corner", results::Vector3d(-3.0, 2.0, 0.0)}};
  }
  input.operatingHz = c.operatingHz;
  input.limits.amplitude = 1e-5;
  input.units.length = "m";
  input.units.force = "kN";
  const DesignResults design = DeriveDesign(*engine, input);

  PageInput page;
  page.title = "Deck <" + example + "> & \"more\" \xc3\xbc";
  page.outcome = c.points ? "analysis completed" : "stopped by <input> errors";
  page.outcomeDetail = c.operatingHz ? "detail & more" : "";
  page.plot = ParsePlotData(plotText);
  page.summary = Summarise(page.plot, report, DeckFacts{}, c.operatingHz, Limits{});
  page.summary.units.length = "m<&>";
  page.summary.units.translationStiffness = "kN/m";
  page.summaryText = "summary <&>\n\tline two\x01";
  page.inputWarning = c.points ? "2 input items were ignored; the first at \"deck\" line <3>" : "";
  page.diagnosticsText = c.operatingHz ? "deck:3:5: warning: <x> & y\n" : "";
  page.designHtml = DesignTablesHtml(design);
  page.designChartsHtml = DesignChartsHtml(design);
  switch (c.report) {
    case PageCase::kPlain: page.reportText = report; break;
    case PageCase::kMarked: page.reportText = Marked(report); break;
    case PageCase::kLongLine: page.reportText = WithLongLine(report); break;
    case PageCase::kNone: break;
  }
  return page;
}

std::string ExamplePage(const PageCase& c) { return HtmlReport(ExampleInput(c)); }

// Pages of examples of every kind (footings, piles, transient and random
// loads; with and without constants), each with another combination of
// points, operating speed and report text.
TEST(HtmlPage, ExamplePagesAsReviewed) {
  const PageCase cases[] = {
      {"compressor_halfspace", 12.5, true, PageCase::kMarked},
      {"embedded_pile_cap", std::nullopt, false, PageCase::kPlain},
      {"transient_impact", std::nullopt, true, PageCase::kNone},
      {"random_crusher", 3.0, false, PageCase::kLongLine},
      {"pile_parabolic_weakened", 25.0, true, PageCase::kPlain},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.example);
    EXPECT_TRUE(MatchesGoldenPage(std::string(c.example) + ".html", ExamplePage(c)));
  }
}

// Every example's page holds, unchanged, the design charts and the escaped
// report it was given, and is the same when made twice.
TEST(HtmlPage, EveryExamplePageHoldsItsParts) {
  const char* const examples[] = {"compressor_halfspace", "eccentric_fan_footing", "embedded_footing",
                                  "embedded_pile_cap",    "multilayer_block",      "pile_parabolic_weakened",
                                  "press_stratum",        "random_crusher",        "single_pile",
                                  "transient_impact",     "turbine_rectangular"};
  for (const char* example : examples) {
    SCOPED_TRACE(example);
    const PageInput input = ExampleInput({example, 12.5, true, PageCase::kMarked});
    const std::string page = HtmlReport(input);
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(page, HtmlReport(input));
    EXPECT_NE(page.find(input.designChartsHtml), std::string::npos);
    EXPECT_NE(page.find(HtmlEscape(input.reportText)), std::string::npos);
  }
}

// A long sweep (500 frequencies) with constants, as the engine writes it,
// with missing (asterisks), negative, zero and extreme values among them.
TEST(HtmlPage, LongSweepAsReviewed) {
  std::mt19937_64 random(500u);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::string text = "        500\n";
  char buffer[64];
  for (int k = 0; k < 500; ++k) {
    const double omega = 62.83185307179586 * (1.0 + k * 0.01);
    for (int record = 0; record < 2; ++record) {
      std::snprintf(buffer, sizeof buffer, " %15.8E", omega);
      text += buffer;
      for (int j = 0; j < 8; ++j) {
        std::snprintf(buffer, sizeof buffer, " %15.8E", (unit(random) - 0.3) * std::pow(10.0, 3 + j));
        text += buffer;
      }
      text += "\n";
    }
  }
  for (int k = 0; k < 500; ++k) {
    std::snprintf(buffer, sizeof buffer, " %10.4f  ", 62.83185307179586 * (1.0 + k * 0.01));
    text += buffer;
    for (int j = 0; j < 6; ++j) {
      const double v = k % 97 == 5 ? 0.0 : k % 89 == 7 ? -1e-6 : unit(random) * std::pow(10.0, -2 - j);
      if (k % 101 == 3 && j == 2) {
        text += " **************";
      } else {
        std::snprintf(buffer, sizeof buffer, " %14.7E", k == 250 && j == 1 ? 1e250 : v);
        text += buffer;
      }
    }
    text += "\n";
  }
  PageInput page;
  page.title = "long sweep";
  page.outcome = "analysis completed";
  page.plot = ParsePlotData(text);
  ASSERT_EQ(page.plot.response.size(), 500u);
  ASSERT_EQ(page.plot.constants.size(), 500u);
  page.summary = Summarise(page.plot, "", DeckFacts{}, 25.0, Limits{});
  page.summary.units.length = "m";
  page.reportText = Marked(std::string(4000, 'r') + "\n");
  EXPECT_TRUE(MatchesGoldenPage("long_sweep.html", HtmlReport(page)));
}

// Single charts with what can go wrong in the data and the labels.
TEST(HtmlPage, AwkwardChartsAsReviewed) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<double> x = {1.0, 2.0, 3.0, 4.0, 5.0, 6.0};
  struct Case {
    const char* name;
    std::vector<Series> series;
    bool logY;
    double marker;
  };
  std::vector<Series> many;
  for (int k = 0; k < 11; ++k) {
    many.push_back({"s" + std::to_string(k) + "<&>", x, {1.0 * k, 2.0, -3.0 * k, 4.0, 5.0, 0.5}});
  }
  const Case cases[] = {
      {"no series", {}, false, nan},
      {"empty series", {{"e", {}, {}}}, false, nan},
      {"all missing", {{"m", {nan, nan}, {1.0, nan}}}, false, 2.0},
      {"not positive on log", {{"z", x, {0.0, -1.0, 0.0, -2.0, 0.0, 0.0}}}, true, nan},
      {"gaps", {{"g\"q\"", x, {1.0, nan, 3.0, inf, -5.0, 6.0}}}, false, 3.5},
      {"gaps on log", {{"g", x, {1e-9, nan, 3e3, 0.0, 5e-2, 6.0}}}, true, 2.5},
      {"one point", {{"p", {2.0}, {7.0}}}, false, 2.0},
      {"flat", {{"f", x, {2.0, 2.0, 2.0, 2.0, 2.0, 2.0}}}, false, 9.0},
      {"extreme", {{"x", {-1e300, 1e300}, {1e-300, 1e300}}}, false, 0.0},
      {"extreme on log", {{"x", {1e-300, 1e300}, {1e-300, 1e300}}}, true, 1.0},
      {"unequal lengths", {{"u", x, {1.0, 2.0}}, {"v", {1.0}, x}}, false, nan},
      {"many", many, false, 3.0},
      {"many on log", many, true, 3.0},
  };
  std::string all;
  for (const Case& c : cases) {
    for (const bool peaks : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (peaks ? " with peaks" : ""));
      ChartSpec spec = MakeChart("id<&>\"", std::string("title <") + c.name + ">", "x & y", "\"y\"", c.series, c.logY,
                                 peaks, 370, 240);
      if (!std::isnan(c.marker)) MarkOperatingSpeed(spec, c.marker);
      const std::string chart = SvgChart(spec);
      std::string appended = "kept";
      AppendSvgChart(appended, spec);
      ASSERT_TRUE(SameText(appended, "kept" + chart));
      all += "<!-- " + std::string(c.name) + (peaks ? " with peaks" : "") + " -->\n" + chart + "\n";
    }
  }
  EXPECT_TRUE(MatchesGoldenPage("awkward_charts.svg", all));
}

// What each byte becomes in a page: the table of replacements.
std::string EscapedByte(unsigned char c) {
  switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    case '\n':
    case '\t': return std::string(1, static_cast<char>(c));
    default: return c < 0x20 ? " " : std::string(1, static_cast<char>(c));
  }
}

std::string EscapedByTable(std::string_view text) {
  std::string out;
  for (const char c : text) out += EscapedByte(static_cast<unsigned char>(c));
  return out;
}

TEST(HtmlPage, EscapingTable) {
  struct Case {
    std::string text;
    std::string escaped;
  };
  const Case cases[] = {
      {"", ""},
      {"plain text 0.5E+03", "plain text 0.5E+03"},
      {"a<b>c", "a&lt;b&gt;c"},
      {"&amp;", "&amp;amp;"},
      {"\"quoted\" 'single'", "&quot;quoted&quot; 'single'"},
      {"line\n\tindented\r\n", "line\n\tindented \n"},
      {std::string("nul\0bel\x07" "esc\x1b", 12), "nul bel esc "},
      {"\x7f\x80\xff", "\x7f\x80\xff"},
      {"\xc3\xbc\xe2\x82\xac", "\xc3\xbc\xe2\x82\xac"},
      {"</pre><script>", "&lt;/pre&gt;&lt;script&gt;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(HtmlEscape(c.text), c.escaped);
    std::string appended = "x";
    AppendHtmlEscaped(appended, c.text);
    EXPECT_EQ(appended, "x" + c.escaped);
  }
}

// Every byte value at every place of texts around the sixteen-byte blocks,
// in plain text and among other escaped bytes, and long random texts.
TEST(HtmlPage, EscapingEveryByteAtEveryPlace) {
  for (std::size_t size = 1; size <= 49; ++size) {
    for (std::size_t at = 0; at < size; ++at) {
      for (int byte = 0; byte < 256; ++byte) {
        std::string text(size, 'a');
        text[at] = static_cast<char>(byte);
        if (byte % 7 == 0) text[size - 1 - at] = '<';
        std::string made = "x";
        AppendHtmlEscaped(made, text);
        ASSERT_EQ(made, "x" + EscapedByTable(text)) << "size " << size << " at " << at << " byte " << byte;
      }
    }
  }
  std::mt19937 random(99u);
  for (int k = 0; k < 300; ++k) {
    std::string text(static_cast<std::size_t>(random() % 5000), '\0');
    const auto every = static_cast<unsigned>(1u + random() % 200u);
    for (char& c : text) c = static_cast<char>(random() % every == 0 ? random() % 256 : 'a' + random() % 26);
    ASSERT_EQ(HtmlEscape(text), EscapedByTable(text));
  }
}

}  // namespace
}  // namespace trema::host
