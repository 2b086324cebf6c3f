// The engine's raw results file against the plot data file of the same run:
// every plotted value, formatted as the plot file formats it, comes out of
// the results file unchanged; and the balance K u = F + w^2 M u of a
// harmonic run (the transmitted force equals the applied load minus the
// inertia force).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "analysis/plot_data.h"
#include "engine_run.h"
#include "design/derivations.h"

namespace trema {
namespace {

using results::EngineResults;
using results::LoadType;

// Squares both parts in long double and narrows to double only after the square root, so the
// modulus is computed from the complex response alone; for example 3+4i gives 5.
double Modulus(const std::complex<double>& x) {
  const auto re = static_cast<long double>(x.real());
  const auto im = static_cast<long double>(x.imag());
  return static_cast<double>(std::sqrt(re * re + im * im));
}

// The plot data file the run would write, built from the results file alone.
std::string PlotFromResults(const EngineResults& r, bool constants, int transientPoints) {
  // The temporary folder lives until the function returns, so the file written inside it can still
  // be read back at the end.
  testing::TempDir dir;
  const std::string path = (dir.path() / "expected.dat").string();
  {
    // The writer lives in its own block and the channel is closed before the file is read, so
    // every row written is in the text that gets returned.
    ReportWriter io;
    io.Open(kPlotChannel, path);
    const int n = static_cast<int>(r.omega.size());
    // The first record is the number of frequencies, and it is written for every load type.
    io.Write(kPlotChannel, kPlotCountLayout, {n});
    // Stiffness constants are written only when the case asks for them: two rows per frequency,
    // real parts first, then the damping row.
    for (std::size_t p = 0; constants && p < r.omega.size(); ++p) {
      const auto& k = r.stiffness[p];
      const double w = r.omega[p];
      io.Write(kPlotChannel, kPlotConstantsLayout,
               {w, k(0, 0).real(), k(1, 1).real(), k(2, 2).real(), k(3, 3).real(), k(4, 4).real(), k(5, 5).real(),
                k(1, 3).real(), k(4, 0).real()});
      // The imaginary parts are divided by w, so every frequency must be nonzero. Only the (3,3)
      // and (4,4) entries are taken as absolute values.
      io.Write(kPlotChannel, kPlotConstantsLayout,
               {w, k(0, 0).imag() / w, k(1, 1).imag() / w, k(2, 2).imag() / w, std::fabs(k(3, 3).imag() / w),
                std::fabs(k(4, 4).imag() / w), k(5, 5).imag() / w, k(1, 3).imag() / w, k(4, 0).imag() / w});
    }
    switch (r.loadType) {
      case LoadType::kHarmonic:
        // Harmonic runs write one row per frequency, holding the moduli of the six complex
        // response components.
        for (std::size_t p = 0; p < r.omega.size(); ++p) {
          const auto& x = r.harmonic.response[p];
          io.Write(kPlotChannel, kPlotMotionRowLayout,
                   {r.omega[p], Modulus(x(0)), Modulus(x(1)), Modulus(x(2)), Modulus(x(3)), Modulus(x(4)),
                    Modulus(x(5))});
        }
        break;
      case LoadType::kTransient:
        // The transient count comes from the case and not from the time vector; transient_impact
        // passes 128.
        io.Write(kPlotChannel, kPlotCountLayout, {transientPoints});
        for (std::size_t m = 0; m < r.transient.time.size(); ++m) {
          const auto& u = r.transient.response[m];
          io.Write(kPlotChannel, kPlotMotionRowLayout, {r.transient.time[m], u(0), u(1), u(2), u(3), u(4), u(5)});
        }
        break;
      case LoadType::kRandom:
        // Random runs write two blocks over all frequencies: diagonal entries 0 to 2, then 3 to 5,
        // using only their real parts.
        for (int first : {0, 3}) {
          for (std::size_t p = 0; p < r.omega.size(); ++p) {
            const auto& s = r.random.response[p];
            io.Write(kPlotChannel, kPlotSpectrumRowLayout,
                     {r.omega[p], s(first, first).real(), s(first + 1, first + 1).real(),
                      s(first + 2, first + 2).real()});
          }
        }
        break;
      // With no load, the file holds only the count and any constants rows.
      case LoadType::kNone:
        break;
    }
    io.Close(kPlotChannel);
  }
  // The caller compares this text with the engine's plot file byte for byte.
  return testing::ReadFile(path);
}

TEST(EngineResultsFile, ReproducesThePlotDataFileOfEveryLoadType) {
  struct Case {
    const char* example;
    LoadType type;
    bool constants;
    int transientPoints;
  };
  // Only the harmonic cases ask for constants, and only the transient case uses a nonzero point
  // count.
  const Case cases[] = {
      {"compressor_halfspace.dat", LoadType::kHarmonic, true, 0},
      {"pile_group_interaction.dat", LoadType::kHarmonic, true, 0},
      {"transient_impact.dat", LoadType::kTransient, false, 128},
      {"random_crusher.dat", LoadType::kRandom, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.example);
    const testing::ResultsRun run = testing::RunWithResults(testing::ExampleDeck(c.example));
    const EngineResults& r = run.results;
    EXPECT_EQ(r.schemaVersion, 1);
    EXPECT_EQ(r.loadType, c.type);
    EXPECT_TRUE(r.complete);
    // This stops the case before the plot comparison when the results carry no frequencies.
    ASSERT_FALSE(r.omega.empty());
    // Any difference in a single formatted digit fails here, because whole texts are compared.
    EXPECT_EQ(PlotFromResults(r, c.constants, c.transientPoints), run.plot);
  }
}

TEST(EngineResultsFile, CarriesUnitsMassAndCentreOfGravityOfTheDeck) {
  const testing::ResultsRun run = testing::RunWithResults(testing::ExampleDeck("compressor_halfspace.dat"));
  const EngineResults& r = run.results;
  EXPECT_EQ(r.units.system, "SI");
  EXPECT_EQ(r.units.length, "m");
  EXPECT_EQ(r.units.force, "kN.");  // the engine's own label, as the report prints it
  EXPECT_EQ(r.centreOfGravity, results::Vector3d(0.0, 0.0, 1.1));
  results::Matrix6d mass = results::Matrix6d::Zero();
  mass.diagonal() << 250.0, 250.0, 250.0, 850.0, 850.0, 1125.0;
  EXPECT_EQ(r.mass, mass);
  EXPECT_EQ(r.harmonic.loadKind, "NONQ");
  ASSERT_EQ(r.omega.size(), 15u);
  EXPECT_EQ(r.omega.front(), 10.0);
  // hz is omega / (2 pi), so 10 rad/s must read about 1.5915 Hz.
  EXPECT_NEAR(r.hz.front(), 10.0 / (2.0 * M_PI), 1e-15);
}

TEST(EngineResultsFile, ReaderRefusesWhatIsNotAResultsFileOfThisSchema) {
  // This fragment supplies units and a 6x6 identity mass, so each case differs only in version,
  // load type or mass shape.
  const std::string unit = R"("units": {"system": "SI"}, "mass": [[1,0,0,0,0,0],[0,1,0,0,0,0],[0,0,1,0,0,0],)"
                           R"([0,0,0,1,0,0],[0,0,0,0,1,0],[0,0,0,0,0,1]])";
  struct Case {
    const char* name;
    std::string text;
    bool ok;
  };
  // Schema version 3 is refused; "none" with no frequencies is accepted; a harmonic load without a
  // response is refused; a 1x1 mass is refused.
  const Case cases[] = {
      {"not JSON", "FREQUENCY 1.0", false},
      {"unknown schema version", R"({"schemaVersion": 3, "loadType": "none", "frequencies": [], )" + unit + "}", false},
      {"nothing analysed", R"({"schemaVersion": 1, "loadType": "none", "frequencies": [], )" + unit + "}", true},
      {"response missing", R"({"schemaVersion": 1, "loadType": "harmonic", "frequencies": [], )" + unit + "}", false},
      {"mass not 6x6", R"({"schemaVersion": 1, "loadType": "none", "frequencies": [], "units": {}, "mass": [[1]]})",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    const auto parsed = results::ParseEngineResults(c.text, error);
    EXPECT_EQ(parsed.has_value(), c.ok);
    // The error text must be empty exactly when parsing succeeds, and non-empty on every refusal.
    EXPECT_EQ(error.empty(), c.ok);
  }
}

// (K - w^2 M) u = F, so the reaction K u of the soil equals the applied
// load minus the inertia force -w^2 M u.
TEST(TransmittedForce, EqualsAppliedLoadMinusInertiaForce) {
  for (const char* example : {"compressor_halfspace.dat", "turbine_rectangular.dat", "pile_group_interaction.dat"}) {
    SCOPED_TRACE(example);
    const testing::ResultsRun run = testing::RunWithResults(testing::ExampleDeck(example));
    const EngineResults& r = run.results;
    ASSERT_EQ(r.loadType, LoadType::kHarmonic);
    const auto force = results::TransmittedForce(r);
    ASSERT_EQ(force.size(), r.omega.size());
    const auto transmissibility = results::ForceTransmissibility(r);
    for (std::size_t p = 0; p < force.size(); ++p) {
      const double w = r.omega[p];
      // The mass is cast to complex so it can multiply the complex response: -w^2 M u at this
      // frequency.
      const results::Vector6cd inertia = -w * w * (r.mass.cast<std::complex<double>>() * r.harmonic.response[p]);
      const results::Vector6cd expected = r.harmonic.appliedLoad[p] - inertia;
      // The tolerance is relative to the expected force, so frequencies with large loads get a
      // proportionally wider bound.
      EXPECT_LE((force[p] - expected).norm(), 1e-9 * expected.norm()) << "omega " << w;
      // Only the first three components, the forces, enter the applied magnitude; the moments do
      // not.
      const double applied = r.harmonic.appliedLoad[p].head<3>().norm();
      // With zero applied force the ratio has no denominator, so transmissibility is checked only
      // when a force is applied.
      if (applied > 0.0) {
        ASSERT_TRUE(transmissibility[p].has_value());
        EXPECT_NEAR(*transmissibility[p], expected.head<3>().norm() / applied, 1e-9 * *transmissibility[p]);
      }
    }
  }
}

// The response at the centre of gravity (a point at r = 0) is the engine's
// own: the amplitude table and the random statistics.
TEST(PointResponse, AtTheCentreOfGravityIsTheEnginesResponse) {
  {
    const testing::ResultsRun run = testing::RunWithResults(testing::ExampleDeck("compressor_halfspace.dat"));
    // At the centre of gravity r = 0, so the rotations add nothing and the amplitude is the
    // modulus of the translation.
    const auto point = results::HarmonicPoint(run.results, run.results.centreOfGravity);
    ASSERT_EQ(point.amplitude.size(), run.results.omega.size());
    for (std::size_t p = 0; p < point.amplitude.size(); ++p) {
      // The amplitude must match the engine's own value exactly, not just within a tolerance.
      for (int a = 0; a < 3; ++a) EXPECT_EQ(point.amplitude[p](a), std::abs(run.results.harmonic.response[p](a)));
    }
  }
  {
    const testing::ResultsRun run = testing::RunWithResults(testing::ExampleDeck("random_crusher.dat"));
    const auto point = results::RandomPoint(run.results, run.results.centreOfGravity);
    for (std::size_t a = 0; a < 3; ++a) {
      SCOPED_TRACE(a);
      const auto& engine = run.results.random.statistics[a];
      // The deviation must match to 1e-12 relative, while the peak factor and apparent frequency
      // are allowed 1e-6.
      EXPECT_NEAR(point.deviation[a], engine.deviation, 1e-12 * engine.deviation);
      EXPECT_NEAR(point.peakFactor[a], engine.peakFactor, 1e-6 * engine.peakFactor);
      EXPECT_NEAR(point.apparentHz[a], engine.apparentHz, 1e-6 * engine.apparentHz);
    }
  }
}

}  // namespace
}  // namespace trema
