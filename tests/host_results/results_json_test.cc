// results.json: the engine's raw results read back and written again with
// the host's members after them. Checked by value (the file parsed again),
// on every example's results, on awkward values, and against one golden
// file for the layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "design/design_results.h"
#include "engine_call/engine_results.h"

namespace trema {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using results::EngineResults;

// The host's members in the order results.json writes them after the engine's. Tests expect the
// written keys to be the engine's keys followed by exactly this list, and they use each entry as a
// name the engine's own text might clash with.
constexpr const char* kHostKeys[] = {"provenance", "outcome", "exitStatus", "lengthUnit", "operatingHz",
                                     "naturalFrequencies", "points", "transmittedForce", "pileForces", "checks", "modelLimits",
                                     "diagnostics"};

// Every value of a parsed results file, numbers in hexadecimal (exact to the
// bit, the sign of zero too).
std::string Described(const EngineResults& r) {
  // Builds one string from the fields of EngineResults in a fixed order. Two parses therefore
  // compare equal only when those values match. %a prints the exact binary value, so -0.0 and 0.0
  // differ and no decimal rounding can hide a change.
  std::string text;
  // Each number is followed by a space so neighbouring numbers stay apart. The widest %a double,
  // "-0x1.fffffffffffffp+1023 ", is 25 characters, which fits the 40-byte buffer.
  auto number = [&text](double v) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%a ", v);
    text += buffer;
  };
  // A complex value goes in as its real part, then its imaginary part.
  auto complex = [&number](const std::complex<double>& c) {
    number(c.real());
    number(c.imag());
  };
  // The scalar header: schema version, producer version, the unit names, the load type as its
  // integer, and completeness.
  text += std::to_string(r.schemaVersion) + " " + r.engineVersion + " " + r.units.system + " " + r.units.length +
          " " + r.units.force + " " + r.units.moment + " " + r.units.mass + " " + r.units.massInertia + " " +
          std::to_string(static_cast<int>(r.loadType)) + (r.complete ? " complete " : " incomplete ");
  for (int i = 0; i < 3; ++i) number(r.centreOfGravity(i));
  // A single index walks an Eigen matrix's coefficients in storage order, so all 36 entries of the
  // 6x6 mass are covered.
  for (int i = 0; i < 36; ++i) number(r.mass(i));
  // For each frequency this writes omega, hz and the 36 stiffness coefficients. hz and stiffness
  // are indexed by omega's positions, so they must be at least as long as omega.
  for (std::size_t p = 0; p < r.omega.size(); ++p) {
    number(r.omega[p]);
    number(r.hz[p]);
    for (int i = 0; i < 36; ++i) complex(r.stiffness[p](i));
  }
  text += "\nharmonic " + r.harmonic.loadKind + " ";
  for (double v : r.harmonic.load) number(v);
  for (const auto* list : {&r.harmonic.appliedLoad, &r.harmonic.response, &r.transient.loadSpectrum,
                           &r.transient.responseSpectrum}) {
    // Each list is preceded by its length. Without it, lists of 2 and 3 vectors could describe the
    // same as lists of 3 and 2.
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
  // Each random statistics entry contributes four numbers in a fixed order.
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

// A fixed provenance, so the written file, and the golden file in particular, does not depend on
// the machine or the run. The deck hash is 64 characters, the length of a hexadecimal SHA-256.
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

// A small results text of the plain form (no frequencies) with `extra`
// members.
std::string PlainResultsText(const std::string& loadType, const std::string& extra) {
  // A diagonal 6x6 mass, enough for a parse that needs one.
  const std::string mass =
      "[[250,0,0,0,0,0],[0,250,0,0,0,0],[0,0,250,0,0,0],[0,0,0,850,0,0],[0,0,0,0,850,0],[0,0,0,0,0,1125]]";
  // The frequency list is empty. The samples hold a number that needs 17 digits to keep its value,
  // a tiny negative number and an integer, so tests can see that engine numbers pass through
  // unchanged. `extra` goes just before the closing brace, so it must begin with a comma.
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
  const double values[] = {nan, inf, -inf, -0.0, 0.0, 1e-310, 4.9e-324, 1.7976931348623157e308, 0.1, 1.0 / 3.0,
                           -123456.789, 1e21, 1e-7, 100000.0, 2.5};
  constexpr std::size_t kCount = sizeof values / sizeof values[0];
  // Cycles through the 15 values. For example, value(16) is values[1], the positive infinity, so
  // every field drawn with a shifting index meets many of the awkward cases.
  auto value = [&values](std::size_t k) { return values[k % kCount]; };
  // Row k holds values 3k+shift to 3k+shift+2. For example, triples(20, 1) starts with infinity,
  // minus infinity and -0.0.
  auto triples = [&value](std::size_t rows, std::size_t shift) {
    std::vector<results::Vector3d> out;
    for (std::size_t k = 0; k < rows; ++k) out.emplace_back(value(3 * k + shift), value(3 * k + shift + 1), value(3 * k + shift + 2));
    return out;
  };
  host::DesignResults base;
  base.available = true;
  // The unit names carry a byte that is not UTF-8 and a quote, so replacement and escaping are
  // both exercised.
  base.units.length = "m\xb5";
  base.units.force = "kN \"net\"";
  base.operatingHz = 12.5;
  for (std::size_t k = 0; k < 4; ++k) {
    results::NaturalFrequency m;
    m.hz = value(k);
    m.omega = value(k + 1);
    m.dampingRatio = value(k + 2);
    m.dominant = static_cast<int>(k % 6);
    for (std::size_t i = 0; i < 6; ++i) m.mode[i] = value(k + i);
    // The first mode lies below the sweep and the rest lie in it, so both positions get written.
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
  // The second entry copies the first and then takes a NaN value, an infinite utilisation and a
  // direction. The list therefore has one plain entry and one awkward one.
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
  // The second peak is default-constructed, to cover a peak with no response.
  base.peaks = {{"centre of gravity", 0, peak}, {"p\xc3\x28", 4, results::ResponsePeak()}};
  base.negativeDamping = {{nan, 3, -1e-12}};
  base.modelLimits = {{"id", "a \"limit\" \\ \x01\x7f", "docs/model-limits.md#x"}};
  base.diagnostics = {{"warning", 3, 7, "\xff\xfeITEM", "message\nwith \xe2\x82", "hint \u00b5", true},
                      {"error", 0, 0, "", "", "", false}};
  host::NamedPoint bearing{"bearing \xe9", results::Vector3d(nan, -0.0, 1e300)};
  host::NamedPoint plain{"plain", results::Vector3d(1.0, 2.0, 3.0)};

  std::vector<std::pair<std::string, host::DesignResults>> designs;
  host::DesignResults harmonic = base;
  harmonic.loadType = results::LoadType::kHarmonic;
  // Twenty frequencies of transmitted force. Transmissibility is missing at k = 0, 3, 6 and so on,
  // so nulls mix with numbers.
  for (std::size_t k = 0; k < 20; ++k) {
    results::Vector6cd f;
    for (int i = 0; i < 6; ++i) f(i) = {value(k + static_cast<std::size_t>(i)), value(k + 2 * static_cast<std::size_t>(i) + 1)};
    harmonic.transmitted.push_back(f);
    harmonic.transmissibility.push_back(k % 3 == 0 ? std::nullopt : std::optional<double>(value(k)));
  }
  for (const host::NamedPoint& p : {bearing, plain}) {
    host::LocationResponse loc;
    loc.point = p;
    // Each point gets four lists of 20 triples, each shifted by one more value.
    loc.harmonic = {triples(20, 0), triples(20, 1), triples(20, 2), triples(20, 3)};
    harmonic.points.push_back(loc);
  }
  designs.emplace_back("harmonic", harmonic);

  host::DesignResults transient = base;
  transient.loadType = results::LoadType::kTransient;
  // A transient design with fewer rows, the first 5 of the harmonic forces.
  transient.transmitted.assign(harmonic.transmitted.begin(), harmonic.transmitted.begin() + 5);
  transient.wrapAround = {true, -1, nan};
  host::LocationResponse history;
  history.point = bearing;
  history.history = triples(30, 4);
  transient.points = {history};
  designs.emplace_back("transient", transient);

  host::DesignResults random = base;
  random.loadType = results::LoadType::kRandom;
  // With no operating speed, the file must write null for it.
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
  // The same point twice, so two array entries have identical content.
  random.points = {spectrum, spectrum};
  designs.emplace_back("random", random);

  // A default design with only its length unit set, standing for a run that analysed nothing.
  host::DesignResults nothing;
  nothing.units.length = "m";
  designs.emplace_back("nothing analysed", nothing);
  // The harmonic design with its lists cleared, so empty arrays get written.
  host::DesignResults empty = harmonic;
  empty.transmitted.clear();
  empty.transmissibility.clear();
  empty.points.clear();
  empty.modes.clear();
  empty.diagnostics.clear();
  designs.emplace_back("empty lists", empty);
  return designs;
}

std::string ReadText(const fs::path& path) {
  // Binary mode keeps the bytes exact, so comparisons with the golden file see no newline
  // translation.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Two named points, an operating speed of 10 Hz, and amplitude and velocity limits. The second
// point's name and position are checked in the written file.
host::DesignInput SomeDesignInput() {
  host::DesignInput input;
  input.points = {{"bearing", results::Vector3d(1.2, -0.8, 2.5)}, {"corner", results::Vector3d(-3.0, 2.0, 0.0)}};
  input.operatingHz = 10.0;
  input.limits.amplitude = 1e-4;
  input.limits.velocity = 1e-3;
  input.units.length = "m";
  input.units.force = "kN";
  return input;
}

std::vector<std::string> Keys(const ordered_json& object) {
  std::vector<std::string> keys;
  // ordered_json keeps insertion order, so comparing these lists checks the order of members as
  // well as their names.
  for (const auto& member : object.items()) keys.push_back(member.key());
  return keys;
}

// Every example's engine results: the engine's members come back first, in
// their order and with their values; the host's follow in theirs; and the
// engine's results read from results.json are those read from the engine's
// own file, to the bit.
TEST(ResultsJson, EveryExampleKeepsTheEngineMembersAndAddsTheHosts) {
  // Counting the examples makes the test fail when the directory holds no .results files, instead
  // of passing with nothing checked.
  std::size_t examples = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(TREMA_GOLDEN_DIR)) {
    if (entry.path().extension() != ".results") continue;
    ++examples;
    SCOPED_TRACE(entry.path().filename().string());
    // Parsed as ordered_json so the engine's member order is known and can be compared against the
    // written file.
    const ordered_json engine = ordered_json::parse(ReadText(entry.path()));
    std::string error;
    const std::optional<EngineResults> read = results::EngineResultsOf(engine, error);
    ASSERT_TRUE(read.has_value()) << error;
    const host::DesignResults design = host::DeriveDesign(*read, SomeDesignInput());
    const host::Provenance provenance = SomeProvenance();
    // The outcome text and exit status are passed through to the written members checked below.
    const std::string text = host::ResultsJson(engine, design, provenance, "limit failed", 3);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    const ordered_json written = ordered_json::parse(text);

    std::vector<std::string> expectedKeys = Keys(engine);
    expectedKeys.insert(expectedKeys.end(), std::begin(kHostKeys), std::end(kHostKeys));
    EXPECT_EQ(Keys(written), expectedKeys);
    // Every engine member as written, but the schema version: results.json's own.
    for (const auto& member : engine.items()) {
      if (member.key() == "schemaVersion") continue;
      EXPECT_EQ(written.at(member.key()), member.value()) << member.key();
    }
    EXPECT_EQ(written.at("schemaVersion"), 2);
    const ordered_json& prov = written.at("provenance");
    EXPECT_EQ(prov.at("deckSha256"), provenance.deckSha256);
    EXPECT_EQ(prov.at("options").get<std::vector<std::string>>(), provenance.options);
    EXPECT_EQ(prov.at("date"), provenance.date);
    EXPECT_EQ(written.at("outcome"), "limit failed");
    EXPECT_EQ(written.at("exitStatus"), 3);
    EXPECT_EQ(written.at("operatingHz"), 10.0);
    EXPECT_EQ(written.at("naturalFrequencies").size(), design.modes.size());
    ASSERT_EQ(written.at("points").size(), 2u);
    EXPECT_EQ(written.at("points")[1].at("name"), "corner");
    EXPECT_EQ(written.at("points")[1].at("position"), ordered_json({-3.0, 2.0, 0.0}));
    // Point amplitudes exist only for harmonic loads, so other examples skip this check.
    if (design.loadType == results::LoadType::kHarmonic) {
      const ordered_json& amplitude = written.at("points")[0].at("amplitude");
      ASSERT_EQ(amplitude.size(), design.points[0].harmonic.amplitude.size());
      for (std::size_t k = 0; k < amplitude.size(); ++k) {
        for (int i = 0; i < 3; ++i) {
          EXPECT_EQ(amplitude[k][static_cast<std::size_t>(i)].get<double>(), design.points[0].harmonic.amplitude[k](i));
        }
      }
    }

    std::string againError;
    // The written file must still read as engine results: the host's members after the engine's
    // must not disturb parsing.
    std::optional<EngineResults> again = results::ParseEngineResults(text, againError);
    ASSERT_TRUE(again.has_value()) << againError;
    // The same results, under results.json's own schema version.
    EXPECT_EQ(again->schemaVersion, 2);
    // The version is set back so Described compares every other value bit for bit.
    again->schemaVersion = read->schemaVersion;
    EXPECT_EQ(Described(*again), Described(*read));
  }
  EXPECT_GT(examples, 0u);
}

// Values a file cannot hold as they are: not-a-number and infinite numbers
// are null, text that is not UTF-8 is written with replacement characters;
// the file stays JSON and the rest keeps its values.
TEST(ResultsJson, AwkwardValuesWrittenAsValidJson) {
  host::Provenance provenance = SomeProvenance();
  // Options with bytes that are not UTF-8, a quote, a backslash, a newline, a tab and a control
  // character. The soil modulus factor is NaN and must be written as null.
  provenance.options = {"--out", "caf\xe9", "\xf0\x28\x8c\x28", "a\"b\\c\n\t\x01", "--point", "\xc3"};
  provenance.soil = {std::numeric_limits<double>::quiet_NaN(), 0.75};
  for (const auto& [what, design] : AwkwardDesigns()) {
    // Each design is written over engine text of two load types, harmonic and none.
    for (const char* loadType : {"harmonic", "none"}) {
      SCOPED_TRACE(what + " over " + loadType);
      const ordered_json engine = ordered_json::parse(PlainResultsText(loadType, ""));
      const std::string text = host::ResultsJson(engine, design, provenance, "analysis completed \xff", -3);
      ordered_json written;
      // The first requirement is that the text parses at all.
      ASSERT_NO_THROW(written = ordered_json::parse(text));
      EXPECT_TRUE(written.at("provenance").at("soilModulusFactor").is_null());
      EXPECT_EQ(written.at("provenance").at("soilDampingFactor"), 0.75);
      // Only the byte that is not UTF-8 is replaced; the characters that need escaping come back
      // unchanged on the next line.
      EXPECT_EQ(written.at("provenance").at("options")[1], "caf\xef\xbf\xbd");
      EXPECT_EQ(written.at("provenance").at("options")[3], "a\"b\\c\n\t\x01");
      EXPECT_EQ(written.at("outcome"), "analysis completed \xef\xbf\xbd");
      EXPECT_EQ(written.at("exitStatus"), -3);
      EXPECT_EQ(written.at("samples")[0], 1.1000000000000001);
      EXPECT_EQ(written.at("samples")[2], 3);
      EXPECT_EQ(written.at("diagnostics").size(), design.diagnostics.size());
      const ordered_json& force = written.at("transmittedForce");
      // Checked only when the file holds transmissibility. A missing or non-finite value must be
      // null, and any other value must come back exactly.
      if (force.contains("transmissibility")) {
        ASSERT_EQ(force.at("transmissibility").size(), design.transmissibility.size());
        for (std::size_t k = 0; k < design.transmissibility.size(); ++k) {
          const std::optional<double>& t = design.transmissibility[k];
          if (!t || !std::isfinite(*t)) {
            EXPECT_TRUE(force.at("transmissibility")[k].is_null()) << k;
          } else {
            EXPECT_EQ(force.at("transmissibility")[k].get<double>(), *t) << k;
          }
        }
      }
    }
  }
}

// A member the host sets is the host's, once, even when the engine's text
// holds one of that name; a key that merely resembles one is the engine's.
TEST(ResultsJson, HostMembersReplaceTheEnginesOfTheSameName) {
  // The first awkward design, the harmonic one.
  const host::DesignResults design = AwkwardDesigns().front().second;
  const host::Provenance provenance = SomeProvenance();
  for (const char* key : kHostKeys) {
    SCOPED_TRACE(key);
    // The engine text gets a member named like the host key, with a marker value that must not
    // survive.
    const ordered_json engine =
        ordered_json::parse(PlainResultsText("harmonic", std::string(", \"") + key + "\": [\"engine's own\"]"));
    const std::string text = host::ResultsJson(engine, design, provenance, "analysis completed", 0);
    const ordered_json written = ordered_json::parse(text);
    EXPECT_NE(written.at(key), ordered_json::array({"engine's own"}));
    std::vector<std::string> keys = Keys(written);
    // After sorting, adjacent equal keys would reveal a member written twice.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
    EXPECT_EQ(text.find("engine's own"), std::string::npos);
  }
  // A key differing only in case, or one with a suffix, is not a host key, so the engine's value
  // stays.
  const ordered_json engine = ordered_json::parse(PlainResultsText("harmonic", ", \"Outcome\": 1, \"pointsX\": 2"));
  const ordered_json written =
      ordered_json::parse(host::ResultsJson(engine, design, provenance, "analysis completed", 0));
  EXPECT_EQ(written.at("Outcome"), 1);
  EXPECT_EQ(written.at("pointsX"), 2);
  EXPECT_EQ(written.at("outcome"), "analysis completed");
}

// A run whose engine wrote no results (or not JSON): the schema version and
// the host's members alone.
TEST(ResultsJson, WithoutTheEnginesResults) {
  host::DesignResults nothing;
  nothing.units.length = "m";
  // Three engine values that are not objects: discarded (what nlohmann's parse returns on failure
  // when exceptions are off), null, and an array.
  for (const ordered_json& engine : {ordered_json(ordered_json::value_t::discarded), ordered_json(nullptr),
                                     ordered_json::array({1, 2})}) {
    const ordered_json written =
        ordered_json::parse(host::ResultsJson(engine, nothing, SomeProvenance(), "input refused", 1));
    std::vector<std::string> expectedKeys = {"schemaVersion"};
    expectedKeys.insert(expectedKeys.end(), std::begin(kHostKeys), std::end(kHostKeys));
    EXPECT_EQ(Keys(written), expectedKeys);
    EXPECT_EQ(written.at("schemaVersion"), 2);
    EXPECT_EQ(written.at("exitStatus"), 1);
    // The empty design has no operating speed, so the member is present and null.
    EXPECT_TRUE(written.at("operatingHz").is_null());
  }
}

// The layout of the file, on the footing example with two points, an
// operating speed and limits: one golden file (TREMA_UPDATE_GOLDEN=1
// rewrites it; review the diff).
TEST(ResultsJson, FootingExampleAsTheGoldenFile) {
  const fs::path golden = fs::path(TREMA_GOLDEN_DIR) / "compressor_halfspace.results.json";
  const ordered_json engine = ordered_json::parse(ReadText(fs::path(TREMA_GOLDEN_DIR) / "compressor_halfspace.results"));
  std::string error;
  const std::optional<EngineResults> read = results::EngineResultsOf(engine, error);
  ASSERT_TRUE(read.has_value()) << error;
  const std::string text = host::ResultsJson(engine, host::DeriveDesign(*read, SomeDesignInput()), SomeProvenance(),
                                             "limit failed", 3);
  // The golden file is rewritten only when the variable is set and not empty. It is written before
  // the comparison, so an updating run passes.
  if (const char* update = std::getenv("TREMA_UPDATE_GOLDEN"); update != nullptr && *update != '\0') {
    std::ofstream(golden, std::ios::binary) << text;
  }
  EXPECT_EQ(text, ReadText(golden));
}

}  // namespace
}  // namespace trema
