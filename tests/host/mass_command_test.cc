// trema mass driven as a user drives it: the deck text it prints, pasted into
// a deck, gives the engine the mass matrix of the parts.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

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

class MassCommand : public trema::host_testing::HostFolderTest {
 protected:
  HostResult Run(const std::vector<std::string>& args) { return WaitForHost(StartHost(kHost, dir_, args), dir_); }
};

// A block with a motor set off in x and y and a pedestal: every product of
// inertia is non-zero, so the signs show.
constexpr const char* kParts = R"(
[[block]]
name = "mat"
size = [6.0, 4.0, 1.5]
centre = [0.0, 0.0, 0.75]
density = 2.4
[[cylinder]]
name = "pedestal"
radius = 0.4
height = 1.0
centre = [1.0, 0.5, 2.0]
density = 2.4
[[mass]]
name = "motor"
mass = 10.0
point = [1.0, 0.5, 2.9]
inertia = [2.0, 3.0, 3.0]
)";

TEST_F(MassCommand, PrintedRecordsGiveTheEngineTheMassMatrixOfTheParts) {
  WriteFile(dir_ / "parts.toml", kParts);
  const HostResult json = Run({"mass", "--json", "parts.toml"});
  ASSERT_EQ(json.status, 0) << json.err;
  const nlohmann::json parts = nlohmann::json::parse(json.out);

  // The compressor example with its MASS and CONS records replaced by the
  // printed text.
  std::string deck = ReadFile(kExamples / "compressor_halfspace.dat");
  const std::size_t from = deck.find("MASS\n");
  const std::size_t to = deck.find("SOIL\n");
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  deck.replace(from, to - from, parts["deckText"].get<std::string>());
  WriteFile(dir_ / "deck.dat", deck);
  const HostResult run = Run({"--quiet", "--out", "run", "deck.dat"});
  ASSERT_EQ(run.status, 0) << run.err << ReadFile(dir_ / "run" / "report.txt");
  const nlohmann::json results = nlohmann::json::parse(ReadFile(dir_ / "run" / "results.json"));

  // The engine's mass matrix about the centre of gravity: m on the first
  // three diagonal terms, the moments of inertia, and minus the products.
  const auto& m = results["mass"];
  const auto& i = parts["inertia"];
  struct Term {
    std::size_t row, column;
    double expected;
  };
  const double mass = parts["mass"];
  const Term terms[] = {{0, 0, mass},          {3, 3, i["Ixx"]},         {4, 4, i["Iyy"]},
                        {5, 5, i["Izz"]},      {3, 4, -i["Ixy"].get<double>()}, {3, 5, -i["Ixz"].get<double>()},
                        {4, 5, -i["Iyz"].get<double>()}};
  for (const Term& t : terms) {
    SCOPED_TRACE(std::to_string(t.row) + "," + std::to_string(t.column));
    EXPECT_NE(t.expected, 0.0);
    // The deck text keeps seven digits and the engine reads in single precision.
    EXPECT_NEAR(m[t.row][t.column].get<double>(), t.expected, 2e-6 * std::abs(t.expected));
  }
  for (std::size_t k = 0; k < 3; ++k)
    EXPECT_NEAR(results["centreOfGravity"][k].get<double>(), parts["centreOfGravity"][k].get<double>(), 1e-6);

  // The text form shows the same records.
  const HostResult text = Run({"mass", "parts.toml"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find(parts["deckText"].get<std::string>()), std::string::npos) << text.out;
}

TEST_F(MassCommand, MistakesEndWithTheirStatusAndAMessage) {
  WriteFile(dir_ / "typo.toml", "[[block]]\nsize = [1, 1, 1]\ncentre = [0, 0, 0.5]\ndensty = 2.4\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {{"mass", "typo.toml"}, 1, "block 1: unknown key 'densty'"},
      {{"mass", "missing.toml"}, 2, "no such file"},
      {{"mass", "--out", "x", "typo.toml"}, 2, "not to trema mass"},
      {{"mass"}, 2, "one parts file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const HostResult r = Run(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
}

}  // namespace
