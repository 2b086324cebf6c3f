/*
 * Tests for reading the engine's fixed-width plot records and for the summaries, HTML pages and
 * CSV files built from them. The helpers below write count lines, constants lines, response rows
 * and spectrum rows in the engine's layouts. The tests join those into texts, parse them with
 * ParsePlotData, and check the load kind, the counts, the constants and the rows. The parsed data
 * then feeds Summarise, HtmlReport and the CSV exports. ParseField is held bit for bit to strtod
 * over random and edge-case fields, and HtmlEscape is held to a byte-by-byte reference.
 */
#include "engine_call/plot_data.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>

#include "views/csv_export.h"
#include "views/html_report.h"
#include "engine_call/run_outcome.h"
#include "design/run_summary.h"

namespace trema::host {
namespace {

// Records in the layouts the engine writes.
std::string Count(int n) { return "          " + std::to_string(n) + "\n"; }

// Writes one constants record: omega, then base·1 to base·8, each as " %15.8E", so field k holds k
// times base. Callers write two records per frequency, stiffness then damping. For example, base
// 2e2 puts 1600 in the last field, which is checked below as damping[7].
std::string Constants(double omega, double base) {
  std::string line;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, " %15.8E", omega);
  line += buffer;
  for (int k = 1; k <= 8; ++k) {
    std::snprintf(buffer, sizeof buffer, " %15.8E", base * k);
    line += buffer;
  }
  return line + "\n";
}

// Writes one response row: x as " %10.4f" plus two blanks, then the six values as " %14.7E". The x
// field is what the asterisk test overwrites.
std::string CurveRow(double x, const double (&y)[6]) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, " %10.4f  ", x);
  std::string line = buffer;
  for (double v : y) {
    std::snprintf(buffer, sizeof buffer, " %14.7E", v);
    line += buffer;
  }
  return line + "\n";
}

// Writes one random-spectrum row: twelve blanks, x as %10.4f, then three values, each after five
// blanks. Two such rows for one frequency, taken from separate blocks, make up the six values of a
// response row.
std::string SpectrumRow(double x, double a, double b, double c) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "            %10.4f", x);
  std::string line = buffer;
  for (double v : {a, b, c}) {
    std::snprintf(buffer, sizeof buffer, "     %14.7E", v);
    line += buffer;
  }
  return line + "\n";
}

