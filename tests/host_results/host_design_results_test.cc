// The design results through the built host: results.json read back, the
// CSV files, the page sections, the terminal and --json summaries, and the
// model limits flagged on decks that meet them.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <Eigen/Dense>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace trema::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct HostRun {
  int status = -1;
  std::string out;  // standard output and error
};

std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Standard error goes to `errors` when named, else with standard output.
HostRun RunHost(const std::vector<std::string>& args, const fs::path& errors = {}) {
  std::string command = Quoted(TREMA_HOST_PATH);
  for (const std::string& a : args) command += " " + Quoted(a);
  command += errors.empty() ? " 2>&1" : " 2>" + Quoted(errors.string());
  HostRun run;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 4096> buffer{};
  std::size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.out.append(buffer.data(), n);
  const int raw = ::pclose(pipe);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

// The digest by the system's own tool.
std::string Sha256Sum(const fs::path& file) {
  std::FILE* pipe = ::popen(("sha256sum " + Quoted(file.string())).c_str(), "r");
  if (pipe == nullptr) return {};
  std::array<char, 65> digest{};
  const std::size_t n = std::fread(digest.data(), 1, 64, pipe);
  ::pclose(pipe);
  return std::string(digest.data(), n);
}

std::complex<double> C(const json& pair) { return {pair[0].get<double>(), pair[1].get<double>()}; }

const fs::path kExamples = TREMA_EXAMPLES;
const fs::path kLimits = fs::path(TREMA_EXAMPLES) / ".." / "docs" / "limits";

TEST(HostDesignResults, ResultsFileCarriesProvenanceModesPointsForcesAndChecks) {
  TempDir dir;
  const fs::path deck = kExamples / "compressor_halfspace.dat";
  const fs::path out = dir.path() / "run";
  const fs::path csv = dir.path() / "csv";
  const HostRun run = RunHost({"--out", out.string(), "--csv", csv.string(), "--point", "bearing=1.2,-0.8,2.5",
                               "--point", "corner=-3,2,0", "--operating-speed", "600rpm", deck.string()});
  // The vertical mode (9.67 Hz) is 3.3 % from 10 Hz: a resonance risk fails the run.
  ASSERT_EQ(run.status, 3) << run.out;
  const json doc = json::parse(ReadFile(out / "results.json"));
  for (const char* key : {"schemaVersion", "producer", "units", "loadType", "mass", "frequencies", "harmonic",
                          "provenance", "outcome", "exitStatus", "naturalFrequencies", "points",
                          "transmittedForce", "pileForces", "checks", "modelLimits", "diagnostics"}) {
    SCOPED_TRACE(key);
    EXPECT_TRUE(doc.contains(key));
  }
  const json& prov = doc["provenance"];
  EXPECT_EQ(prov["deckSha256"].get<std::string>(), Sha256Sum(deck));
  EXPECT_FALSE(prov["engineVersion"].get<std::string>().empty());
  EXPECT_EQ(prov["soilModulusFactor"].get<double>(), 1.0);
  EXPECT_TRUE(prov["denseKernel"] == "AVX2/FMA" || prov["denseKernel"] == "portable");
  EXPECT_EQ(prov["date"].get<std::string>().size(), 20u);  // 2026-12-17T03:00:00Z
  EXPECT_EQ(doc["outcome"], "analysis completed");
  EXPECT_EQ(doc["exitStatus"], 3);
  EXPECT_TRUE(doc["diagnostics"].is_array());
  // The run's own manifest lists the file, so a later run replaces it.
  EXPECT_NE(ReadFile(out / ".trema-manifest").find("results.json"), std::string::npos);

  // Natural frequencies: the example has its modes in the sweep.
  ASSERT_FALSE(doc["naturalFrequencies"].empty());
  for (const json& m : doc["naturalFrequencies"]) {
    for (const char* key : {"hz", "dampingRatio", "dominant", "mode", "inSweep"}) EXPECT_TRUE(m.contains(key));
    EXPECT_EQ(m["mode"].size(), 6u);
    EXPECT_TRUE(m["operatingRatio"].is_number());
  }
  EXPECT_TRUE(doc["naturalFrequencies"][0]["inSweep"].get<bool>());

  // Each point moves as u + theta x r with r from the centre of gravity.
  const json& cg = doc["centreOfGravity"];
  const json& response = doc["harmonic"]["response"];
  ASSERT_EQ(doc["points"].size(), 2u);
  for (const json& p : doc["points"]) {
    SCOPED_TRACE(p["name"].get<std::string>());
    const std::array<double, 3> r = {p["position"][0].get<double>() - cg[0].get<double>(),
                                     p["position"][1].get<double>() - cg[1].get<double>(),
                                     p["position"][2].get<double>() - cg[2].get<double>()};
    ASSERT_EQ(p["amplitude"].size(), response.size());
    for (std::size_t k = 0; k < response.size(); ++k) {
      const json& u = response[k];
      const std::complex<double> tx = C(u[3]), ty = C(u[4]), tz = C(u[5]);
      const std::array<std::complex<double>, 3> motion = {C(u[0]) + ty * r[2] - tz * r[1],
                                                          C(u[1]) + tz * r[0] - tx * r[2],
                                                          C(u[2]) + tx * r[1] - ty * r[0]};
      const double w = doc["frequencies"][k]["omega"].get<double>();
      for (std::size_t a = 0; a < 3; ++a) {
        const double expected = std::abs(motion[a]);
        EXPECT_NEAR(p["amplitude"][k][a].get<double>(), expected, 1e-12 * expected + 1e-30);
        EXPECT_NEAR(p["velocity"][k][a].get<double>(), w * expected, 1e-12 * w * expected + 1e-30);
        if (expected > 1e-9 * std::abs(motion[0]) + 1e-30) {
          EXPECT_NEAR(p["phaseDeg"][k][a].get<double>(), std::arg(motion[a]) * 180.0 / 3.141592653589793, 1e-9);
        }
      }
    }
  }
  // The transmitted force is K(w) u, frequency by frequency.
  const json& force = doc["transmittedForce"]["force"];
  ASSERT_EQ(force.size(), response.size());
  for (std::size_t k = 0; k < response.size(); k += 7) {
    const json& kk = doc["frequencies"][k]["stiffness"];
    for (std::size_t i = 0; i < 6; ++i) {
      std::complex<double> f = 0.0;
      for (std::size_t j = 0; j < 6; ++j) f += C(kk[i][j]) * C(response[k][j]);
      EXPECT_NEAR(C(force[k][i]).real(), f.real(), 1e-9 * std::abs(f) + 1e-12);
      EXPECT_NEAR(C(force[k][i]).imag(), f.imag(), 1e-9 * std::abs(f) + 1e-12);
    }
  }
  int operating = 0;
  int risks = 0;
  for (const json& c : doc["checks"]) {
    if (c["kind"] != "operatingSpeed") continue;
    ++operating;
    const double natural = c["naturalHz"].get<double>();
    EXPECT_EQ(c["operatingHz"].get<double>(), 10.0);
    EXPECT_NEAR(c["separation"].get<double>(), std::abs(natural - 10.0) / 10.0, 1e-15);
    EXPECT_EQ(c["band"].get<double>(), 0.2);
    EXPECT_EQ(c["status"], c["separation"].get<double>() <= 0.2 ? "risk" : "clear");
    risks += c["status"] == "risk" ? 1 : 0;
  }
  EXPECT_EQ(operating, static_cast<int>(doc["naturalFrequencies"].size()));
  EXPECT_GE(risks, 1);

  // The CSV files: points and transmitted forces, one row per frequency.
  const std::vector<std::string> points = Lines(ReadFile(csv / "points.csv"));
  ASSERT_FALSE(points.empty());
  EXPECT_NE(points[0].find("bearing X amplitude [m]"), std::string::npos);
  EXPECT_NE(points[0].find("corner Z phase [deg]"), std::string::npos);
  EXPECT_EQ(points.size(), response.size() + 1);
  const std::vector<std::string> forces = Lines(ReadFile(csv / "transmitted_force.csv"));
  ASSERT_FALSE(forces.empty());
  EXPECT_NE(forces[0].find("FZ amplitude [kN]"), std::string::npos);
  EXPECT_NE(forces[0].find("force transmissibility"), std::string::npos);
  EXPECT_EQ(forces.size(), response.size() + 1);

  // The page: natural frequencies, checks, point and force charts, the band.
  const std::string page = ReadFile(out / "report.html");
  for (const char* id : {"id=\"natural-frequencies\"", "id=\"checks\"", "id=\"point-1-amplitude\"",
                         "id=\"point-1-phase\"", "id=\"point-2-amplitude\"", "id=\"transmitted-forces\"",
                         "id=\"transmitted-moments\"", "id=\"force-transmissibility\"", "class=\"band\""}) {
    SCOPED_TRACE(id);
    EXPECT_NE(page.find(id), std::string::npos);
  }
  // The terminal summary.
  EXPECT_NE(run.out.find("Natural frequencies"), std::string::npos);
  EXPECT_NE(run.out.find("bearing:"), std::string::npos);
}

// One verdict per quantity: the terminal, --json's dofs and checks, and
// results.json agree, and a verdict holds on the deck's coarse sweep (the
// converged values: compressor X peak 3.997e-05 m; pile group X peak
// 3.67e-04 m, which a 10 rad/s sweep put at 3.13e-04).
TEST(HostDesignResults, OneVerdictPerQuantityInEveryViewAndOnACoarseSweep) {
  struct Case {
    const char* deck;
    std::vector<std::string> options;
    int status;
    const char* xAmplitude;  // verdict of the centre of gravity's X amplitude
    const char* basis;
    double converged;        // the X value checked, converged (0: not compared)
  };
  const Case cases[] = {
      // Passes by 0.07 %: a sweep point and an interpolated peak once gave two verdicts.
      {"compressor_halfspace.dat", {"--limit-amplitude", "4.0e-05"}, 0, "pass", "peak", 3.9973e-05},
      // The coarse sweep missed the peak by 14 % and passed at 95 %.
      {"pile_group_interaction.dat", {"--limit-amplitude", "0.00033"}, 3, "FAIL", "peak", 0.0},
      // At the operating speed outside the sweep (150 rad/s): computed there;
      // the deck is warned of for a sweep that does not reach it (status 4).
      {"compressor_halfspace.dat", {"--limit-amplitude", "1", "--operating-speed", "40hz", "--separation-band", "1%"},
       4, "pass", "at operating speed", 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deck + std::string(" ") + c.options[1]);
    TempDir dir;
    std::vector<std::string> args = {"--json", "--out", (dir.path() / "run").string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back((kExamples / c.deck).string());
    const HostRun run = RunHost(args, dir.path() / "terminal.txt");
    const std::string terminal = ReadFile(dir.path() / "terminal.txt");
    ASSERT_EQ(run.status, c.status) << terminal;
    const json summary = json::parse(run.out);
    const json results = json::parse(ReadFile(dir.path() / "run" / "results.json"));
    const json* check = nullptr;
    for (const json& k : summary["checks"]) {
      if (k["kind"] == "limit" && k["location"] == "centre of gravity" && k["direction"] == "X" &&
          k["quantity"] == "amplitude") {
        check = &k;
      }
    }
    ASSERT_NE(check, nullptr);
    EXPECT_EQ((*check)["status"], c.xAmplitude);
    EXPECT_EQ((*check)["basis"], c.basis);
    EXPECT_EQ(summary["dofs"][0]["amplitudeCheck"], c.xAmplitude);
    // results.json holds the same record.
    bool same = false;
    for (const json& k : results["checks"]) same = same || k == *check;
    EXPECT_TRUE(same);
    if (c.converged > 0.0) {
      EXPECT_NEAR((*check)["value"].get<double>(), c.converged, 2e-4 * c.converged);
      EXPECT_EQ(summary["dofs"][0]["peak"].get<double>(), (*check)["value"].get<double>());
    }
    // The terminal of the same run without --json says the same.
    args.erase(args.begin());
    args[1] = (dir.path() / "run2").string();
    const HostRun text = RunHost(args);
    EXPECT_NE(text.out.find(std::string("  X   amplitude ") + c.xAmplitude + "\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find(std::string(c.basis) + ") against the limit"), std::string::npos) << text.out;
  }
}

TEST(HostDesignResults, RunFolderNamedInAnotherEncodingStillGivesResults) {
  // A folder name that is not UTF-8 reaches results.json among the options:
  // written with replacement characters, the run completes.
  TempDir dir;
  const fs::path out = dir.path() / "caf\xe9";
  const HostRun run = RunHost({"--quiet", "--out", out.string(), (kExamples / "single_pile.dat").string()});
  ASSERT_EQ(run.status, 0) << run.out;
  const json doc = json::parse(ReadFile(out / "results.json"));
  EXPECT_EQ(doc["outcome"], "analysis completed");
  const std::string options = doc["provenance"]["options"].dump();
  EXPECT_NE(options.find("caf\xef\xbf\xbd"), std::string::npos) << options;
  EXPECT_TRUE(doc.contains("frequencies"));
}

TEST(HostDesignResults, LimitFailedAtAPointGivesStatusThree) {
  TempDir dir;
  const fs::path deck = kExamples / "compressor_halfspace.dat";
  // First the peaks, then a limit between the centre's and a far point's.
  const HostRun probe = RunHost({"--quiet", "--json", "--out", (dir.path() / "a").string(), "--point",
                                 "far=6,6,4", deck.string()});
  ASSERT_EQ(probe.status, 0) << probe.out;
  const json summary = json::parse(probe.out);
  double centre = 0.0, far = 0.0;
  for (const json& p : summary["points"]) {
    ASSERT_TRUE(p["peak"].is_object());
    (p["name"] == "far" ? far : centre) = p["peak"]["value"].get<double>();
    EXPECT_TRUE(p["worstCheck"].is_null());  // no limit asked
  }
  ASSERT_GT(far, 1.2 * centre);
  const std::string limit = std::to_string(std::sqrt(far * centre));
  const HostRun run = RunHost({"--quiet", "--out", (dir.path() / "b").string(), "--limit-amplitude", limit,
                               "--point", "far=6,6,4", deck.string()});
  EXPECT_EQ(run.status, 3) << run.out;
  const json doc = json::parse(ReadFile(dir.path() / "b" / "results.json"));
  EXPECT_EQ(doc["exitStatus"], 3);
  bool farFailed = false, centrePassed = true;
  for (const json& c : doc["checks"]) {
    if (c["kind"] != "limit") continue;
    if (c["location"] == "far" && c["status"] == "FAIL") farFailed = true;
    if (c["location"] == "centre of gravity" && c["status"] != "pass") centrePassed = false;
    EXPECT_EQ(c["limit"].get<double>(), std::stod(limit));
    EXPECT_TRUE(c["utilisation"].is_number());
  }
  EXPECT_TRUE(farFailed);
  EXPECT_TRUE(centrePassed);
}

TEST(HostDesignResults, ModelLimitsFlaggedOnDecksThatMeetThem) {
  struct Case {
    const char* deck;
    std::vector<std::string> flags;
  };
  const Case cases[] = {
      {"negative_group_damping.dat", {"negative-damping"}},
      {"interaction_switch_10rads.dat", {"interaction-switch"}},
      {"surface_rocking.dat", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deck);
    TempDir dir;
    const HostRun text = RunHost({"--out", (dir.path() / "t").string(), (kLimits / c.deck).string()});
    ASSERT_EQ(text.status, 0) << text.out;
    const HostRun run = RunHost({"--json", "--quiet", "--out", (dir.path() / "j").string(), (kLimits / c.deck).string()});
    ASSERT_EQ(run.status, 0) << run.out;
    const json summary = json::parse(run.out);
    const json doc = json::parse(ReadFile(dir.path() / "j" / "results.json"));
    std::vector<std::string> ids;
    for (const json& f : summary["modelLimits"]) {
      ids.push_back(f["id"].get<std::string>());
      EXPECT_EQ(f["doc"].get<std::string>().rfind("docs/model-limits.md#", 0), 0u);
    }
    EXPECT_EQ(ids, c.flags);
    EXPECT_EQ(doc["modelLimits"], summary["modelLimits"]);
    const std::string page = ReadFile(dir.path() / "j" / "report.html");
    EXPECT_EQ(page.find("id=\"model-limits\"") != std::string::npos, !c.flags.empty());
    EXPECT_EQ(text.out.find("MODEL LIMIT:") != std::string::npos, !c.flags.empty());
    for (const std::string& id : c.flags) {
      EXPECT_NE(page.find("docs/model-limits.md#"), std::string::npos) << id;
      EXPECT_NE(text.out.find("docs/model-limits.md#"), std::string::npos) << id;
    }
  }
}

TEST(HostDesignResults, TransientAndRandomRunsCarryTheirOwnResults) {
  TempDir dir;
  // Transient: point histories, and the wrap-around check reported.
  HostRun run = RunHost({"--quiet", "--out", (dir.path() / "t").string(), "--csv", (dir.path() / "tc").string(),
                         "--point", "p=1,1,1", (kExamples / "transient_impact.dat").string()});
  ASSERT_EQ(run.status, 0) << run.out;
  json doc = json::parse(ReadFile(dir.path() / "t" / "results.json"));
  ASSERT_EQ(doc["points"].size(), 1u);
  EXPECT_EQ(doc["points"][0]["history"].size(), doc["transient"]["time"].size());
  int wrap = 0;
  for (const json& c : doc["checks"]) wrap += c["kind"] == "wrapAround" ? 1 : 0;
  EXPECT_EQ(wrap, 1);
  EXPECT_EQ(Lines(ReadFile(dir.path() / "tc" / "points.csv"))[0], "time [s],p X [m],p Y [m],p Z [m]");

  // Random: densities per rad/s everywhere.
  run = RunHost({"--quiet", "--out", (dir.path() / "r").string(), "--csv", (dir.path() / "rc").string(), "--point",
                 "p=1,1,1", (kExamples / "random_crusher.dat").string()});
  ASSERT_EQ(run.status, 0) << run.out;
  doc = json::parse(ReadFile(dir.path() / "r" / "results.json"));
  EXPECT_EQ(doc["points"][0]["sigma"].size(), 3u);
  for (const char* file : {"points.csv", "transmitted_force.csv", "response.csv"}) {
    SCOPED_TRACE(file);
    const std::string header = Lines(ReadFile(dir.path() / "rc" / file))[0];
    EXPECT_NE(header.find("**2/(rad/s)]"), std::string::npos) << header;
    EXPECT_EQ(header.find("/Hz]"), std::string::npos) << header;
  }
  EXPECT_EQ(ReadFile(dir.path() / "r" / "report.html").find("**2/Hz"), std::string::npos);
}

TEST(HostDesignResults, PointOptionRefusedWhenMalformedOrRepeated) {
  TempDir dir;
  const std::string deck = (kExamples / "compressor_halfspace.dat").string();
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--point", "a=1,2", deck}, {"--point", "a=1,2,3", "--point", "a=0,0,0", deck},
        {"--point", "=1,2,3", deck}}) {
    std::vector<std::string> all = {"--out", (dir.path() / "x").string()};
    all.insert(all.end(), args.begin(), args.end());
    const HostRun run = RunHost(all);
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_NE(run.out.find("--point"), std::string::npos) << run.out;
  }
  EXPECT_FALSE(fs::exists(dir.path() / "x"));
}

// The pile head forces of a group through the host: results.json's peaks
// and governing piles, pile_forces.csv with every pile at every frequency
// (its forces adding up to the transmitted force), the terminal's governing
// piles, the --json summary and the page's plan views and table.
TEST(HostDesignResults, PileGroupForcesInEveryView) {
  TempDir dir;
  const fs::path deck = kExamples / "battered_pile_group.dat";
  const fs::path out = dir.path() / "run";
  const fs::path csv = dir.path() / "csv";
  const HostRun text = RunHost({"--out", out.string(), "--csv", csv.string(), "--operating-speed", "18hz",
                                deck.string()});
  ASSERT_EQ(text.status, 0) << text.out;
  EXPECT_NE(text.out.find("Pile head forces, governing piles"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("axial force"), std::string::npos);
  const json doc = json::parse(ReadFile(out / "results.json"));
  const json& pf = doc["pileForces"];
  ASSERT_TRUE(pf.is_object());
  EXPECT_EQ(pf["headCondition"], "fixed");
  EXPECT_EQ(pf["interaction"], true);
  ASSERT_EQ(pf["piles"].size(), 4u);
  ASSERT_EQ(pf["governing"].size(), 6u);
  for (const json& g : pf["governing"]) {
    // The governing pile has the largest peak of its force.
    const std::size_t k = static_cast<std::size_t>(&g - &pf["governing"][0]);
    double largest = 0.0;
    for (const json& p : pf["piles"]) largest = std::max(largest, p["peak"][k].get<double>());
    EXPECT_EQ(g["value"].get<double>(), largest) << g;
    EXPECT_EQ(g["atOperatingSpeed"].is_object(), !g["pile"].is_null()) << g;
  }
  for (const json& p : pf["piles"]) EXPECT_TRUE(p["battered"].get<bool>());
  // The CSV: one row per frequency and pile, the complex forces in global
  // axes; moved to the centre of gravity they add up to the transmitted force.
  const std::vector<std::string> lines = trema::testing::Lines(ReadFile(csv / "pile_forces.csv"));
  const std::size_t frequencies = doc["frequencies"].size();
  ASSERT_EQ(lines.size(), 1 + 4 * frequencies);
  const double h = 1.2;
  for (std::size_t n = 0; n < frequencies; ++n) {
    Eigen::Matrix<std::complex<double>, 6, 1> total = Eigen::Matrix<std::complex<double>, 6, 1>::Zero();
    for (std::size_t i = 0; i < 4; ++i) {
      std::vector<double> cells;
      std::istringstream row(lines[1 + 4 * n + i]);
      for (std::string cell; std::getline(row, cell, ',');) cells.push_back(std::stod(cell));
      ASSERT_EQ(cells.size(), 5u + 12u + 6u);
      const double x = cells[3];
      const double y = cells[4];
      std::complex<double> f[6];
      for (int k = 0; k < 6; ++k) f[k] = {cells[static_cast<std::size_t>(5 + 2 * k)], cells[static_cast<std::size_t>(6 + 2 * k)]};
      const std::complex<double> moved[6] = {f[0], f[1], f[2], f[3] + h * f[1] - y * f[2], f[4] - h * f[0] + x * f[2],
                                             f[5] + y * f[0] - x * f[1]};
      for (int k = 0; k < 6; ++k) total(k) += moved[k];
    }
    const json& t = doc["transmittedForce"]["force"][n];
    double scale = 0.0;
    for (int k = 0; k < 6; ++k) scale = std::max(scale, std::abs(C(t[static_cast<std::size_t>(k)])));
    for (int k = 0; k < 6; ++k) {
      EXPECT_NEAR(std::abs(total(k) - C(t[static_cast<std::size_t>(k)])), 0.0, 1e-6 * scale) << "frequency " << n;
    }
  }
  const std::string page = ReadFile(out / "report.html");
  EXPECT_NE(page.find("id=\"pile-plans\""), std::string::npos);
  EXPECT_NE(page.find("id=\"pile-forces\""), std::string::npos);
  const HostRun summary = RunHost({"--json", "--quiet", "--out", (dir.path() / "j").string(), deck.string()});
  ASSERT_EQ(summary.status, 0) << summary.out;
  const json s = json::parse(summary.out);
  ASSERT_TRUE(s["pileForces"].is_object());
  EXPECT_EQ(s["pileForces"]["governing"], json::parse(ReadFile(dir.path() / "j" / "results.json"))["pileForces"]["governing"]);
  // A footing has none.
  const HostRun footing =
      RunHost({"--json", "--quiet", "--out", (dir.path() / "f").string(), (kExamples / "compressor_halfspace.dat").string()});
  ASSERT_EQ(footing.status, 0) << footing.out;
  EXPECT_TRUE(json::parse(footing.out)["pileForces"].is_null());
}

}  // namespace
}  // namespace trema::testing
