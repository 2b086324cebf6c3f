/*
 * Checks host helpers on literal inputs: the SHA-256 hex digest, parsing of a named point option,
 * detection of pile interaction in a deck, the soil factors read from the names file, the name of
 * the dense-kernel path, and how the summary treats round-off as no response. Each test calls one
 * free function and compares its result with fixed values. No state is shared between the tests.
 */
#include "design/design_results.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "files/sha256.h"

namespace trema::host {
namespace {

// The four strings are checked against fixed digests. The million-byte input drives the block loop
// through 15625 full 64-byte blocks before the padding is added.
TEST(Sha256, PublishedTestVectors) {
  struct Case {
    std::string input;
    const char* digest;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      // 1,000,000 times 'a': many whole blocks.
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    // Only the first 20 characters go into the trace, so a failure on the million-byte case does
    // not print the whole input.
    SCOPED_TRACE(c.input.substr(0, 20));
    EXPECT_EQ(Sha256Hex(c.input), c.digest);
  }
  // Lengths around the padding boundaries (one or two closing blocks),
  // digests from Python's hashlib.
  const std::pair<std::size_t, const char*> lengths[] = {
      {55, "d5e285683cd4efc02d021a5c62014694958901005d6f71e89e0989fac77e4072"},
      {56, "04c26261370ee7541549d16dee320c723e3fd14671e66a099afe0a377c16888e"},
      {63, "75220b47218278e656f2013bb8f0c455a25eaf01e86c64924e9d48d89776d6f2"},
      {64, "7ce100971f64e7001e8fe5a51973ecdfe1ced42befe7ee8d5fd6219506b5393c"},
      {65, "9537c5fdf120482f7d58d25e9ed583f52c02b4e304ea814db1633ad565aed7e9"},
      {119, "000b48d4edf0fa7bee3c6236ecd2785baa5db4eeb8bb54341b029e0d9fa5fb0c"},
      {120, "13f05a0b594787f5ecd315edc96141bd3243203d1b7d4f0836f37308b276ba98"},
  };
  // SHA-256 pads with one 0x80 byte and an 8-byte length, so it adds at least 9 bytes. 55 bytes
  // still fit one 64-byte block (55 + 9 = 64), while 56 need a second. Likewise 119 bytes end in
  // two blocks and 120 in three, so each side of each boundary is covered.
  for (const auto& [n, digest] : lengths) {
    SCOPED_TRACE(n);
    EXPECT_EQ(Sha256Hex(std::string(n, 'x')), digest);
  }
}

// The name runs up to the '=' and may hold a blank. The three coordinates after it are read as
// doubles, with 3e-1 giving 0.3.
TEST(PointOption, ReadsNameAndCoordinatesAndRefusesTheRest) {
  std::string error;
  auto p = ParsePointOption("bearing A=1.5,-2,3e-1", error);
  ASSERT_TRUE(p.has_value()) << error;
  EXPECT_EQ(p->name, "bearing A");
  EXPECT_DOUBLE_EQ(p->position(0), 1.5);
  EXPECT_DOUBLE_EQ(p->position(1), -2.0);
  EXPECT_DOUBLE_EQ(p->position(2), 0.3);
  // Each case must both return no value and fill the error text. The cases are: no '=', an empty
  // name, two or four coordinates, a non-number or an empty field, a non-finite value, and names
  // holding a comma or a double quote.
  for (const char* bad : {"nocoordinates", "=1,2,3", "A=1,2", "A=1,2,3,4", "A=1,x,3", "A=1,,3", "A=nan,0,0",
                          "A=inf,0,0", "a,b=1,2,3", "q\"=1,2,3"}) {
    SCOPED_TRACE(bad);
    error.clear();
    EXPECT_FALSE(ParsePointOption(bad, error).has_value());
    EXPECT_FALSE(error.empty());
  }
}

// A true result needs a pile deck with an INTE record after the pile data and a group. The group
// case differs from single in its dimensions and in the number after FIXE (4. against 1.). INTE
// inside a title, or a deck without INTE, gives false.
TEST(PileInteraction, OnlyForAGroupWithInteraction) {
  const std::string group =
      "TITLE\nINTE IN THE TITLE\nFOUNDATION\nPILE\nRECT\n3.6 \n3.6 \nFIXE\n4.\n1.\n0.0 \n0.0 \nINTE\n1.\nSOIL\n";
  const std::string single = "TITLE\nX\nFOUNDATION\nPILE\nRECT\n1 \n1 \nFIXE\n1.\n1.\n0 \n0 \nINTE\n1.\nSOIL\n";
  const std::string none = "TITLE\nX\nFOUNDATION\nPILE\nRECT\n1 \n1 \nPINN\n4.\n1.\n0 \n0 \nSOIL\n";
  const std::string titleOnly = "TITLE\nINTE\nFOUNDATION\nHALF\nSOIL\n";
  EXPECT_TRUE(PileInteractionOn(group));
  EXPECT_FALSE(PileInteractionOn(single));
  EXPECT_FALSE(PileInteractionOn(none));
  EXPECT_FALSE(PileInteractionOn(titleOnly));
}

TEST(SoilFactors, ReadFromTheNamesFileExtensionRecords) {
  std::string names;
  // With only the fourteen plain records and no key lines, both factors default to 1.0.
  for (int i = 0; i < 14; ++i) names += "record\n";
  EXPECT_DOUBLE_EQ(SoilFactorsOf(names).modulus, 1.0);
  EXPECT_DOUBLE_EQ(SoilFactorsOf(names).damping, 1.0);
  // The appended key=value lines set both factors, and the unrelated results= key does not disturb
  // them.
  names += "results=engine-results.json\nsoilModulusFactor=1.5\nsoilDampingFactor=0.5\n";
  EXPECT_DOUBLE_EQ(SoilFactorsOf(names).modulus, 1.5);
  EXPECT_DOUBLE_EQ(SoilFactorsOf(names).damping, 0.5);
}

TEST(DenseKernel, NamesOneOfTheTwoPaths) {
  // Which path is taken depends on the machine, so the test only checks that the name is one of
  // the two known strings.
  const std::string path = DenseKernelPath();
  EXPECT_TRUE(path == "AVX2/FMA" || path == "portable") << path;
}

}  // namespace
}  // namespace trema::host

