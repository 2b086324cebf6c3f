// The engine's raw results read in one pass over their plain text, and
// results.json written straight from it, against the general JSON reader
// and a document dumped whole: the same values to the bit and the same
// bytes, on every example deck, a 500-frequency sweep, and texts of other
// forms (which the one-pass reader leaves to the general one).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "design/design_results.h"
#include "engine_run.h"
#include "engine_call/engine_results.h"
#include "engine_call/json_tree.h"

namespace trema {
namespace {

namespace fs = std::filesystem;
using results::EngineResults;
using results::JsonTree;

// Every value of a parsed results file, numbers in hexadecimal (exact to the
// bit, the sign of zero too).
std::string Described(const EngineResults& r) {
  // Each number is appended as a C99 hexadecimal float with a trailing space, so two descriptions
  // compare equal only when every double matches to the bit. NaN payloads are the exception:
  // printf may print them all alike.
  std::string text;
  auto number = [&text](double v) {
    char buffer[40];
    // The %a form of a double runs to about 25 characters, so 40 bytes holds it with room to
    // spare.
    std::snprintf(buffer, sizeof buffer, "%a ", v);
    text += buffer;
  };
  auto complex = [&number](const std::complex<double>& c) {
    number(c.real());
    number(c.imag());
  };
  // The load type enters as its integer value, and "complete" or "incomplete" records the flag, so
  // a reader that reverses either one changes the text.
  text += std::to_string(r.schemaVersion) + " " + r.engineVersion + " " + r.units.system + " " + r.units.length +
          " " + r.units.force + " " + r.units.moment + " " + r.units.mass + " " + r.units.massInertia + " " +
          std::to_string(static_cast<int>(r.loadType)) + (r.complete ? " complete " : " incomplete ");
  for (int i = 0; i < 3; ++i) number(r.centreOfGravity(i));
  // The flat index 0..35 visits all 36 entries of the 6×6 matrix.
  for (int i = 0; i < 36; ++i) number(r.mass(i));
  // Frequencies are walked by position, so hz and stiffness are read at the indices of omega.
  for (std::size_t p = 0; p < r.omega.size(); ++p) {
    number(r.omega[p]);
    number(r.hz[p]);
    for (int i = 0; i < 36; ++i) complex(r.stiffness[p](i));
  }
  text += "\nharmonic " + r.harmonic.loadKind + " ";
  for (double v : r.harmonic.load) number(v);
  // The count is written before each list's numbers, so a list that is shorter on one side cannot
  // hide behind values that happen to line up.
  for (const auto* list : {&r.harmonic.appliedLoad, &r.harmonic.response, &r.transient.loadSpectrum,
                           &r.transient.responseSpectrum}) {
    text += "\n" + std::to_string(list->size()) + ": ";
    for (const results::Vector6cd& v : *list) {
      for (int i = 0; i < 6; ++i) complex(v(i));
    }
  }
  text += "\ntransient ";
  number(r.transient.timeStep);
  for (double t : r.transient.time) number(t);
  for (const auto* list : {&r.transient.load, &r.transient.response}) {
    text += "\n" + std::to_string(list->size()) + ": ";
    for (const results::Vector6d& v : *list) {
      for (int i = 0; i < 6; ++i) number(v(i));
    }
  }
  text += "\nrandom ";
  number(r.random.duration);
  number(r.random.frequencyStep);
  // The four statistics of every entry go in a fixed order.
  for (const results::RandomStatistics& s : r.random.statistics) {
    for (double v : {s.apparentHz, s.peakFactor, s.deviation, s.peak}) number(v);
  }
  for (const auto* list : {&r.random.load, &r.random.response}) {
    text += "\n" + std::to_string(list->size()) + ": ";
    for (const results::Matrix6cd& m : *list) {
      for (int i = 0; i < 36; ++i) complex(m(i));
    }
  }
  return text;
}

// These are fixed, harmless values for the host's provenance members; deckSha256 has 64
// characters, the length of a SHA-256 hex digest.
host::Provenance SomeProvenance() {
  host::Provenance p;
  p.engineVersion = "2026.1";
  p.hostVersion = "2026.1";
  p.deckSha256 = std::string(64, 'a');
  p.options = {"--out", "run", "deck.dat"};
  p.date = "2026-12-17T03:00:00Z";
  p.denseKernel = "portable";
  return p;
}

// Both readers on `text`: the same outcome, values and message; results.json
// the same bytes whichever way it is written.
void ExpectSameAsThroughDocument(const std::string& text, const host::DesignResults& design) {
  std::string plainError;
  std::string documentError;
  const auto plain = results::ParseEngineResults(text, plainError);
  const auto document = results::ParseEngineResultsThroughDocument(text, documentError);
  // ASSERT returns from this helper only, so when the outcomes differ the value and results.json
  // checks are skipped and the calling loop goes on.
  ASSERT_EQ(plain.has_value(), document.has_value());
  // The messages must match as well, whether the text is accepted or rejected.
  EXPECT_EQ(plainError, documentError);
  if (plain) {
    // Values are compared only when both readers accept the text.
    EXPECT_EQ(Described(*plain), Described(*document));
  }
  const host::Provenance provenance = SomeProvenance();
  // Engine text that neither reader accepts must still give the same bytes either way.
  EXPECT_EQ(host::ResultsJson(text, design, provenance, "analysis completed", 0),
            host::ResultsJsonThroughDocument(text, design, provenance, "analysis completed", 0));
}

// Every example deck, plus a longer sweep of one of them, is run through the engine; the one-pass
// reading and writing must match the document route.
TEST(PlainResultsText, EveryExampleAndALongSweepAsThroughADocument) {
  std::vector<std::pair<std::string, std::string>> decks;
  // directory_iterator yields entries in no set order, so the names collected here feed
  // SCOPED_TRACE and tell each failure apart.
  for (const fs::directory_entry& entry : fs::directory_iterator(TREMA_EXAMPLES)) {
    if (entry.path().extension() == ".dat") {
      decks.emplace_back(entry.path().filename().string(), testing::ReadFile(entry.path()));
    }
  }
  // An empty list would mean TREMA_EXAMPLES holds no decks, and the test would pass without
  // checking anything.
  ASSERT_FALSE(decks.empty());
  // The footing example swept at 500 frequencies.
  std::string footing = testing::ReadFile(fs::path(TREMA_EXAMPLES) / "compressor_halfspace.dat");
  const std::size_t sweep = footing.find("150.0, 10.0, 10.0");
  ASSERT_NE(sweep, std::string::npos);
  // 17 is the length of the searched text, so exactly that text is replaced; the assertion above
  // fails the test if the deck no longer holds it.
  footing.replace(sweep, 17, "509.0, 10.0, 1.0");
  decks.emplace_back("footing at 500 frequencies", footing);

  for (const auto& [name, deck] : decks) {
    SCOPED_TRACE(name);
    const testing::ResultsRun run = testing::RunWithResults(deck);
    JsonTree tree;
    // The one-pass tree must accept every engine results text; the general reader is checked
    // against it on the next lines.
    ASSERT_TRUE(tree.Parse(run.resultsText));
    const auto plain = results::ReadPlainResults(tree);
    ASSERT_TRUE(plain.has_value());
    std::string error;
    const auto document = results::ParseEngineResultsThroughDocument(run.resultsText, error);
    ASSERT_TRUE(document.has_value()) << error;
    EXPECT_EQ(Described(*plain), Described(*document));

    host::DesignInput input;
    input.points = {{"bearing", results::Vector3d(1.2, -0.8, 2.5)}, {"corner", results::Vector3d(-3.0, 2.0, 0.0)}};
    input.operatingHz = 10.0;
    input.limits.amplitude = 1e-4;
    input.limits.velocity = 1e-3;
    input.units.length = "m";
    input.units.force = "kN";
    // The design is derived from the document reading. That reading equals the plain one by the
    // check above, so both writers get the same input.
    const host::DesignResults design = host::DeriveDesign(*document, input);
    const host::Provenance provenance = SomeProvenance();
    // Three routes are compared: the parsed tree passed in, the general document, and text-only
    // ResultsJson, which picks a route on its own.
    const std::string direct = host::ResultsJson(run.resultsText, &tree, design, provenance, "analysis completed", 0);
    EXPECT_EQ(direct, host::ResultsJsonThroughDocument(run.resultsText, design, provenance, "analysis completed", 0));
    EXPECT_EQ(direct, host::ResultsJson(run.resultsText, design, provenance, "analysis completed", 0));
    // Made in two parts, as a run makes it: the engine's members first, the
    // host's later; and without points, operating speed or limits.
    host::DesignInput bare;
    bare.units = input.units;
    const host::DesignResults bareDesign = host::DeriveDesign(*document, bare);
    // The engine members are rebuilt on every pass because ResultsJsonFromMembers takes them by
    // move.
    for (const host::DesignResults* d : {&design, &bareDesign}) {
      std::optional<std::string> members =
          host::EngineMembersJson(tree, host::ResultsJsonCapacity(run.resultsText.size()));
      ASSERT_TRUE(members.has_value());
      // A different outcome text and exit status 4 check that these reach the output the same way
      // on both routes.
      EXPECT_EQ(host::ResultsJsonFromMembers(run.resultsText, std::move(members), *d, provenance, "limit failed", 4),
                host::ResultsJsonThroughDocument(run.resultsText, *d, provenance, "limit failed", 4));
    }
  }
}

// A small results text of the plain form (no frequencies) with `extra`
// members.
std::string PlainResultsText(const std::string& loadType, const std::string& extra) {
  // The mass is a 6×6 row-major nested array.
  const std::string mass =
      "[[250,0,0,0,0,0],[0,250,0,0,0,0],[0,0,250,0,0,0],[0,0,0,850,0,0],[0,0,0,0,850,0],[0,0,0,0,0,1125]]";
  // An empty frequencies array gives the form with no frequencies. The samples mix a double
  // written with more digits than its shortest form, a tiny exponent and a bare integer, which the
  // writer must keep as an integer.
  return "{\"schemaVersion\": 1, \"producer\": {\"engine\": \"E\", \"version\": \"2026.1\"},\n"
         "\"units\": {\"system\": \"SI\", \"length\": \"m\"}, \"loadType\": \"" +
         loadType + "\", \"complete\": true, \"mass\": " + mass +
         ", \"frequencies\": [], \"samples\": [1.1000000000000001, -2.5e-300, 3]" + extra + "}";
}

// Design results of every kind with awkward values: not-a-number and
// infinite numbers (null in the file), signed zeros, extremes, missing
// values, and text with quotes, control characters and bytes that are not
// UTF-8 (replaced in the file).
std::vector<std::pair<std::string, host::DesignResults>> AwkwardDesigns() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // value(k) wraps over these 15 entries, so value(16) is values[1], infinity. Every generated
  // list therefore cycles through NaN, infinities, signed zeros, subnormals, the largest double
  // and numbers that need exponents.
  const double values[] = {nan, inf, -inf, -0.0, 0.0, 1e-310, 4.9e-324, 1.7976931348623157e308, 0.1, 1.0 / 3.0,
                           -123456.789, 1e21, 1e-7, 100000.0, 2.5};
  constexpr std::size_t kCount = sizeof values / sizeof values[0];
  auto value = [&values](std::size_t k) { return values[k % kCount]; };
  auto triples = [&value](std::size_t rows, std::size_t shift) {
    std::vector<results::Vector3d> out;
    // Row k takes three consecutive values starting at 3k+shift; triples(20, 1) starts with inf,
    // -inf, -0.0. Each shift gives a list that starts at a different place in the cycle.
    for (std::size_t k = 0; k < rows; ++k) out.emplace_back(value(3 * k + shift), value(3 * k + shift + 1), value(3 * k + shift + 2));
    return out;
  };
  host::DesignResults base;
  base.available = true;
  base.units.length = "m\xb5";
  base.units.force = "kN \"net\"";
  base.operatingHz = 12.5;
  for (std::size_t k = 0; k < 4; ++k) {
    results::NaturalFrequency m;
    m.hz = value(k);
    m.omega = value(k + 1);
    m.dampingRatio = value(k + 2);
    // With k below 4 this is just k, so every mode gets a different dominant index.
    m.dominant = static_cast<int>(k % 6);
    for (std::size_t i = 0; i < 6; ++i) m.mode[i] = value(k + i);
    // The first mode is placed below the sweep and the rest inside it, so both positions are
    // written.
    m.position = k == 0 ? results::ModePosition::kBelowSweep : results::ModePosition::kInSweep;
    base.modes.push_back(m);
  }
  base.operating = {{12.5, value(0), value(1), true}, {12.5, 3.0, 0.25, false}};
  host::LimitEntry limit;
  limit.location = "p\xc3\x28";
  limit.quantity = "amplitude";
  limit.basis = "peak";
  limit.limit = 1e-4;
  limit.note = "tab\there";
  // The entry is copied before value, utilisation and direction are set, so the first check keeps
  // their defaults and only the second carries NaN, infinity and direction 2.
  base.limitChecks = {limit};
  limit.value = nan;
  limit.utilisation = inf;
  limit.direction = 2;
  base.limitChecks.push_back(limit);
  results::ResponsePeak peak;
  peak.response = true;
  peak.omega = inf;
  peak.value = -0.0;
  peak.atEdge = true;
  peak.note = results::kEdgeNote;
  // The second peak is default-constructed, so a peak with no fields set is written beside one
  // carrying infinity and a negative zero.
  base.peaks = {{"centre of gravity", 0, peak}, {"p\xc3\x28", 4, results::ResponsePeak()}};
  base.negativeDamping = {{nan, 3, -1e-12}};
  base.modelLimits = {{"id", "a \"limit\" \\ \x01\x7f", "docs/model-limits.md#x"}};
  // The two diagnostics carry text fields with quotes, control characters and bytes that are not
  // UTF-8, against all-empty text with zeros and a false flag.
  base.diagnostics = {{"warning", 3, 7, "\xff\xfeITEM", "message\nwith \xe2\x82", "hint \u00b5", true},
                      {"error", 0, 0, "", "", "", false}};
  host::NamedPoint bearing{"bearing \xe9", results::Vector3d(nan, -0.0, 1e300)};
  host::NamedPoint plain{"plain", results::Vector3d(1.0, 2.0, 3.0)};

