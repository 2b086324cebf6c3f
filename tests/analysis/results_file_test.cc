// The results file named by results=FILE: written only when named, changes
// nothing else of the run, says "none" when nothing was analysed, replaces a
// link rather than writing through it, and reports a file it cannot write.
#include "analysis/results_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <random>
#include <string>

#include "engine/run_engine.h"
#include "support/test_support.h"

namespace trema {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::WriteFile;

// The report without its line of the date and time of the run.
std::string WithoutClock(const std::string& report) {
  std::string out;
  for (const std::string& line : testing::Lines(report)) {
    if (line.find("Date:") == std::string::npos) out += line + "\n";
  }
  return out;
}

struct RunOutput {
  std::string report;
  std::string plot;
  std::string progress;
};

RunOutput RunHere(std::string_view deck, std::string_view extraRecords) {
  WriteFile("names.dat", testing::StandardNamesFile() + std::string(extraRecords));
  WriteFile("deck.dat", deck);
  auto model = std::make_unique<AnalysisModel>();
  RunContext context;
  RunEngine(context, *model);
  return {ReadFile("report.out"), ReadFile("plot.dat"), ReadFile("progress.txt")};
}

TEST(ResultsFile, WrittenOnlyWhenNamedAndChangesNothingElse) {
  testing::TempDir dir;
  testing::ScopedCwd cwd(dir.path());
  const std::string deck = testing::ExampleDeck("compressor_halfspace.dat");
  const RunOutput plain = RunHere(deck, "");
  EXPECT_FALSE(fs::exists("results.json"));
  const RunOutput named = RunHere(deck, "results=results.json\n");
  ASSERT_TRUE(fs::is_regular_file("results.json"));
  EXPECT_EQ(WithoutClock(named.report), WithoutClock(plain.report));
  EXPECT_EQ(named.plot, plain.plot);
  EXPECT_EQ(named.progress, plain.progress);
  const std::string text = ReadFile("results.json");
  EXPECT_NE(text.find("\"loadType\": \"harmonic\""), std::string::npos);
  EXPECT_NE(text.find("\"complete\": true"), std::string::npos);
  // No file of the temporary kind is left beside it.
  int files = 0;
  for (const auto& entry : fs::directory_iterator(".")) files += entry.path().filename().string().starts_with("results.json");
  EXPECT_EQ(files, 1);
}

TEST(ResultsFile, RunThatAnalysesNothingSaysNone) {
  for (const char* deck : {"STOP\n", "TITL\nNO DATA\nRUN\n"}) {
    SCOPED_TRACE(deck);
    testing::TempDir dir;
    testing::ScopedCwd cwd(dir.path());
    RunHere(deck, "results=out/../results.json\n");
    // A folder that does not exist cannot hold the file: reported below.
    const std::string report = ReadFile("report.out");
    EXPECT_NE(report.find("CANNOT WRITE RESULTS FILE: out/../results.json"), std::string::npos);
    RunHere(deck, "results=results.json\n");
    const std::string text = ReadFile("results.json");
    EXPECT_NE(text.find("\"loadType\": \"none\""), std::string::npos);
    EXPECT_NE(text.find("\"frequencies\": []"), std::string::npos);
    EXPECT_NE(text.find("\"complete\": false"), std::string::npos);
  }
}

TEST(ResultsFile, ReplacesALinkInsteadOfWritingThroughIt) {
  testing::TempDir dir;
  testing::ScopedCwd cwd(dir.path());
  WriteFile("precious.txt", "keep me\n");
  fs::create_symlink("precious.txt", "results.json");
  RunHere(testing::ExampleDeck("compressor_halfspace.dat"), "results=results.json\n");
  EXPECT_EQ(ReadFile("precious.txt"), "keep me\n");
  EXPECT_FALSE(fs::is_symlink("results.json"));
  EXPECT_NE(ReadFile("results.json").find("\"schemaVersion\": 1"), std::string::npos);
}

TEST(ResultsFile, FolderInTheWayIsReportedAndTheRunStillCompletes) {
  testing::TempDir dir;
  testing::ScopedCwd cwd(dir.path());
  fs::create_directory("results.json");
  const RunOutput run = RunHere(testing::ExampleDeck("compressor_halfspace.dat"), "results=results.json\n");
  EXPECT_TRUE(testing::HasLine(run.report, " *** CANNOT WRITE RESULTS FILE: results.json (cannot replace it) ***"));
  EXPECT_NE(run.progress.find("COMPUTATIONS COMPLETED"), std::string::npos);
  EXPECT_TRUE(fs::is_directory("results.json"));
  int files = 0;
  for (const auto& entry : fs::directory_iterator(".")) files += entry.path().filename().string().starts_with("results.json");
  EXPECT_EQ(files, 1);  // the temporary file is removed
}

// A device or FIFO under the name, or a link to one, is never replaced, nor
// is anything created beside it. The device nodes are the test's own (made
// with mknod), never the machine's.
TEST(ResultsFile, NeverReplacesADeviceOrAFifo) {
  struct Case {
    const char* what;
    const char* name;      // results=NAME
    bool linkToTheNode;    // NAME is a link to the node "special"
    bool fifo;             // the node is a FIFO, else a character device
  };
  const Case cases[] = {
      {"a device node", "special", false, false},
      {"a FIFO", "special", false, true},
      {"a device node by its absolute name", "@/special", false, false},
      {"a link to a device node", "link.json", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir dir;
    testing::ScopedCwd cwd(dir.path());
    if (c.fifo) {
      ASSERT_EQ(::mkfifo("special", 0600), 0);
    } else {
      ASSERT_EQ(::mknod("special", S_IFCHR | 0666, makedev(1, 3)), 0);
    }
    std::string name = c.name;
    if (name.starts_with("@")) name = fs::current_path().string() + name.substr(1);
    if (c.linkToTheNode) fs::create_symlink("special", name);
    const RunOutput run = RunHere(testing::ExampleDeck("compressor_halfspace.dat"), "results=" + name + "\n");
    struct stat status {};
    ASSERT_EQ(::lstat("special", &status), 0);
    EXPECT_TRUE(c.fifo ? S_ISFIFO(status.st_mode) : S_ISCHR(status.st_mode));
    EXPECT_NE(run.progress.find("** RESPONSE TO HARMONIC LOAD **"), std::string::npos);
    EXPECT_TRUE(testing::HasLine(run.report, " *** CANNOT WRITE RESULTS FILE: " + name + " (not a regular file) ***"))
        << run.report;
    // A link to such a file stays as it is too.
    if (c.linkToTheNode) {
      EXPECT_TRUE(fs::is_symlink(name));
    }
    // Nothing left beside it: only the run's files, the node and the link.
    int files = 0;
    for (const auto& entry : fs::directory_iterator(".")) files += entry.path().filename().string().starts_with("special");
    EXPECT_EQ(files, 1);
  }
}

// The analysis stops at the first response that is not a finite number; the
// file keeps the frequencies before it and says the run is not complete.
TEST(ResultsFile, StopsBeforeTheFirstResponseThatIsNotFinite) {
  AnalysisModel model;
  RunContext context;
  model.run.extensions.resultsFileName = "x";
  model.load.loadType = kHarmonicLoad;
  StartResultsRecord(context, model);
  ImpedanceMatrix k;
  k(kZ, kZ) = Complex(1e6, 1e4);
  const std::array<Complex, 6> load{Complex(1.0, 0.0)};
  std::array<Complex, 6> response{Complex(1e-6, -1e-7)};
  RecordStiffness(context, 1, 10.0, k);
  RecordHarmonicResponse(context, 1, load, response);
  response[2] = Complex(std::numeric_limits<double>::infinity(), 0.0);
  RecordStiffness(context, 2, 20.0, k);
  RecordHarmonicResponse(context, 2, load, response);
  const std::string text = ResultsText(context, model);
  EXPECT_EQ(testing::Count(text, "\"omega\""), 1);
  EXPECT_EQ(testing::Count(text, "null"), 0);
  EXPECT_EQ(testing::Count(text, "inf"), 0);
  EXPECT_NE(text.find("\"complete\": false"), std::string::npos);
}

TEST(ResultsFile, NumbersReadBackToTheSameDoubles) {
  AnalysisModel model;
  RunContext context;
  model.run.extensions.resultsFileName = "x";
  model.load.loadType = kHarmonicLoad;
  StartResultsRecord(context, model);
  ImpedanceMatrix k;
  k(kX, kX) = Complex(0.1, 1.0 / 3.0);
  k(kRz, kY) = Complex(-1e-300, 5e307);
  RecordStiffness(context, 1, 2.0 / 3.0, k);
  const std::string text = ResultsText(context, model);
  EXPECT_NE(text.find("[0.10000000000000001, 0.33333333333333331]"), std::string::npos);
  EXPECT_NE(text.find("[-1e-300, 5.0000000000000001e+307]"), std::string::npos);
  EXPECT_NE(text.find("\"omega\": 0.66666666666666663"), std::string::npos);
}


// A sweep whose file is many times the piece the writer holds at once: the
// file holds exactly the text of the record.
TEST(ResultsFile, LongSweepIsWrittenWhole) {
  testing::TempDir dir;
  testing::ScopedCwd cwd(dir.path());
  std::string deck = testing::ExampleDeck("compressor_halfspace.dat");
  const std::size_t range = deck.find("150.0, 10.0, 10.0");
  ASSERT_NE(range, std::string::npos);
  deck.replace(range, 17, "509.0, 10.0, 1.0");
  WriteFile("names.dat", testing::StandardNamesFile() + "results=results.json\n");
  WriteFile("deck.dat", deck);
  auto model = std::make_unique<AnalysisModel>();
  RunContext context;
  RunEngine(context, *model);
  const std::string text = ResultsText(context, *model);
  EXPECT_EQ(testing::Count(text, "\"omega\""), 500);
  EXPECT_GT(text.size(), 256u * 1024u);
  EXPECT_EQ(ReadFile("results.json"), text);
}

// The numbers of the file are written as printf's %.17g writes them.
std::string Printf17(double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.17g", v);
  return buffer;
}

std::string Seventeen(double v) {
  char buffer[kSeventeenDigitsSize];
  return std::string(buffer, SeventeenDigits(buffer, v));
}

double FromBits(std::uint64_t bits) {
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

TEST(ResultsFile, SeventeenDigitsAsPrintfWritesThemOnHardCases) {
  std::vector<double> cases = {0.0,
                               -0.0,
                               1.0,
                               -1.0,
                               0.1,
                               1.0 / 3.0,
                               2.0 / 3.0,
                               DBL_MAX,
                               -DBL_MAX,
                               DBL_MIN,
                               DBL_TRUE_MIN,
                               -DBL_TRUE_MIN,
                               FromBits(0x000FFFFFFFFFFFFFull),  // largest subnormal
                               FromBits(0x0000000000000002ull),
                               DBL_EPSILON,
                               1.0 + DBL_EPSILON,
                               1.0 - DBL_EPSILON / 2.0,
                               9007199254740992.0,   // 2^53
                               9007199254740993.0,   // rounds to 2^53
                               123456789012345678.0, // 18 digits
                               99999999999999999.0,
                               1e17,
                               1e16,
                               0.0001,
                               0.00001,
                               0.000099999999999999991,
                               5e-324,
                               2.5,
                               0.5,
                               1e21,
                               1e22,
                               1e23,
                               5e307,
                               -1e-300,
                               4.35e-12,
                               1.7976931348623157e308,
                               2.2250738585072009e-308,  // just below DBL_MIN
                               0.30000000000000004,
                               100.0,
                               1234567.0};
  // Every power of ten the doubles reach, and its neighbours.
  for (int e = -323; e <= 308; ++e) {
    const double p = std::pow(10.0, e);
    cases.push_back(p);
    cases.push_back(std::nextafter(p, 0.0));
    cases.push_back(std::nextafter(p, HUGE_VAL));
  }
  // Integers, and values whose 18th digit is a 5 followed by zeros (the
  // halfway case of the 17-digit rounding) or close to it.
  for (std::int64_t i = 1; i < 1000000000000000000LL; i = i * 7 + 3) cases.push_back(static_cast<double>(i));
  for (const double half : {1.00000000000000005, 1.2345678901234567500e10, 8.8817841970012523e-16,
                            1.52587890625e-5, 3.0517578125e-05, 6.103515625e-05, 4.76837158203125e-07,
                            1.1641532182693481445e-10, 0.5000000000000000500}) {
    cases.push_back(half);
    cases.push_back(std::nextafter(half, 0.0));
    cases.push_back(std::nextafter(half, HUGE_VAL));
  }
  // Powers of two, and odd multiples of 2^-25: 2^-25 is exactly
  // 2.98023223876953125e-8 and 3 * 2^-25 exactly 8.94069671630859375e-8, 18
  // digits each, so that their 17-digit roundings are exact halves.
  for (int e = 1; e <= 80; ++e) cases.push_back(std::ldexp(1.0, -e));
  for (int m = 1; m <= 99; m += 2) cases.push_back(std::ldexp(static_cast<double>(m), -25));
  for (int e = 54; e <= 120; ++e) cases.push_back(std::ldexp(1.0, e));
  for (const double v : cases) {
    for (const double signedValue : {v, -v}) {
      SCOPED_TRACE(Printf17(signedValue));
      EXPECT_EQ(Seventeen(signedValue), Printf17(signedValue));
    }
  }
}

TEST(ResultsFile, SeventeenDigitsAsPrintfWritesThemOnRandomDoubles) {
  std::mt19937_64 random(20261217);
  int mismatches = 0;
  // Bit patterns over the whole range, then mantissas at the magnitudes the
  // analysis writes most.
  for (int i = 0; i < 2000000 && mismatches < 10; ++i) {
    std::uint64_t bits = random();
    if (i % 2 == 1) bits = (bits & 0x800FFFFFFFFFFFFFull) | (static_cast<std::uint64_t>(1023 - 40 + i % 81) << 52);
    const double v = FromBits(bits);
    if (!std::isfinite(v)) continue;
    const std::string expected = Printf17(v);
    const std::string got = Seventeen(v);
    if (got != expected) {
      ++mismatches;
      ADD_FAILURE() << "bits " << std::hex << bits << ": " << got << " instead of " << expected;
    }
  }
}

}  // namespace
}  // namespace trema
