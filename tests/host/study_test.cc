#include "study/study.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host_test_support.h"
#include "files/run_folder.h"
#include "files/safe_files.h"
#include "study/study_page.h"

namespace trema::host {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr double kTwoPi = 6.283185307179586;

using host_testing::ReadFile;
using host_testing::WriteFile;

// A fresh folder under the test's temporary directory.
fs::path TempFolder(const std::string& name) {
  const fs::path folder = fs::temp_directory_path() / ("trema-study-" + name + "-" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

// A results.json of a harmonic run, as the host publishes it: one
// translation X of a single-degree-of-freedom oscillator of natural
// frequency fn (Hz) and damping ratio 5 %, unit force, sampled at `hz`.
std::string HarmonicResults(double fn, const std::vector<double>& hz, const std::string& outcome = "analysis completed") {
  json data = {{"schemaVersion", 1}, {"loadType", "harmonic"}, {"outcome", outcome}, {"exitStatus", 0}};
  data["units"] = {{"length", "m"}};
  json frequencies = json::array();
  json response = json::array();
  for (double f : hz) {
    frequencies.push_back({{"omega", kTwoPi * f}, {"hz", f}});
    const double r = f / fn;
    const double re = 1.0 - r * r;
    const double im = 2.0 * 0.05 * r;
    const double d = re * re + im * im;
    json row = json::array();
    row.push_back({re / d * 1e-3, -im / d * 1e-3});
    for (int k = 1; k < 6; ++k) row.push_back({0.0, 0.0});
    response.push_back(row);
  }
  data["frequencies"] = frequencies;
  data["harmonic"] = {{"response", response}};
  data["naturalFrequencies"] = json::array({{{"hz", fn}, {"omega", kTwoPi * fn}, {"dominant", "X"}}});
  return data.dump();
}

TEST(Study, FactorListsReadOrRefused) {
  struct Case {
    const char* text;
    bool zeroAllowed;
    std::vector<double> expected;  // empty: refused
  };
  const Case cases[] = {
      {"0.5,1,2", false, {0.5, 1.0, 2.0}},
      {" 0.5 , 1.5 ", false, {0.5, 1.5}},
      {"1e-2", false, {0.01}},
      {"0,1", true, {0.0, 1.0}},
      {"0,1", false, {}},
      {"-1", true, {}},
      {"1,,2", false, {}},
      {"1,2,", false, {}},
      {"", false, {}},
      {"abc", false, {}},
      {"1,1", false, {}},
      {"inf", false, {}},
      {"nan", true, {}},
      {"2x", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    const std::optional<std::vector<double>> factors = ParseFactorList(c.text, c.zeroAllowed, error);
    if (c.expected.empty()) {
      EXPECT_FALSE(factors.has_value());
      EXPECT_FALSE(error.empty());
    } else {
      ASSERT_TRUE(factors.has_value()) << error;
      EXPECT_EQ(*factors, c.expected);
    }
  }
}

TEST(Study, VariantsAreTheCrossProductWithUniqueFolders) {
  const std::vector<StudyVariant> bounds = StudyVariants(SoilBoundsFactors(), {1.0});
  ASSERT_EQ(bounds.size(), 3u);
  EXPECT_EQ(bounds[0].folder, "variant-G0.67-D1.00");
  EXPECT_EQ(bounds[1].folder, "variant-G1.00-D1.00");
  EXPECT_EQ(bounds[2].folder, "variant-G1.50-D1.00");
  EXPECT_DOUBLE_EQ(bounds[0].modulusFactor * 1.5, 1.0);

  const std::vector<StudyVariant> cross = StudyVariants({0.5, 2.0}, {0.5, 1.0, 1.5});
  ASSERT_EQ(cross.size(), 6u);
  EXPECT_EQ(cross[0].folder, "variant-G0.50-D0.50");
  EXPECT_EQ(cross[2].folder, "variant-G0.50-D1.50");
  EXPECT_EQ(cross[5].folder, "variant-G2.00-D1.50");

  // Factors that two decimals would not tell apart get more.
  const std::vector<StudyVariant> close = StudyVariants({0.001, 0.002}, {1.0});
  EXPECT_EQ(close[0].folder, "variant-G0.001-D1.000");
  EXPECT_EQ(close[1].folder, "variant-G0.002-D1.000");
  const std::vector<StudyVariant> tiny = StudyVariants({1e-30, 2e-30}, {1.0});
  EXPECT_NE(tiny[0].folder, tiny[1].folder);
}

TEST(Study, ExitStatusIsTheFirstThatAppliesOverTheVariants) {
  struct Case {
    std::vector<int> statuses;
    int expected;
  };
  const Case cases[] = {
      {{0, 0, 0}, 0},   {{0, 4, 0}, 4},    {{4, 3, 0}, 3},   {{3, 1, 4}, 1},    {{1, 2, 3}, 2},
      {{0, 143, 2}, 143}, {{130, 0}, 130}, {{0, 127}, 2},    {{139, 0}, 2},     {{}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.statuses));
    EXPECT_EQ(WorstExitStatus(c.statuses), c.expected);
  }
}

TEST(Study, ResultsFileGivesCurvesAndNaturalFrequencies) {
  const std::vector<double> hz = {1.0, 5.0, 10.0, 20.0};
  VariantResult result;
  ASSERT_TRUE(ReadResultsJson(HarmonicResults(10.0, hz), result));
  EXPECT_EQ(result.loadType, "harmonic");
  EXPECT_EQ(result.outcome, "analysis completed");
  EXPECT_EQ(result.lengthUnit, "m");
  ASSERT_EQ(result.naturalHz.size(), 1u);
  EXPECT_DOUBLE_EQ(result.naturalHz[0], 10.0);
  ASSERT_EQ(result.x.size(), hz.size());
  for (std::size_t k = 0; k < hz.size(); ++k) {
    SCOPED_TRACE(hz[k]);
    EXPECT_NEAR(result.x[k], hz[k], 1e-12);
    // |H| of the oscillator: the static value 1e-3, 1 / (2 zeta) at resonance.
    const double r = hz[k] / 10.0;
    const double expected = 1e-3 / std::hypot(1.0 - r * r, 0.1 * r);
    EXPECT_NEAR(result.curves[0][k], expected, 1e-12 * expected);
    EXPECT_EQ(result.curves[2][k], 0.0);
  }
  EXPECT_NEAR(result.curves[0][2], 1e-3 / 0.1, 1e-12);

  VariantResult broken;
  EXPECT_FALSE(ReadResultsJson("{\"loadType\": \"harmonic\", \"harmonic\": {\"response\": [[1]]}", broken));
  EXPECT_FALSE(ReadResultsJson("not json", broken));
  EXPECT_TRUE(broken.x.empty());
}

TEST(Study, VariantFolderReadOnlyWhenItsRunPublished) {
  const fs::path folder = TempFolder("variant");
  WriteFile(folder / kVariantResultsFile, HarmonicResults(8.0, {1.0, 8.0, 16.0}));
  const StudyVariant variant{1.5, 1.0, "variant-G1.50-D1.00"};
  const VariantResult ran = ReadVariantResult(variant, folder, 0);
  EXPECT_TRUE(ran.fromResultsFile);
  EXPECT_EQ(ran.naturalHz, std::vector<double>{8.0});
  EXPECT_EQ(ran.x.size(), 3u);
  // A variant the host refused to start may find an earlier run's files.
  const VariantResult refused = ReadVariantResult(variant, folder, 2);
  EXPECT_FALSE(refused.fromResultsFile);
  EXPECT_TRUE(refused.x.empty());
  EXPECT_TRUE(refused.naturalHz.empty());
  const VariantResult interrupted = ReadVariantResult(variant, folder, 130);
  EXPECT_EQ(interrupted.outcome, "interrupted");
  fs::remove_all(folder);
}

// Three variants whose checks are known by construction: the soft soil
// (natural frequency 8 Hz) resonates nearest the operating speed of 9 Hz and
// moves most; the stiff one (14 Hz) moves least; the middle one alone moves
// in Z, and the failed one gives nothing.
TEST(Study, EnvelopeWorstCaseIsTheWorstVariant) {
  std::vector<double> hz;
  for (int k = 1; k <= 400; ++k) hz.push_back(0.05 * k);
  std::vector<VariantResult> variants(4);
  const double natural[] = {8.0, 11.0, 14.0};
  for (std::size_t i = 0; i < 3; ++i) {
    variants[i].variant = {0.5 * static_cast<double>(i + 1), 1.0, "v" + std::to_string(i)};
    ASSERT_TRUE(ReadResultsJson(HarmonicResults(natural[i], hz), variants[i]));
  }
  for (double& z : variants[1].curves[2]) z = 2e-4;
  variants[3].variant = {3.0, 1.0, "v3"};
  variants[3].exitStatus = 1;
  variants[3].outcome = "fatal input error";

  Limits limits;
  limits.amplitude = 5e-3;
  const std::vector<EnvelopeCheck> envelope = StudyEnvelope(variants, 9.0, limits);
  auto find = [&](const std::string& name) -> const EnvelopeCheck& {
    for (const EnvelopeCheck& c : envelope) {
      if (c.name == name) return c;
    }
    ADD_FAILURE() << "no check " << name;
    static const EnvelopeCheck none;
    return none;
  };
  // Every check: the worst value is the largest (or smallest) of the
  // variants' values and belongs to the variant named.
  for (const EnvelopeCheck& c : envelope) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.values.size(), variants.size());
    ASSERT_TRUE(c.worstVariant.has_value());
    EXPECT_EQ(c.values[*c.worstVariant], c.worst);
    EXPECT_TRUE(std::isnan(c.values[3]));
    for (double v : c.values) {
      if (std::isnan(v)) continue;
      EXPECT_TRUE(c.largerIsWorse ? v <= c.worst : v >= c.worst);
    }
  }
  // The peak of each oscillator is 1e-3 / (2 zeta sqrt(1 - zeta^2)) = 1.0013e-2
  // near its natural frequency: all three equal but for the sampling; the
  // sweep samples 8 and 14 Hz exactly, 11 Hz too.
  const EnvelopeCheck& peakX = find("peak amplitude X");
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(peakX.values[i], 1e-2, 2e-5);
  const EnvelopeCheck& peakZ = find("peak amplitude Z");
  EXPECT_EQ(*peakZ.worstVariant, 1u);
  EXPECT_DOUBLE_EQ(peakZ.worst, 2e-4);
  // Velocity 2 pi f |u|: the stiffest soil peaks at the highest frequency.
  EXPECT_EQ(*find("peak velocity X").worstVariant, 2u);
  // At 9 Hz the soft soil (8 Hz) responds most.
  const EnvelopeCheck& atSpeed = find("amplitude at the operating speed X");
  EXPECT_EQ(*atSpeed.worstVariant, 0u);
  const double r = 9.0 / 8.0;
  EXPECT_NEAR(atSpeed.worst, 1e-3 / std::hypot(1.0 - r * r, 0.1 * r), 1e-8);
  // Separations: |8-9|/9 = 11.1 %, |11-9|/9 = 22.2 %, |14-9|/9 = 55.6 %.
  const EnvelopeCheck& separation = find("natural frequency separation from the operating speed");
  EXPECT_FALSE(separation.largerIsWorse);
  EXPECT_EQ(*separation.worstVariant, 0u);
  EXPECT_NEAR(separation.worst, 100.0 / 9.0, 1e-9);
  EXPECT_NEAR(separation.values[2], 500.0 / 9.0, 1e-9);
  EXPECT_EQ(separation.verdict, "resonance risk (within 20 %)");
  // Peak amplitude about 1e-2 against a 5e-3 limit: utilisation about 2.
  const EnvelopeCheck& utilisation = find("amplitude limit utilisation");
  EXPECT_NEAR(utilisation.worst, 2.0, 0.01);
  EXPECT_EQ(utilisation.verdict, "FAIL");
  // No check for motions no variant has.
  for (const EnvelopeCheck& c : envelope) EXPECT_EQ(c.name.find(" RX"), std::string::npos) << c.name;
}

TEST(Study, StudyFileListsEveryVariant) {
  std::vector<VariantResult> variants(2);
  variants[0].variant = {1.0 / 1.5, 1.0, "variant-G0.67-D1.00"};
  ASSERT_TRUE(ReadResultsJson(HarmonicResults(8.0, {4.0, 8.0, 12.0}), variants[0]));
  variants[0].fromResultsFile = true;
  variants[1].variant = {1.5, 0.5, "variant-G1.50-D0.50"};
  variants[1].exitStatus = 2;
  variants[1].outcome = "not run";
  const std::vector<EnvelopeCheck> envelope = StudyEnvelope(variants, std::nullopt, {});
  const json study = json::parse(StudyJson("/decks/a.dat", variants, envelope, std::nullopt, 2));
  EXPECT_EQ(study["exitStatus"], 2);
  EXPECT_TRUE(study["operatingSpeedHz"].is_null());
  ASSERT_EQ(study["variants"].size(), 2u);
  EXPECT_EQ(study["variants"][0]["soilModulusFactor"].get<double>(), 1.0 / 1.5);
  EXPECT_EQ(study["variants"][0]["folder"], "variant-G0.67-D1.00");
  EXPECT_EQ(study["variants"][0]["naturalFrequencies"], json::array({8.0}));
  EXPECT_EQ(study["variants"][0]["resultsFrom"], "results.json");
  EXPECT_EQ(study["variants"][1]["soilDampingFactor"].get<double>(), 0.5);
  EXPECT_EQ(study["variants"][1]["exitStatus"], 2);
  EXPECT_EQ(study["variants"][1]["outcome"], "not run");
  EXPECT_EQ(study["variants"][1]["resultsFrom"], "none");
  ASSERT_FALSE(study["envelope"].empty());
  EXPECT_EQ(study["envelope"][0]["check"], "peak amplitude X");
  EXPECT_EQ(study["envelope"][0]["worstVariant"], "variant-G0.67-D1.00");
  EXPECT_TRUE(study["envelope"][0]["values"][1].is_null());
}

TEST(Study, PageShowsVariantsEnvelopeAndCurves) {
  std::vector<VariantResult> variants(2);
  variants[0].variant = {0.5, 1.0, "variant-G0.50-D1.00"};
  variants[1].variant = {2.0, 1.0, "variant-G2.00-D1.00"};
  ASSERT_TRUE(ReadResultsJson(HarmonicResults(6.0, {2.0, 6.0, 12.0}), variants[0]));
  ASSERT_TRUE(ReadResultsJson(HarmonicResults(12.0, {2.0, 6.0, 12.0}), variants[1]));
  StudyPageInput input;
  input.title = "A <mat> & soil";
  input.variants = variants;
  input.envelope = StudyEnvelope(variants, 10.0, {});
  input.operatingHz = 10.0;
  const std::string page = StudyPage(input);
  EXPECT_NE(page.find("A &lt;mat&gt; &amp; soil"), std::string::npos);
  EXPECT_NE(page.find("id=\"variants\""), std::string::npos);
  EXPECT_NE(page.find("id=\"envelope\""), std::string::npos);
  EXPECT_NE(page.find("id=\"natural-frequencies\""), std::string::npos);
  EXPECT_NE(page.find("id=\"study-harmonic-X\""), std::string::npos);
  EXPECT_EQ(page.find("id=\"study-harmonic-Y\""), std::string::npos);  // no Y motion
  EXPECT_NE(page.find("href=\"variant-G2.00-D1.00/report.html\""), std::string::npos);
  // Both curves in the one chart, a dot per natural frequency.
  EXPECT_NE(page.find("data-series=\"G x0.5, D x1\""), std::string::npos);
  EXPECT_NE(page.find("data-series=\"G x2, D x1\""), std::string::npos);
  EXPECT_NE(page.find("class=\"mode\" data-variant=\"variant-G0.50-D1.00\""), std::string::npos);
  EXPECT_NE(page.find("class=\"mode\" data-variant=\"variant-G2.00-D1.00\""), std::string::npos);
}

// A stand-in for the host: writes a results.json whose natural frequency
// is 10 Hz times the square root of the modulus factor, and ends with status
// 1 for a modulus factor of 2 (its data refused), or sleeps when asked.
fs::path FakeHost(const fs::path& folder, const std::string& extra = "") {
  const fs::path script = folder / "fake-host";
  WriteFile(script,
            "#!/bin/sh\n"
            "out=''; g=1; d=1\n"
            "while [ $# -gt 1 ]; do\n"
            "  case \"$1\" in\n"
            "    --out) out=$2; shift;;\n"
            "    --soil-modulus-factor) g=$2; shift;;\n"
            "    --soil-damping-factor) d=$2; shift;;\n"
            "  esac\n"
            "  shift\n"
            "done\n"
            "sum=$(sha256sum \"$1\" | cut -c1-64); date=$(date -u +%Y-%m-%dT%H:%M:%SZ)\n" +
                extra +
                "mkdir -p \"$out\"\n"
                "echo \"$g $d $1\" > \"$out/args\"\n"
                "fn=$(awk \"BEGIN{print 10*sqrt($g)}\")\n"
                "printf '{\"schemaVersion\":1,\"loadType\":\"harmonic\",\"outcome\":\"analysis completed\","
                "\"frequencies\":[{\"omega\":6.283185307179586},{\"omega\":62.83185307179586}],"
                "\"harmonic\":{\"response\":[[[0.001,0],[0,0],[0,0],[0,0],[0,0],[0,0]],"
                "[[%s,0],[0,0],[0,0],[0,0],[0,0],[0,0]]]},"
                "\"naturalFrequencies\":[{\"hz\":%s}],\"provenance\":{\"deckSha256\":\"%s\","
                "\"soilModulusFactor\":%s,\"soilDampingFactor\":%s,\"date\":\"%s\"}}' "
                "\"$(awk \"BEGIN{print 0.01/$g}\")\" \"$fn\" \"$sum\" \"$g\" \"$d\" \"$date\" "
                "> \"$out/results.json\"\n"
                "[ \"$g\" = 2 ] && exit 1\n"
                "exit 0\n");
  chmod(script.c_str(), 0755);
  return script;
}

TEST(Study, RunsEveryVariantAndPublishesTheStudy) {
  const fs::path folder = TempFolder("run");
  StudyRequest request;
  request.self = FakeHost(folder);
  request.deck = folder / "deck.dat";
  WriteFile(request.deck, "TITLE\nA\n");
  request.runFolder = folder / "study";
  request.modulusFactors = {0.5, 1.0, 2.0};
  request.dampingFactors = {1.0};
  request.forwardedOptions = {"--prepared-by", "someone"};
  request.quiet = true;
  // One variant's data refused: the study ends with its status, 1.
  EXPECT_EQ(RunStudy(request), 1);
  const json study = json::parse(ReadFile(request.runFolder / kStudyFile));
  ASSERT_EQ(study["variants"].size(), 3u);
  const char* folders[] = {"variant-G0.50-D1.00", "variant-G1.00-D1.00", "variant-G2.00-D1.00"};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(folders[i]);
    const json& v = study["variants"][i];
    EXPECT_EQ(v["folder"], folders[i]);
    EXPECT_EQ(v["soilModulusFactor"].get<double>(), request.modulusFactors[i]);
    EXPECT_EQ(v["exitStatus"], i == 2 ? 1 : 0);
    ASSERT_EQ(v["naturalFrequencies"].size(), 1u);
    EXPECT_NEAR(v["naturalFrequencies"][0].get<double>(), 10.0 * std::sqrt(request.modulusFactors[i]), 1e-4);
    // Each variant ran with its own factors on the same deck.
    EXPECT_EQ(ReadFile(request.runFolder / folders[i] / "args"),
              (i == 0 ? "0.5 1 " : i == 1 ? "1 1 " : "2 1 ") + request.deck.string() + "\n");
  }
  EXPECT_EQ(study["exitStatus"], 1);
  // The softest soil moves most at 10 Hz.
  EXPECT_EQ(study["envelope"][0]["check"], "peak amplitude X");
  EXPECT_EQ(study["envelope"][0]["worstVariant"], "variant-G0.50-D1.00");
  EXPECT_NE(ReadFile(request.runFolder / kHtmlFile).find("id=\"envelope\""), std::string::npos);
  const std::string manifest = ReadFile(request.runFolder / kManifestFile);
  EXPECT_NE(manifest.find("study.json"), std::string::npos);
  EXPECT_NE(manifest.find("report.html"), std::string::npos);