  std::vector<std::pair<std::string, host::DesignResults>> designs;
  host::DesignResults harmonic = base;
  harmonic.loadType = results::LoadType::kHarmonic;
  // Transmissibility is left empty where k is a multiple of 3 (7 of the 20), so missing entries
  // sit between present ones.
  for (std::size_t k = 0; k < 20; ++k) {
    results::Vector6cd f;
    // The real part follows value(k+i) and the imaginary part value(k+2i+1), so each component
    // pairs different awkward values.
    for (int i = 0; i < 6; ++i) f(i) = {value(k + static_cast<std::size_t>(i)), value(k + 2 * static_cast<std::size_t>(i) + 1)};
    harmonic.transmitted.push_back(f);
    harmonic.transmissibility.push_back(k % 3 == 0 ? std::nullopt : std::optional<double>(value(k)));
  }
  for (const host::NamedPoint& p : {bearing, plain}) {
    host::LocationResponse loc;
    loc.point = p;
    loc.harmonic = {triples(20, 0), triples(20, 1), triples(20, 2), triples(20, 3)};
    harmonic.points.push_back(loc);
  }
  designs.emplace_back("harmonic", harmonic);

  host::DesignResults transient = base;
  transient.loadType = results::LoadType::kTransient;
  // The first 5 harmonic vectors are reused for the transient case.
  transient.transmitted.assign(harmonic.transmitted.begin(), harmonic.transmitted.begin() + 5);
  transient.wrapAround = {true, -1, nan};
  host::LocationResponse history;
  history.point = bearing;
  history.history = triples(30, 4);
  transient.points = {history};
  designs.emplace_back("transient", transient);

