// trema DECK --loads FILE through the built host: mistakes in the loads file
// stop the run before anything is written, and a single machine component
// answers exactly as the deck's own harmonic load of the same force at the
// same frequency.
#include <algorithm>
#include <complex>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "host_test_support.h"

namespace {

namespace fs = std::filesystem;
using trema::host_testing::HostResult;
using trema::host_testing::ReadFile;
using trema::host_testing::StartHost;
using trema::host_testing::WaitForHost;
using trema::host_testing::WriteFile;

const fs::path kHost = TREMA_HOST_PATH;
const fs::path kExamples = TREMA_EXAMPLES;

class LoadsCommand : public trema::host_testing::HostFolderTest {
 protected:
  HostResult Run(const std::vector<std::string>& args) { return WaitForHost(StartHost(kHost, dir_, args), dir_); }
};

TEST_F(LoadsCommand, AMistakeNamesFileMachineAndKeyAndRunsNothing) {
  struct Case {
    const char* text;
    const char* message;  // in the one line of standard error
  };
  const Case cases[] = {
      {"[[machine]]\nname = \"fan\"\nspeed = \"600\"\n[[machine.harmonic]]\npoint = [0,0,1]\nforce = [1,0,0]\n",
       "loads.toml: machine 1 (fan): speed needs a positive value with its unit"},
      {"[[machine]]\nname = \"fan\"\nspeed = \"10hz\"\n[[machine.unbalance]]\nrotor_mass = 1\ngrade = 2.5\n"
       "axis = \"w\"\npoint = [0,0,1]\n",
       "loads.toml: machine 1 (fan): unbalance 1: axis must be"},
      {"group = 3\n[[machine]]\nspeed = \"10hz\"\nidle = true\n", "loads.toml: group must be 1 or 2"},
      {"[[machine]]\nname = \"pump\"\nspeed = \"10hz\"\n[[machine.harmonic]]\nfroce = [1,0,0]\npoint = [0,0,1]\n",
       "loads.toml: machine 1 (pump): harmonic 1: unknown key 'froce'"},
      {"[[machine]\nspeed = 1\n", "loads.toml:1:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    WriteFile(dir_ / "loads.toml", c.text);
    const HostResult r = Run({"--out", "run", "--loads", "loads.toml", (kExamples / "compressor_halfspace.dat").string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "run"));
  }
  const HostResult missing = Run({"--out", "run", "--loads", "none.toml", (kExamples / "compressor_halfspace.dat").string()});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("loads file not found"), std::string::npos) << missing.err;
  const HostResult check = Run({"check", "--loads", "loads.toml", (kExamples / "compressor_halfspace.dat").string()});
  EXPECT_EQ(check.status, 2);
  EXPECT_NE(check.err.find("--loads applies to an analysis, not to trema check"), std::string::npos) << check.err;
}

// The example deck's NONQ load (Fx 12, Fz 8 kN at 0.8 m below the centre of
// gravity, lever arm e3 = 0.8) written as one in-phase machine component at
// P = cg − e, run at 150 rad/s (a sweep frequency clear of the natural
// frequencies): the six complex motions equal the deck's own response there;
// the plot data are those of a run without --loads.
TEST_F(LoadsCommand, OneInPhaseComponentEqualsTheDecksHarmonicResponse) {
  WriteFile(dir_ / "loads.toml",
            "[[machine]]\nname = \"compressor\"\nspeed = \"150rad/s\"\n[[machine.harmonic]]\n"
            "point = [0.0, 0.0, 0.3]\nforce = [12.0, 0.0, 8.0]\n");
  const std::string deck = (kExamples / "compressor_halfspace.dat").string();
  const HostResult with = Run({"--out", "with", "--loads", "loads.toml", "--point", "edge=3,0,0", deck});
  ASSERT_EQ(with.status, 0) << with.out << with.err;
  const HostResult without = Run({"--out", "without", "--point", "edge=3,0,0", deck});
  ASSERT_EQ(without.status, 0) << without.err;
  EXPECT_EQ(ReadFile(dir_ / "with" / "plot.dat"), ReadFile(dir_ / "without" / "plot.dat"));

  const nlohmann::json j = nlohmann::json::parse(ReadFile(dir_ / "with" / "results.json"));
  const nlohmann::json& frequencies = j["frequencies"];
  std::size_t at = frequencies.size();
  for (std::size_t i = 0; i < frequencies.size(); ++i)
    if (std::abs(frequencies[i]["omega"].get<double>() - 150.0) < 1e-9) at = i;
  ASSERT_LT(at, frequencies.size());
  const nlohmann::json& deckResponse = j["harmonic"]["response"][at];
  const nlohmann::json& component = j["loadCases"]["machines"][0]["components"][0];
  ASSERT_EQ(component["status"], "ok");
  EXPECT_NEAR(component["hz"].get<double>(), 150.0 / (2 * 3.14159265358979323846), 1e-12);
  double largest = 0;
  for (std::size_t k = 0; k < 6; ++k) {
    largest = std::max(largest, std::abs(std::complex<double>(deckResponse[k][0], deckResponse[k][1])));
  }
  for (std::size_t k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    const std::complex<double> engine(deckResponse[k][0].get<double>(), deckResponse[k][1].get<double>());
    const std::complex<double> host(component["response"][k][0].get<double>(),
                                    component["response"][k][1].get<double>());
    // To rounding: the engine keeps the deck's lever-arm moment as read in
    // single precision (-9.6000004 kN-m), the host takes r × F in double.
    EXPECT_NEAR(std::abs(host - engine), 0.0, 1e-7 * largest);
  }
  // The point's motion agrees with the host's own point of the deck's run.
  const nlohmann::json& loadCases = j["loadCases"];
  EXPECT_EQ(loadCases["combined"][1]["location"], "edge");
  const double amplitude = j["points"][0]["amplitude"][at][0].get<double>();
  EXPECT_NEAR(loadCases["combined"][1]["peakDisplacement"][0].get<double>(), amplitude, 1e-7 * amplitude);
  EXPECT_EQ(loadCases["result"], "pass");
  EXPECT_EQ(loadCases["severity"][0]["unit"], "mm/s");
}

}  // namespace