TEST(ParseField, ReadsEveryFormTheEngineWrites) {
  struct Case {
    const char* field;
    double expected;
  };
  // The cases cover a Fortran-style exponent with only its sign and no E ("-1.0000000-100" reads
  // as -1e-100), fixed-point fields, and "-0.0000", which compares equal to 0.0.
  const Case cases[] = {
      {" 1.2345678E+03", 1234.5678}, {"  0.12345679E+04", 1234.5679}, {"-1.0000000-100", -1e-100},
      {"1.5000000+123", 1.5e123},    {"   12.5000", 12.5},             {"   -0.0000", 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_DOUBLE_EQ(ParseField(c.field), c.expected);
  }
  // An overflowed field (asterisks), an all-blank field or letters read as NaN, never as zero.
  EXPECT_TRUE(std::isnan(ParseField("**********")));
  EXPECT_TRUE(std::isnan(ParseField("          ")));
  EXPECT_TRUE(std::isnan(ParseField("  abc")));
}

TEST(ParsePlotData, HarmonicWithAndWithoutConstants) {
  const double y1[6] = {1e-5, 2e-5, 3e-5, 1e-6, 2e-6, 3e-6};
  const double y2[6] = {4e-5, 1e-5, 2e-5, 1e-6, 5e-6, 1e-6};
  const double y3[6] = {2e-5, 0.5e-5, 1e-5, 0.5e-6, 2e-6, 0.5e-6};
  const std::string rows = CurveRow(10.0, y1) + CurveRow(20.0, y2) + CurveRow(30.0, y3);

  PlotData plain = ParsePlotData(Count(3) + rows);
  EXPECT_TRUE(plain.problems.empty());
  EXPECT_EQ(plain.frequencyCount, 3);
  EXPECT_EQ(plain.kind, LoadKind::kHarmonic);
  EXPECT_TRUE(plain.constants.empty());
  ASSERT_EQ(plain.response.size(), 3u);
  EXPECT_DOUBLE_EQ(plain.response[1].x, 20.0);
  EXPECT_DOUBLE_EQ(plain.response[1].y[0], 4e-5);

  // Constants sit between the count line and the rows, as two lines per frequency. So three
  // frequencies need six Constants calls.
  const std::string withMatr = Count(3) + Constants(10.0, 1e5) + Constants(10.0, 2e2) + Constants(20.0, 1.1e5) +
                               Constants(20.0, 2.1e2) + Constants(30.0, 1.2e5) + Constants(30.0, 2.2e2) + rows;
  PlotData matr = ParsePlotData(withMatr);
  EXPECT_TRUE(matr.problems.empty());
  ASSERT_EQ(matr.constants.size(), 3u);
  EXPECT_DOUBLE_EQ(matr.constants[2].omega, 30.0);
  EXPECT_DOUBLE_EQ(matr.constants[0].stiffness[0], 1e5);
  EXPECT_DOUBLE_EQ(matr.constants[0].damping[7], 2e2 * 8);
  EXPECT_EQ(matr.response.size(), 3u);
}

TEST(ParsePlotData, AsteriskFieldsReadAsMissingValues) {
  const double y[6] = {1, 2, 3, 4, 5, 6};
  std::string row = CurveRow(1.0, y);
  // Overwrites the ten characters of the x field after the leading blank, as the engine does when
  // a value overflows its width. The y fields stay readable.
  row.replace(1, 10, "**********");
  const PlotData data = ParsePlotData(Count(1) + row);
  ASSERT_EQ(data.response.size(), 1u);
  EXPECT_TRUE(std::isnan(data.response[0].x));
  EXPECT_DOUBLE_EQ(data.response[0].y[5], 6.0);
}

// Two count lines in a row mark a transient file: first the frequency count (5), then the
// time-point count (8). The rows belong to the second count, so there are eight of them, the last
// at 0.01·8 = 0.08.
TEST(ParsePlotData, TransientCountThenRows) {
  std::string text = Count(5) + Count(8);
  for (int m = 1; m <= 8; ++m) {
    const double y[6] = {0.001 * m, 0, 0, 0, 0, 0};
    text += CurveRow(0.01 * m, y);
  }
  const PlotData data = ParsePlotData(text);
  EXPECT_EQ(data.kind, LoadKind::kTransient);
  EXPECT_EQ(data.frequencyCount, 5);
  EXPECT_EQ(data.timePointCount, 8);
  ASSERT_EQ(data.response.size(), 8u);
  EXPECT_DOUBLE_EQ(data.response[7].x, 0.08);
}

// A random file has no curve rows, only two blocks of spectrum rows, each covering every
// frequency. The second block's values land in y[3..5] of the same frequency, so the 2.0 row gives
// y[2] = 6e-6 and y[5] = 3e-8.
TEST(ParsePlotData, RandomBlocksAreJoinedPerFrequency) {
  std::string text = Count(2) + Constants(1.0, 3.0) + Constants(1.0, 4.0) + Constants(2.0, 3.0) + Constants(2.0, 4.0);
  text += SpectrumRow(1.0, 1e-6, 2e-6, 3e-6) + SpectrumRow(2.0, 4e-6, 5e-6, 6e-6);
  text += SpectrumRow(1.0, 7e-9, 8e-9, 9e-9) + SpectrumRow(2.0, 1e-8, 2e-8, 3e-8);
  const PlotData data = ParsePlotData(text);
  EXPECT_TRUE(data.problems.empty());
  EXPECT_EQ(data.kind, LoadKind::kRandom);
  EXPECT_EQ(data.constants.size(), 2u);
  ASSERT_EQ(data.response.size(), 2u);
  EXPECT_DOUBLE_EQ(data.response[1].y[2], 6e-6);
  EXPECT_DOUBLE_EQ(data.response[1].y[5], 3e-8);
}

TEST(Summary, HarmonicPeaksOperatingSpeedAndLimits) {
  // A resonance of the vertical motion near 2 Hz.
  std::string text = Count(5);
  const double hz[5] = {1.0, 1.5, 2.0, 2.5, 3.0};
  const double z[5] = {1e-5, 3e-5, 9e-5, 3e-5, 1e-5};
  for (int k = 0; k < 5; ++k) {
    const double y[6] = {1e-6, 1e-6, z[k], 0, 0, 0};
    // The rows are written in rad/s (Hz × 2π). The summary reports peakAt back in Hz, which is why
    // it is compared against 2.0.
    text += CurveRow(hz[k] * 6.283185307179586, y);
  }
  const PlotData plot = ParsePlotData(text);
  DeckFacts facts;
  facts.gravity = 9.81;
  Limits limits;
  limits.amplitude = 5e-5;
  const RunSummary s = Summarise(plot, "", facts, 2.2, limits);
  EXPECT_NEAR(s.dofs[2].peak, 9e-5, 1e-12);
  EXPECT_NEAR(s.dofs[2].peakAt, 2.0, 1e-3);
  ASSERT_EQ(s.dofs[2].resonanceRisks.size(), 1u);  // 2.0 Hz is within 20 % of 2.2 Hz
  // Linear interpolation between 2.0 Hz (9e-5) and 2.5 Hz (3e-5). The speed 2.2 Hz lies 0.4 of the
  // way, giving 9e-5 − 0.4·6e-5 = 6.6e-5.
  EXPECT_NEAR(s.dofs[2].operatingAmplitude, 9e-5 + 0.4 * (3e-5 - 9e-5), 1e-9);
  EXPECT_NEAR(s.dofs[2].operatingVelocity, 2.2 * 6.283185307179586 * s.dofs[2].operatingAmplitude, 1e-12);
  // 6.6e-5 exceeds the 5e-5 limit, so z fails, while x peaks at only 1e-6 and passes.
  EXPECT_EQ(s.dofs[2].amplitudeCheck, "FAIL");
  EXPECT_EQ(s.dofs[0].amplitudeCheck, "pass");
  EXPECT_NE(SummaryText(s).find("RESONANCE RISK"), std::string::npos);
  const std::string json = SummaryJson(s, "analysis completed");
  EXPECT_NE(json.find("\"amplitudeCheck\": \"FAIL\""), std::string::npos);
  EXPECT_EQ(json.front(), '{');
}

TEST(Summary, OperatingSpeedUnits) {
  // A speed needs a unit: 1500 rpm / 60 = 25 Hz. A bare number or a negative speed gives no value.
  EXPECT_NEAR(*ParseOperatingSpeed("1500rpm"), 25.0, 1e-12);
  EXPECT_NEAR(*ParseOperatingSpeed("25 Hz"), 25.0, 1e-12);
  EXPECT_FALSE(ParseOperatingSpeed("1500").has_value());
  EXPECT_FALSE(ParseOperatingSpeed("-3hz").has_value());
}

TEST(Summary, DeckFactsFromWorkFile) {
  // In this work file, GRAV 32.2 is expected to mean English units (lengths in ft), MATR to turn
  // on the matrix print, and RAND to select a random load.
  const std::string work = "TITL\nMY TITLE\nGRAV\n32.2                \nMATR\nLOAD\nRAND\nCONS\n";
  const DeckFacts facts = ReadDeckFacts(work);
  EXPECT_TRUE(facts.english);
  EXPECT_TRUE(facts.printMatrices);
  EXPECT_EQ(facts.load, LoadKind::kRandom);
  EXPECT_EQ(UnitsOf(facts).length, "ft");
}

TEST(Outcome, ClassifiesReports) {
  const std::string done = "\n\n** COMPUTATIONS COMPLETED **\n";
  // Without the completion text as the second argument a run counts as incomplete. The error
  // banners in the first argument decide fatal, stopped or refused even when the completion text
  // is present.
  EXPECT_EQ(ClassifyRun("results", done).outcome, Outcome::kCompleted);
  EXPECT_EQ(ClassifyRun("1\n\n\n*** FATAL ERROR IN INPUT DATA ***\n", done).outcome, Outcome::kFatalInput);
  EXPECT_EQ(ClassifyRun(" *** RUN TERMINATED BY 'STOP' KEYWORD ***\n", done).outcome, Outcome::kStopped);
  EXPECT_EQ(ClassifyRun(" ***PROGRAM WILL NOT EXECUTE***\n", done).outcome, Outcome::kRefused);
  EXPECT_EQ(ClassifyRun("results", "").outcome, Outcome::kIncomplete);
}

TEST(HtmlReport, HoldsChartsSummaryAndEscapedReport) {
  std::string text = Count(2) + Constants(10.0, 1.0) + Constants(10.0, 2.0) + Constants(20.0, 1.5) +
                     Constants(20.0, 2.5);
  const double y[6] = {1, 2, 3, 4, 5, 6};
  text += CurveRow(10.0, y) + CurveRow(20.0, y);
  PageInput page;
  // The title and report text hold < > and &, so the page must show them escaped rather than as
  // markup.
  page.title = "PUMP <A&B>";
  page.outcome = "analysis completed";
  page.reportText = "line with <tag> & ampersand";
  page.plot = ParsePlotData(text);
  page.summary = Summarise(page.plot, "", DeckFacts{}, std::nullopt, Limits{});
  page.summaryText = SummaryText(page.summary);
  const std::string html = HtmlReport(page);
  // Each chart interactive (its figure and data) with its static drawing
  // of the same id in <noscript>.
  for (const std::string& id : ChartIds(page)) {
    SCOPED_TRACE(id);
    const std::size_t figure = html.find("<figure class=\"ichart\" id=\"chart-" + id + "\">\n<noscript>\n<svg");
    ASSERT_NE(figure, std::string::npos);
    // The static drawing inside noscript must come before the element that carries the bare chart
    // id.
    EXPECT_LT(figure, html.find("id=\"" + id + "\""));
    EXPECT_NE(html.find("{\"id\":\"" + id + "\""), std::string::npos);
  }
  EXPECT_EQ(ChartIds(page).size(), 2u + 16u);
  EXPECT_NE(html.find("PUMP &lt;A&amp;B&gt;"), std::string::npos);
  EXPECT_NE(html.find("line with &lt;tag&gt; &amp; ampersand"), std::string::npos);
  // Self-contained: nothing is fetched from anywhere; the only address in
  // the page is in the banner comment of the chart library it carries.
  for (const char* fetch : {"src=", "href=", "url(", "@import", "fetch(", "XMLHttpRequest"}) {
    EXPECT_EQ(html.find(fetch), std::string::npos) << fetch;
  }
  // The single "http" on the page must sit four characters into the chart library's banner
  // comment, hence the compare from address − 4. Any second occurrence fails.
  const std::size_t address = html.find("http");
  ASSERT_NE(address, std::string::npos);
  const std::string banner = "/*! https://github.com/leeoniya/uPlot (";
  EXPECT_EQ(html.compare(address - 4, banner.size(), banner), 0);
  EXPECT_EQ(html.find("http", address + 1), std::string::npos);
  // The chart library's licence goes with it.
  EXPECT_NE(html.find("Copyright (c) 2022 Leon Sorokin"), std::string::npos);
}

TEST(HtmlReport, TicksAtRoundNumbers) {
  // For the span 0 to 97 with about eight ticks, the step is expected to round to 20. The last
  // tick then reaches at least 97.
  const std::vector<double> t = NiceTicks(0.0, 97.0, 8);
  ASSERT_FALSE(t.empty());
  EXPECT_DOUBLE_EQ(t.front(), 0.0);
  EXPECT_DOUBLE_EQ(t[1] - t[0], 20.0);  // steps of 1, 2 or 5 times a power of ten
  EXPECT_GE(t.back(), 97.0);
}

TEST(Csv, HeadersCarryUnits) {
  const double y[6] = {1, 2, 3, 4, 5, 6};
  // One frequency with ω = 2π, which is 1 Hz. The impedance row therefore starts with 1 Hz
  // followed by the circular frequency to eight significant digits.
  const PlotData plot = ParsePlotData(Count(1) + Constants(6.283185307179586, 1.0) +
                                      Constants(6.283185307179586, 2.0) + CurveRow(6.2832, y));
  DeckFacts facts;
  const std::string impedance = ImpedanceCsv(plot, UnitsOf(facts));
  // Default deck facts are expected to give SI units, so stiffness is headed in kN/m.
  EXPECT_EQ(impedance.substr(0, impedance.find('\n')).find("KXX [kN/m]") != std::string::npos, true);
  EXPECT_NE(impedance.find("\n1,6.2831853,"), std::string::npos);
  const std::string response = ResponseCsv(plot, UnitsOf(facts));
  EXPECT_EQ(response.rfind("frequency [Hz],circular frequency [rad/s],X [m]", 0), 0u);
}

}  // namespace
}  // namespace trema::host