  host::DesignResults random = base;
  random.loadType = results::LoadType::kRandom;
  // Random leaves the operating frequency unset, so the missing value is written in a design that
  // has points.
  random.operatingHz = std::nullopt;
  for (std::size_t k = 0; k < 9; ++k) {
    results::Vector6d v;
    for (int i = 0; i < 6; ++i) v(i) = value(k + static_cast<std::size_t>(i));
    random.transmittedDensity.push_back(v);
  }
  host::LocationResponse spectrum;
  spectrum.point = plain;
  spectrum.random.deviation = {nan, 0.5, -0.0};
  spectrum.random.peakFactor = {3.0, inf, 1e-300};
  spectrum.random.peak = {0.1, 0.2, 0.30000000000000004};
  spectrum.random.apparentHz = {1.0, 2.0, nan};
  spectrum.randomSpectrum = triples(9, 5);
  // The same point twice gives duplicate names in the output.
  random.points = {spectrum, spectrum};
  designs.emplace_back("random", random);

  // Unlike base, nothing is never marked available and has no lists.
  host::DesignResults nothing;
  nothing.units.length = "m";
  designs.emplace_back("nothing analysed", nothing);
  // empty keeps harmonic's load type and its remaining fields but clears the lists, so empty
  // arrays are written where the harmonic case has data.
  host::DesignResults empty = harmonic;
  empty.transmitted.clear();
  empty.transmissibility.clear();
  empty.points.clear();
  empty.modes.clear();
  empty.diagnostics.clear();
  designs.emplace_back("empty lists", empty);
  return designs;
}

TEST(ResultsJsonHostMembers, WrittenAsTheDocumentDumpsThemWhateverTheirValues) {
  host::Provenance provenance = SomeProvenance();
  // The options mix bytes that are not UTF-8, quotes, backslashes, newline, tab and a control
  // character, so the provenance members take the escaping and replacement paths too.
  provenance.options = {"--out", "caf\xe9", "\xf0\x28\x8c\x28", "a\"b\\c\n\t\x01", "--point", "\xc3"};
  // The NaN that leads soil is what the check below expects written as a null soilModulusFactor.
  provenance.soil = {std::numeric_limits<double>::quiet_NaN(), 0.75};
  provenance.engineVersion = "";
  for (const auto& [what, design] : AwkwardDesigns()) {
    // Each design goes over engine texts of two load types, so the host members are also written
    // when the engine's load type differs from the design's.
    for (const char* loadType : {"harmonic", "none"}) {
      SCOPED_TRACE(what + " over " + loadType);
      const std::string text = PlainResultsText(loadType, "");
      JsonTree tree;
      ASSERT_TRUE(tree.Parse(text));
      // The outcome text ends in a byte that is not UTF-8, and the exit status is negative.
      const std::string expected =
          host::ResultsJsonThroughDocument(text, design, provenance, "analysis completed \xff", -3);
      // The awkward values are there indeed: numbers written as null, text
      // with replacement characters.
      EXPECT_NE(expected.find("\"soilModulusFactor\": null"), std::string::npos);
      EXPECT_NE(expected.find("caf\xef\xbf\xbd"), std::string::npos);
      // Passing the tree must give exactly the bytes of the document dump.
      EXPECT_EQ(host::ResultsJson(text, &tree, design, provenance, "analysis completed \xff", -3), expected);
      // The engine's part made with no room reserved ahead.
      EXPECT_EQ(host::ResultsJsonFromMembers(text, host::EngineMembersJson(tree, 0), design, provenance,
                                             "analysis completed \xff", -3),
                expected);
    }
  }
}

TEST(ResultsJsonHostMembers, EngineTextHoldingAMemberTheHostSetsGoesThroughTheDocument) {
  const host::DesignResults design = AwkwardDesigns().front().second;
  const host::Provenance provenance = SomeProvenance();
  // Each of these keys, placed in the engine text, clashes with a member the host writes.
  // EngineMembersJson then gives nothing, and ResultsJson must still match the document route,
  // whatever that does with the clash.
  for (const char* key : {"provenance", "outcome", "exitStatus", "lengthUnit", "operatingHz", "naturalFrequencies",
                          "points", "transmittedForce", "checks", "modelLimits", "diagnostics"}) {
    SCOPED_TRACE(key);
    const std::string text = PlainResultsText("harmonic", std::string(", \"") + key + "\": [\"engine's own\"]");
    JsonTree tree;
    ASSERT_TRUE(tree.Parse(text));
    EXPECT_FALSE(host::EngineMembersJson(tree, 0).has_value());
    EXPECT_EQ(host::ResultsJson(text, &tree, design, provenance, "analysis completed", 0),
              host::ResultsJsonThroughDocument(text, design, provenance, "analysis completed", 0));
  }
  // A key that merely resembles one is the engine's own.
  const std::string text = PlainResultsText("harmonic", ", \"Outcome\": 1, \"pointsX\": 2");
  JsonTree tree;
  ASSERT_TRUE(tree.Parse(text));
  EXPECT_TRUE(host::EngineMembersJson(tree, 0).has_value());
  EXPECT_EQ(host::ResultsJson(text, &tree, design, provenance, "analysis completed", 0),
            host::ResultsJsonThroughDocument(text, design, provenance, "analysis completed", 0));
}

TEST(PlainResultsText, OtherFormsReadAndWrittenAsThroughADocument) {
  const std::string mass =
      "[[250,0,0,0,0,0],[0,250,0,0,0,0],[0,0,250,0,0,0],[0,0,0,850,0,0],[0,0,0,0,850,0],[0,0,0,0,0,1125]]";
  std::string row;
  // A row is six complex entries, each written as [re, im]; six rows make the 6×6 stiffness, and
  // one row on its own makes a six-component vector.
  for (int j = 0; j < 6; ++j) row += std::string(j > 0 ? "," : "") + "[1.5,-0.25]";
  std::string stiffness;
  for (int i = 0; i < 6; ++i) stiffness += std::string(i > 0 ? "," : "") + "[" + row + "]";
  std::string vector = "[" + row + "]";
  // numbers fills centreOfGravity, and extra is added just before the closing brace, so each case
  // changes a single thing in an otherwise plain file.
  auto file = [&](const std::string& numbers, const std::string& extra) {
    return "{\"schemaVersion\": 1, \"producer\": {\"engine\": \"E\", \"version\": \"2026.1\"},\n"
           "\"units\": {\"system\": \"SI\", \"length\": \"m\", \"force\": \"kN.\"}, \"loadType\": \"harmonic\",\n"
           "\"complete\": true, \"centreOfGravity\": [" +
           numbers + "], \"mass\": " + mass + ",\n\"frequencies\": [{\"omega\": 10.000000000000002, \"hz\": " +
           "1.5915494309189535, \"stiffness\": [" + stiffness + "]}],\n\"harmonic\": {\"loadKind\": \"NONQ\", " +
           "\"load\": [12, 0, 8, 0, 0, 0], \"appliedLoad\": [" + vector + "], \"response\": [" + vector + "]}" +
           extra + "}";
  };
  std::string deep = "1";
  // The 1 ends up inside 400 nested arrays.
  for (int k = 0; k < 400; ++k) deep = "[" + deep + "]";
  // Some cases are accepted and some rejected. Either way the two readers must agree on outcome,
  // values and message, and results.json must have the same bytes.
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"the plain form", file("0, 0, 1.1000000000000001", "")},
      {"negative zeros and exponents", file("-0, -0.0, 1E+2", ", \"more\": [1e-5, 2.5e20, 1e16, 123456789012345678]")},
      {"an underflow", file("1e-400, 4.9e-324, 2.2250738585072014e-308", "")},
      {"an overflow", file("1e400, 0, 0", "")},
      {"an integer beyond 64 bits", file("123456789012345678901234, -99999999999999999999, 0", "")},
      {"a string with escapes", file("0, 0, 1", ", \"note\": \"a \\\"quoted\\\" \\/ \\u00b5 \\n word\"")},
      {"a string beyond ASCII", file("0, 0, 1", ", \"note\": \"\xc2\xb5m\"")},
      {"a byte-order mark", "\xef\xbb\xbf" + file("0, 0, 1", "")},
      {"a repeated key", file("0, 0, 1", ", \"loadType\": \"none\"")},
      {"a repeated key inside", file("0, 0, 1", ", \"extra\": {\"a\": 1, \"b\": 2, \"a\": [3]}")},
      {"a member the host sets", file("0, 0, 1", ", \"outcome\": \"engine's own\"")},
      {"very deep nesting", file("0, 0, 1", ", \"deep\": " + deep)},
      {"empty containers and literals", file("0, 0, 1", ", \"e\": [], \"o\": {}, \"n\": null, \"f\": false")},
      {"no schema version", "{\"loadType\": \"none\"}"},
      {"schema version as a float", "{\"schemaVersion\": 1.0, \"units\": {}, \"loadType\": \"none\", \"mass\": " +
                                        mass + ", \"frequencies\": []}"},
      {"a boolean for a number", file("true, 0, 1", "")},
      {"another schema version", "{\"schemaVersion\": 2}"},
      {"trailing text", file("0, 0, 1", "") + " x"},
      {"a leading zero", file("01, 0, 1", "")},
      {"a bad number", file("1., 0, 1", "")},
      {"an unterminated text", file("0, 0, 1", "").substr(0, 200)},
      {"an array", "[1, 2]"},
      {"not JSON", "not json"},
      {"nothing", ""},
  };
  host::DesignResults design;
  design.units.length = "m";
  design.units.force = "kN";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Design results with units only keep the host part small, so any difference comes from the
    // engine part.
    ExpectSameAsThroughDocument(c.text, design);
  }
  // The plain form is read in one pass indeed.
  JsonTree tree;
  // cases[0] is the plain form, which the one-pass tree accepts and reads.
  EXPECT_TRUE(tree.Parse(cases[0].text));
  EXPECT_TRUE(results::ReadPlainResults(tree).has_value());
  // cases[5], the string with escapes, is turned down by the one-pass tree and left to the general
  // reader, though both still matched above.
  EXPECT_FALSE(tree.Parse(cases[5].text));
}