  // A second study replaces the first's files; a file the host did not
  // write under an output's name is refused.
  request.modulusFactors = {1.0};
  EXPECT_EQ(RunStudy(request), 0);
  EXPECT_EQ(json::parse(ReadFile(request.runFolder / kStudyFile))["variants"].size(), 1u);
  const fs::path other = folder / "other";
  fs::create_directories(other);
  WriteFile(other / kStudyFile, "mine");
  request.runFolder = other;
  EXPECT_EQ(RunStudy(request), 2);
  EXPECT_EQ(ReadFile(other / kStudyFile), "mine");
  fs::remove_all(folder);
}

// A study takes a variant's results only when they are of its deck, the
// variant's factors and a run after the study began.
TEST(Study, ResultsOfAnotherRunAreRefused) {
  const StudyVariant variant{1.5, 0.5, "variant-G1.50-D0.50"};
  const VariantCheck check{std::string(64, 'a'), "2026-12-17T10:00:00Z"};
  struct Case {
    const char* what;
    json provenance;
    std::string expected;  // empty: taken
  };
  const json good = {{"deckSha256", std::string(64, 'a')},
                     {"soilModulusFactor", 1.5},
                     {"soilDampingFactor", 0.5},
                     {"date", "2026-12-17T10:00:00Z"}};
  const auto with = [&good](const char* key, json value) {
    json p = good;
    p[key] = std::move(value);
    return p;
  };
  const Case cases[] = {
      {"this study's run", good, ""},
      {"a later second", with("date", "2026-12-17T10:00:01Z"), ""},
      {"another deck", with("deckSha256", std::string(64, 'b')), "its results are of another deck"},
      {"another modulus factor", with("soilModulusFactor", 1.0), "its results are of other soil factors"},
      {"another damping factor", with("soilDampingFactor", 1.0), "its results are of other soil factors"},
      {"a run before the study", with("date", "2026-12-17T09:59:59Z"), "its results are of a run before the study began"},
      {"no provenance", json(), "its results.json tells no provenance"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    json doc = json::parse(HarmonicResults(8.0, {1.0, 8.0}));
    if (!c.provenance.is_null()) doc["provenance"] = c.provenance;
    EXPECT_EQ(ResultsMismatch(doc.dump(), variant, check), c.expected);
    const fs::path folder = TempFolder("check");
    WriteFile(folder / kVariantResultsFile, doc.dump());
    const VariantResult read = ReadVariantResult(variant, folder, 0, &check);
    EXPECT_EQ(read.refused, c.expected);
    EXPECT_EQ(read.naturalHz.empty(), !c.expected.empty());
    fs::remove_all(folder);
  }
}

TEST(Study, VariantOfAnotherDeckOrInAFolderInUseIsNotTaken) {
  const fs::path folder = TempFolder("foreign");
  StudyRequest request;
  // The variant process writes results of another deck, as a run of another
  // deck into the variant folder would leave them.
  request.self = FakeHost(folder, "sum=" + std::string(64, '0') + "\n");
  request.deck = folder / "deck.dat";
  WriteFile(request.deck, "TITLE\nA\n");
  request.runFolder = folder / "study";
  request.modulusFactors = {1.0};
  request.quiet = true;
  EXPECT_EQ(RunStudy(request), 2);
  const json study = json::parse(ReadFile(request.runFolder / kStudyFile));
  EXPECT_EQ(study["variants"][0]["outcome"], "refused: its results are of another deck");
  EXPECT_EQ(study["variants"][0]["resultsFrom"], "none");
  EXPECT_TRUE(study["variants"][0]["naturalFrequencies"].empty());

  // Another run holds the variant folder's lock: the study does not start.
  request.self = FakeHost(folder);
  FolderLock held;
  ASSERT_EQ(held.Acquire(request.runFolder / "variant-G1.00-D1.00", false, [] {}), "");
  request.runFolder = folder / "study";
  const std::string before = ReadFile(request.runFolder / kStudyFile);
  EXPECT_EQ(RunStudy(request), 2);
  EXPECT_EQ(ReadFile(request.runFolder / kStudyFile), before);
  fs::remove_all(folder);
}

TEST(Study, InterruptedStudyStopsItsVariantsAndPublishesNothing) {
  const fs::path folder = TempFolder("interrupt");
  StudyRequest request;
  request.self = FakeHost(folder, "echo $$ > \"$out.pid\"; exec sleep 30\n");
  request.deck = folder / "deck.dat";
  WriteFile(request.deck, "TITLE\nA\n");
  request.runFolder = folder / "study";
  request.modulusFactors = {0.5, 1.0};
  request.dampingFactors = {1.0};
  request.quiet = true;
  // The signal must reach the study's own wait, not a thread that would
  // take its default action: every thread of this process blocks it.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &signals, &previous);
  // The signal comes once both variants run: each has written its pid (the
  // shell makes the file before it writes the number).
  const auto running = [&request] {
    for (const char* pidFile : {"variant-G0.50-D1.00.pid", "variant-G1.00-D1.00.pid"}) {
      std::error_code ec;
      if (fs::file_size(request.runFolder / pidFile, ec) == 0 || ec) return false;
    }
    return true;
  };
  std::thread sender([&] {
    for (int i = 0; i < 200 && !running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kill(getpid(), SIGTERM);
  });
  const auto start = std::chrono::steady_clock::now();
  const int status = RunStudy(request);
  sender.join();
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  EXPECT_EQ(status, 128 + SIGTERM);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_FALSE(fs::exists(request.runFolder / kStudyFile));
  EXPECT_FALSE(fs::exists(request.runFolder / kHtmlFile));
  // The variants were stopped: their sleeping shells are gone.
  for (const char* pidFile : {"variant-G0.50-D1.00.pid", "variant-G1.00-D1.00.pid"}) {
    const std::string pid = ReadFile(request.runFolder / pidFile);
    ASSERT_FALSE(pid.empty());
    EXPECT_NE(kill(std::stoi(pid), 0), 0) << pidFile;
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace trema::host