namespace trema::host {
namespace {

TEST(HtmlReport, RandomStatisticsTableAndOperatingSpeedMarker) {
  std::string random = Count(2) + SpectrumRow(10.0, 1e-6, 2e-6, 3e-6) + SpectrumRow(20.0, 4e-6, 5e-6, 6e-6) +
                       SpectrumRow(10.0, 1e-9, 2e-9, 3e-9) + SpectrumRow(20.0, 4e-9, 5e-9, 6e-9);
  PageInput page;
  page.outcome = "analysis completed";
  page.plot = ParsePlotData(random);
  // For a random load the peak of degree of freedom 0 is taken from this report line (3.12e-3),
  // not from the spectra, whose largest value is 6e-6.
  const std::string report = "        1           2.5000         3.12      1.0000E-03     3.1200E-03\n";
  page.summary = Summarise(page.plot, report, DeckFacts{}, std::nullopt, Limits{});
  EXPECT_NEAR(page.summary.dofs[0].peak, 3.12e-3, 1e-12);
  const std::string html = HtmlReport(page);
  EXPECT_NE(html.find("id=\"random-statistics\""), std::string::npos);
  EXPECT_NE(html.find("3.1200e-03 m"), std::string::npos);

  const double y[6] = {1, 2, 3, 4, 5, 6};
  PageInput harmonic;
  harmonic.plot = ParsePlotData(Count(2) + CurveRow(10.0, y) + CurveRow(20.0, y));
  harmonic.summary = Summarise(harmonic.plot, "", DeckFacts{}, 2.5, Limits{});
  const std::string page2 = HtmlReport(harmonic);
  int markers = 0;
  for (std::size_t at = page2.find("class=\"marker\""); at != std::string::npos;
       at = page2.find("class=\"marker\"", at + 1)) {
    ++markers;
  }
  EXPECT_EQ(markers, 2);  // the static drawings of translations and rotations
  // The interactive charts: the operating speed and its band of +-20 %.
  EXPECT_NE(page2.find("\"operating\":2.5,\"band\":[2,3]"), std::string::npos);
}

}  // namespace
}  // namespace trema::host