// Each case sets the exact text the one-pass writer must give and checks it against nlohmann's
// dump with an indent of 1. 1.1000000000000001 is the same double as 1.1 and is written in the
// shorter form. A float stays a float (100000.0) and an integer stays an integer, integer -0 is
// written 0, and exponents get at least two digits.
TEST(PlainResultsText, FloatsAndIntegersWrittenAsTheDocumentDumpsThem) {
  const struct {
    const char* text;
    const char* written;
  } cases[] = {
      {"[1.1000000000000001]", "[\n 1.1\n]"},
      {"[1e5, 100000]", "[\n 100000.0,\n 100000\n]"},
      {"[-0, -0.0, 0.0]", "[\n 0,\n -0.0,\n 0.0\n]"},
      {"[1e-7, 1.5e300]", "[\n 1e-07,\n 1.5e+300\n]"},
      {"{\"a\": {\"b\": [[]]}}", "{\n \"a\": {\n  \"b\": [\n   []\n  ]\n }\n}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    JsonTree tree;
    ASSERT_TRUE(tree.Parse(c.text));
    std::string out;
    // Writing starts at the root with depth 0; each level indents by one more space, as the
    // expected texts show.
    tree.AppendIndented(tree.Root(), 0, out);
    EXPECT_EQ(out, c.written);
    // The second check ties the expected texts to the library's own output, so a wrong expectation
    // in the table cannot pass unnoticed.
    EXPECT_EQ(out, nlohmann::ordered_json::parse(c.text).dump(1));
  }
}

}  // namespace
}  // namespace trema