namespace trema::host {
namespace {

// A symmetric foundation's unexcited motions carry round-off (1e-21 against
// 1e-5): the summary says "no response" rather than printing them as peaks.
TEST(SummaryPeaks, NoiseBelowTheFloorOfItsKindIsNoResponse) {
  PlotData plot;
  plot.kind = LoadKind::kHarmonic;
  for (int k = 0; k < 3; ++k) {
    ResponseRow row;
    row.x = 10.0 + k;
    // Per row the six values are X, Y, Z, RX, RY, RZ. The X amplitude grows to 1.2e-4 in the third
    // row, while Y and RX stay near 1e-21.
    row.y = {4e-5 * (k + 1), 1e-21, 1e-5, 2e-22, 6e-6, 7e-15};
    plot.response.push_back(row);
  }
  // Translations are judged against translations and rotations against rotations. Y's 1e-21 falls
  // far under 1e-9 of X's 1.2e-4 (1.2e-13), and RZ's 7e-15 still clears 1e-9 of RY's 6e-6.
  const std::string text = SummaryText(Summarise(plot, "", DeckFacts{}, std::nullopt, Limits{}));
  EXPECT_NE(text.find("  X   0.00012 m"), std::string::npos) << text;
  EXPECT_NE(text.find("  Y   no response"), std::string::npos) << text;
  EXPECT_NE(text.find("  Z   1e-05 m"), std::string::npos) << text;
  EXPECT_NE(text.find("  RX  no response"), std::string::npos) << text;
  EXPECT_NE(text.find("  RY  6e-06 rad"), std::string::npos) << text;
  EXPECT_NE(text.find("  RZ  7e-15 rad"), std::string::npos) << text;  // 1e-9 of RY is 6e-15
}

}  // namespace
}  // namespace trema::host