#include <fstream>
#include <sstream>

namespace trema::host {
namespace {

std::string GoldenPlot(const std::string& name) {
  // Reads the whole golden plot file into a string through its stream buffer.
  std::ifstream in(std::string(TREMA_GOLDEN_DIR) + "/" + name + ".plot");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Plot files written by the engine itself (the reviewed outputs of the
// example decks), one per load type.
TEST(ParsePlotData, EngineFilesOfEveryLoadType) {
  struct Case {
    const char* example;
    LoadKind kind;
    bool constants;
    std::size_t rows;
  };
  const Case cases[] = {
      {"compressor_halfspace", LoadKind::kHarmonic, true, 15},
      {"single_pile", LoadKind::kHarmonic, true, 20},
      {"transient_impact", LoadKind::kTransient, false, 128},
      {"random_crusher", LoadKind::kRandom, false, 41},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.example);
    const PlotData data = ParsePlotData(GoldenPlot(c.example));
    EXPECT_TRUE(data.problems.empty());
    EXPECT_EQ(data.kind, c.kind);
    EXPECT_EQ(!data.constants.empty(), c.constants);
    EXPECT_EQ(data.response.size(), c.rows);
    if (c.kind != LoadKind::kTransient) {
      // Harmonic and random files have one row per frequency. Transient rows are time points, so
      // their count is checked against timePointCount instead.
      EXPECT_EQ(static_cast<std::size_t>(data.frequencyCount), c.rows);
    } else {
      EXPECT_EQ(data.timePointCount, 128);
    }
    if (c.constants) {
      EXPECT_EQ(data.constants.size(), c.rows);
      // Every constants row in a golden file must have a readable first damping value, not an
      // asterisk field.
      for (const ConstantsRow& row : data.constants) EXPECT_FALSE(std::isnan(row.damping[0]));
    }
  }
}

TEST(ParsePlotData, TransientWithConstantsAndRandomWithout) {
  // Transient constants come after the frequency count and before the time-point count of 4, so
  // the parser must find that second count after the constants lines.
  std::string transient = Count(3) + Constants(0.01, 5.0) + Constants(0.01, 6.0) + Constants(78.5, 5.0) +
                          Constants(78.5, 6.0) + Constants(157.0, 5.0) + Constants(157.0, 6.0) + Count(4);
  for (int m = 1; m <= 4; ++m) {
    const double y[6] = {0, 0, 1e-5 * m, 0, 0, 0};
    transient += CurveRow(0.02 * m, y);
  }
  const PlotData t = ParsePlotData(transient);
  EXPECT_EQ(t.kind, LoadKind::kTransient);
  EXPECT_EQ(t.constants.size(), 3u);
  EXPECT_EQ(t.timePointCount, 4);
  EXPECT_EQ(t.response.size(), 4u);

  const PlotData r = ParsePlotData(Count(1) + SpectrumRow(5.0, 1, 2, 3) + SpectrumRow(5.0, 4, 5, 6));
  EXPECT_EQ(r.kind, LoadKind::kRandom);
  EXPECT_TRUE(r.constants.empty());
  ASSERT_EQ(r.response.size(), 1u);
  // With one frequency and no constants, the second spectrum row fills y[3..5], so y[3] is 4.
  EXPECT_DOUBLE_EQ(r.response[0].y[3], 4.0);
}

}  // namespace
}  // namespace trema::host

namespace trema::host {
namespace {

// Fields as the engine writes them, read as strtod reads the same text with
// its blanks removed: the fast reading of the usual fields must give the
// same double, bit for bit.
TEST(ParseField, AgreesWithStrtodOnEngineFields) {
  // A fixed seed makes every run check the same 200000 fields.
  std::mt19937_64 random(20261217u);
  std::uniform_int_distribution<std::uint64_t> bits;
  const char* const formats[] = {"%15.8E", "%14.7E", "%10.4f", "%19.7E", "%12.5f"};
  for (int i = 0; i < 200000; ++i) {
    // Random bit patterns reach every exponent. Infinities and NaN are skipped because the formats
    // would print them as words.
    double x = std::bit_cast<double>(bits(random));
    if (!std::isfinite(x)) continue;
    // Every other value is scaled into (−1, 1)·2^k with k from −40 to 39, so moderate magnitudes
    // appear as often as extreme ones.
    if (i % 2 == 0) x = std::ldexp(std::fmod(x, 1.0), static_cast<int>(random() % 80) - 40);
    // %12.5f of a large double prints hundreds of digits, hence the 400-byte buffer.
    char field[400];
    std::snprintf(field, sizeof field, formats[i % 5], x);
    std::string text;
    // Blanks are stripped so that strtod sees the same number text that ParseField reads with its
    // padding.
    for (const char* c = field; *c != '\0'; ++c) {
      if (*c != ' ') text.push_back(*c);
    }
    const double expected = std::strtod(text.c_str(), nullptr);
    const double got = ParseField(field);
    // Comparing bit patterns also tells −0.0 from 0.0, which ASSERT_EQ on doubles would not.
    ASSERT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(expected)) << field;
  }
  // Forms outside the usual pattern keep their general reading.
  struct Case {
    const char* field;
    double expected;
  };
  // These forms stay outside the usual pattern: an exponent given by its sign alone, a leading
  // plus, a D exponent, overflow to HUGE_VAL, negative zero, no decimal point, and no leading
  // digit.
  for (const Case& c : {Case{" 1.2345678+103", 1.2345678e103}, Case{" -1.5-120", -1.5e-120}, Case{"  +2.50", 2.5},
                        Case{" 1.0D+02", 100.0}, Case{" 1.0E+999", HUGE_VAL}, Case{"  -0.0000", -0.0},
                        Case{" 3", 3.0}, Case{".5E+01", 5.0}}) {
    SCOPED_TRACE(c.field);
    const double got = ParseField(c.field);
    EXPECT_EQ(got, c.expected);
    // Equality alone would accept 0.0 for −0.0, so the sign bit is checked as well.
    EXPECT_EQ(std::signbit(got), std::signbit(c.expected));
  }
  // An exponent with no digits, or digits followed by junk, reads as NaN rather than as a partial
  // value.
  EXPECT_TRUE(std::isnan(ParseField(" 1.5E+")));
  EXPECT_TRUE(std::isnan(ParseField(" 1.5E+0x")));
}

// Fields near the edges of the short reading (whole digits up to 2^53 and
// decimal exponents up to 22 either way) and past them: 1 to 19 digits,
// every exponent from -40 to 40, with leading and trailing zeros, read bit
// for bit as strtod reads them.
TEST(ParseField, AgreesWithStrtodAroundTheShortReading) {
  std::mt19937_64 random(53u);
  int checked = 0;
  for (int digitCount = 1; digitCount <= 19; ++digitCount) {
    for (int exponent = -40; exponent <= 40; ++exponent) {
      for (int k = 0; k < 12; ++k) {
        std::string mantissa;
        for (int d = 0; d < digitCount; ++d) mantissa.push_back(static_cast<char>('0' + random() % 10));
        // Variant 0 is all nines, which carries on rounding. Variant 1 is a power of ten.
        if (k == 0) mantissa.assign(static_cast<std::size_t>(digitCount), '9');
        if (k == 1) mantissa = "1" + std::string(static_cast<std::size_t>(digitCount - 1), '0');
        // The decimal point goes after a random digit, so the field has between one and digitCount
        // whole digits.
        const std::size_t point = static_cast<std::size_t>(random() % static_cast<std::uint64_t>(digitCount));
        // Even variants are negative, and variant 2 adds leading zeros that must not count as
        // significant digits.
        std::string field = (k % 2 == 0 ? " -" : "  ") + (k == 2 ? std::string("000") : std::string()) +
                            mantissa.substr(0, point + 1) + "." + mantissa.substr(point + 1);
        // When the point falls after the last digit, a zero is added so that at least one digit
        // follows it.
        if (point + 1 == mantissa.size()) field += "0";
        char exponentText[16];
        std::snprintf(exponentText, sizeof exponentText, "E%+03d", exponent);
        // Variant 3 has no exponent, so it is read as a plain fixed-point field.
        if (k != 3) field += exponentText;
        std::string text;
        for (const char c : field) {
          if (c != ' ') text.push_back(c);
        }
        const double expected = std::strtod(text.c_str(), nullptr);
        ASSERT_EQ(std::bit_cast<std::uint64_t>(ParseField(field)), std::bit_cast<std::uint64_t>(expected)) << field;
        ++checked;
      }
    }
  }
  // 19 digit counts × 81 exponents × 12 variants = 18468 fields, each checked once.
  EXPECT_EQ(checked, 19 * 81 * 12);
}

// The run-by-run escaping against a byte-by-byte one over random texts with
// every byte value.
TEST(HtmlEscape, AgreesWithEscapingByteByByte) {
  // The reference turns & < > and " into entities and every control byte below 0x20 except newline
  // and tab into a space. Bytes of 0x80 and above pass unchanged because of the unsigned cast.
  const auto reference = [](std::string_view text) {
    std::string out;
    for (const char c : text) {
      if (c == '&') {
        out += "&amp;";
      } else if (c == '<') {
        out += "&lt;";
      } else if (c == '>') {
        out += "&gt;";
      } else if (c == '"') {
        out += "&quot;";
      } else if (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t') {
        out += ' ';
      } else {
        out += c;
      }
    }
    return out;
  };
  std::mt19937 random(17u);
  for (int i = 0; i < 2000; ++i) {
    // Lengths run from 0 to 299, so the empty text is included.
    std::string text(static_cast<std::size_t>(random() % 300), ' ');
    for (char& c : text) {
      // Mostly plain characters, as in a report, with every byte now and then.
      c = random() % 4 == 0 ? static_cast<char>(random() % 256) : static_cast<char>('A' + random() % 26);
    }
    ASSERT_EQ(HtmlEscape(text), reference(text));
    // AppendHtmlEscaped must keep what the string already holds and add the escaped text after it.
    std::string appended = "<kept>";
    AppendHtmlEscaped(appended, text);
    ASSERT_EQ(appended, "<kept>" + reference(text));
  }
}

}  // namespace
}  // namespace trema::host
