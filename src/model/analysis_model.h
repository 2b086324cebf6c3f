// The deck's records filled by the input sections, the run options read from
// names.dat and the working tables of the analysis. One instance lives as long
// as the loaded library (see engine/entry.cc): a run re-reads the records its
// deck gives and keeps the arrays the previous run left for the rest. What
// belongs to one run only (the open run files, the step of the frequency loop,
// the results record and the input diagnostics) is not here but in the
// RunContext of that run (report/run_context.h).
//
// Arrays are indexed from 0 here; the deck and the report number layers,
// piles, frequencies and degrees of freedom from 1 (layer k is index k-1).
#ifndef TREMA_MODEL_ANALYSIS_MODEL_H_
#define TREMA_MODEL_ANALYSIS_MODEL_H_

#include <array>
#include <string>
#include <vector>

#include "format/report_writer.h"
#include "model/numbers.h"
#include "model/zeroed_table.h"

namespace trema {

// Capacities of the tables.
inline constexpr int kMaxLayers = 30;            // soil layers = pile segments
inline constexpr int kMaxSideLayers = 30;        // side layers of an embedded footing
inline constexpr int kMaxPiles = 500;            // piles of a group
inline constexpr int kMaxFrequencies = 500;      // frequency table of the analysis
inline constexpr int kMaxExtraFrequencies = 2000;  // frequencies=, frequenciesFile= together
inline constexpr int kMaxTransientPoints = 1024; // points of a transient history
inline constexpr int kMaxRandomPoints = 200;     // frequency points of random spectra
inline constexpr int kKeywordCount = 52;         // entries of the keyword table
inline constexpr int kTitleLength = 80;          // cells of the problem title

// Foundation types (FoundationModel::foundationType).
inline constexpr int kPileFoundation = 1;
inline constexpr int kHalfSpaceFooting = 2;
inline constexpr int kStratumFooting = 3;
inline constexpr int kMultilayerFooting = 4;

// Load types (LoadCase::loadType).
inline constexpr int kTransientLoad = 1;
inline constexpr int kRandomLoad = 2;
inline constexpr int kHarmonicLoad = 3;

// Foundation type, geometry and load type before their record was read.
inline constexpr int kNotSet = 0;

// Footing geometry (FoundationModel::geometryType).
inline constexpr int kCircularGeometry = 1;   // CIRC
inline constexpr int kRectangularGeometry = 2; // RECT

// Harmonic load kinds (LoadCase::harmonicLoadKind).
inline constexpr int kNonQuadraticLoad = 1;  // NONQ: constant amplitudes
inline constexpr int kQuadraticLoad = 2;     // QUAD: amplitudes grow with the square of the frequency

// Soil media (SoilProfile::soilMediaKind).
inline constexpr int kLayeredSoil = 1;
inline constexpr int kParabolicSoil = 2;

// Unit systems chosen by GRAV (UnitSystem::unitSystem; kNotSet until chosen).
inline constexpr int kEnglishUnits = 1;
inline constexpr int kSiUnits = 2;

// Switches kept as 0/1 in the records: echoInput, printMatrices,
// fatalInputError, stopRequested, interactionOn, batteredOn, endBearing,
// weakZoneOn, embedded, sideCapOn, gravitySet, harmonicKindGiven.
inline constexpr int kFlagClear = 0;
inline constexpr int kFlagSet = 1;

// Degrees of freedom of the rigid foundation, in the order of every 6x6 matrix.
enum Dof : int { kX = 0, kY = 1, kZ = 2, kRx = 3, kRy = 4, kRz = 5 };

// 6x6 complex matrix stored column by column; element (i, j), counted from 0,
// is the force i for unit displacement j. Real part stiffness, imaginary part
// omega times the damping constant.
struct ImpedanceMatrix {
  std::array<Complex, 36> data{};
  Complex& operator()(int i, int j) { return data[static_cast<std::size_t>(6 * j + i)]; }
  const Complex& operator()(int i, int j) const { return data[static_cast<std::size_t>(6 * j + i)]; }
  void Clear() { data.fill(Complex(0.0, 0.0)); }
};

// 6x6 real matrix, column by column, counted from 0.
struct RealMatrix6 {
  std::array<double, 36> data{};
  double& operator()(int i, int j) { return data[static_cast<std::size_t>(6 * j + i)]; }
  const double& operator()(int i, int j) const { return data[static_cast<std::size_t>(6 * j + i)]; }
  void Clear() { data.fill(0.0); }
  static RealMatrix6 Identity() {
    RealMatrix6 t;
    for (int i = 0; i < 6; ++i) t(i, i) = 1.0;
    return t;
  }
};

template <typename T>
using LayerArray = std::array<T, kMaxLayers>;
template <typename T>
using SideLayerArray = std::array<T, kMaxSideLayers>;
template <typename T>
using PileArray = std::array<T, kMaxPiles>;

// Optional key=value records after the 14 records of names.dat. A host that
// writes 14 records leaves every field at its default and gets exactly the
// run it always got; a key the engine does not know is ignored.
struct RunExtensions {
  // diagnostics=FILE: machine-readable input diagnostics.
  std::string diagnosticsFileName;
  // check=1: stop after the input is read and checked (no analysis).
  bool checkOnly = false;
  // results=FILE: structured raw results of the analysis.
  std::string resultsFileName;
  // pileForces=FILE: head forces of every pile of a group per unit cap
  // motion at every analysed frequency.
  std::string pileForcesFileName;
  // soilModulusFactor=F, soilDampingFactor=F: factors on every soil shear
  // modulus and every soil damping ratio.
  double soilModulusFactor = 1.0;
  double soilDampingFactor = 1.0;
  // progress=buffered: no host watches the progress file while the run goes
  // on, so it is buffered like the other files (progress=live: each progress
  // record reaches the disk as it is written, the default).
  bool progressBuffered = false;
  // frequencies=W1,W2,... and frequenciesFile=FILE: circular frequencies
  // (rad/s, positive) analysed besides the deck's sweep, for a host that needs
  // the response at a running speed or close to a resonance. They appear only
  // in the results file's refinement block: the report, the plot data and the
  // sweep are those of the deck, and they do not count toward its limit on
  // frequencies. Each may carry a label from the file (why it was asked).
  std::vector<double> extraOmegas;
  std::vector<std::string> extraLabels;
  // model=FILE: the engineering echo of the model read (JSON), written once
  // the input is accepted.
  std::string modelFileName;
  // Records whose key is known but whose value is not usable, as read
  // ("soilModulusFactor=abc"); the run is refused when any is listed.
  std::vector<std::string> invalidRecords;
};

struct RunOptions {
  int reportChannel = kReportChannel;
  int inputChannel = kInputDeckChannel;
  int workChannel = kWorkChannel;
  int scratchChannel = kScratchChannel;
  int echoInput = 1;
  int printMatrices = 0;
  int fatalInputError = 0;
  int stopRequested = 0;
  std::array<Cell, kTitleLength> title{};
  // How many keyword-table entries READIT's keyword lookup searches.
  int keywordCount = kKeywordCount;
  // Names from names.dat (blank-padded to their record width).
  std::string programVersion = std::string(12, ' ');
  std::string preparedBy = std::string(256, ' ');
  std::string inputPathForDisplay = std::string(256, ' ');
  std::string inputFileName = std::string(256, ' ');
  std::string reportFileName = std::string(256, ' ');
  std::string plotFileName = std::string(256, ' ');
  std::string progressFileName = std::string(256, ' ');
  std::string massFileName = std::string(256, ' ');
  std::string workFileName = std::string(256, ' ');
  std::string scratchFileName = std::string(256, ' ');
  RunExtensions extensions;
};

struct FoundationModel {
  int foundationType = 0;  // 1 PILE, 2 HALF, 3 STRA, 4 MULT; 0 until set
  int geometryType = 0;    // 1 CIRC, 2 RECT
  double headFixed = 1.0;  // 1.0 fixed heads, 0.0 pinned
  double pileCount = 0.0;  // as read
  PileArray<double> pileX{};
  PileArray<double> pileY{};
  int interactionOn = 0;
  int interactionCount = 0;
  int batteredOn = 0;
  int endBearing = 0;

  // Footing geometry.
  double sideA = 0.0;  // RECT side along x, as read
  double sideB = 0.0;  // RECT side along y, as read
  double equivalentRadius = 0.0;  // R0
  double rockingRadiusX = 0.0;    // R1
  double rockingRadiusY = 0.0;    // R2
  double torsionRadius = 0.0;     // R3
  // Stratum radii: horizontal R0, vertical Rv, rocking x, rocking y, torsion.
  std::array<double, 5> stratumRadii{};
  double footingRadius = 0.0;

  // Pile segments, one per layer.
  LayerArray<double> pileRadiusX{};
  LayerArray<double> pileRadiusY{};
  LayerArray<double> pileArea{};
  LayerArray<double> pileInertiaX{};
  LayerArray<double> pileInertiaY{};
  LayerArray<double> pileTorsionConst{};
  // Direction angles of battered piles, degrees: pileDirectionAngles[j][k] is
  // angle j+1 (1..9) of pile k+1. A table of its own, so that a run without
  // battered piles touches none of its memory.
  ZeroedTable<PileArray<double>> pileDirectionAngles = ZeroedTable<PileArray<double>>(9);

  // Constants and centre of gravity.
  double cgX = 0.0;
  double cgY = 0.0;
  double cgHeight = 0.0;
  double stratumEmbedment = 0.0;
  double stratumDepth = 0.0;
  double pileLength = 0.0;
  double unitWeight = 0.0;
  double staticLoad = 0.0;
  double poissonRatio = 0.0;
  double materialDamping = 0.0;
  double rigidityCoefficient = 0.0;
  double youngsModulus = 0.0;
};

// The nine direction angles (degrees) of a pile inclined by `angle` degrees
// from the vertical in the x-z plane (`inXz`) or in the y-z plane, as the
// deck's battered-pile section stores them.
inline std::array<double, 9> BatteredPileAngles(bool inXz, double angle) {
  const double e = angle;
  if (inXz) return {e, 90.0, e + 90.0, 90.0, 0.0, 90.0, 90.0 - e, 90.0, e};
  return {0.0, 90.0, 90.0, 90.0, e, e + 90.0, 90.0, 90.0 - e, e};
}

struct SoilProfile {
  int soilMediaKind = 1;  // 1 layered, 2 parabolic
  int weakZoneOn = 0;
  int embedded = 0;
  int sideCapOn = 0;
  double layerCount = 0.0;
  double adjacentLayerCount = 0.0;
  LayerArray<double> layerThickness{};
  LayerArray<double> layerVs{};
  LayerArray<double> layerUnitWeight{};
  LayerArray<double> layerPoisson{};
  LayerArray<double> layerDamping{};
  LayerArray<double> columnModulusFactor{};
  LayerArray<double> columnDampingFactor{};
  LayerArray<double> weakModulusRatio{};
  LayerArray<double> weakPoisson{};
  LayerArray<double> weakDamping{};
  LayerArray<double> weakThickness{};
  double tipVs = 0.0;

  double sideLayerCount = 0.0;
  SideLayerArray<double> sideThickness{};
  SideLayerArray<double> sideVs{};
  SideLayerArray<double> sideUnitWeight{};
  SideLayerArray<double> sidePoisson{};
  SideLayerArray<double> sideDamping{};
  SideLayerArray<double> sideWeakModulusRatio{};
  SideLayerArray<double> sideWeakPoisson{};
  SideLayerArray<double> sideWeakDamping{};
  SideLayerArray<double> sideWeakThickness{};

  double stratumVs = 0.0;
  double stratumUnitWeight = 0.0;
  double stratumPoisson = 0.0;
  double stratumDamping = 0.0;

  double belowVs = 0.0;
  double belowUnitWeight = 0.0;
  double belowPoisson = 0.0;
  double belowDamping = 0.0;

  // Cut-off circular frequencies of an end-bearing pile (rad/s), set once
  // per analysis; 0 when not applicable.
  double cutoffHorizontal = 0.0;
  double cutoffVertical = 0.0;
};

using SpectralMatrix = std::array<Complex, 36>;  // 6x6, column by column

struct LoadCase {
  int loadType = 0;          // 1 transient, 2 random, 3 harmonic
  int harmonicLoadKind = 1;  // 1 non-quadratic, 2 quadratic
  int harmonicKindGiven = 0; // 1 once NONQ or QUAD was read in this run
  double maxFrequency = 0.0;
  double minFrequency = 0.0;
  double frequencyStep = 0.0;
  std::array<double, 6> harmonicAmplitude{};
  // Lever arms of the harmonic load as the amplitudes use them: the centre
  // of gravity minus the load point (x, y) and the height of the centre of
  // gravity above the load point (z); kept for the model's echo.
  std::array<double, 3> harmonicLeverArm{};
  // The forces and moments as the deck gives them, before the lever arms.
  std::array<double, 6> harmonicLoadAsRead{};

  double transientPointCount = 0.0;
  double transientTimeStep = 0.0;
  double transientLoadCount = 0.0;
  double transientRecordLength = 0.0;
  double transientOutputCount = 0.0;
  // transientSpectrum[k][d]: frequency point k+1, degree of freedom d+1.
  ZeroedTable<std::array<Complex, 6>> transientSpectrum = ZeroedTable<std::array<Complex, 6>>(kMaxTransientPoints);

  double randomPointCount = 0.0;
  double randomDuration = 0.0;
  double spectrumCount = 0.0;
  // Raw spectra as read: randomRaw[k][6*j + i] is location (i+1, j+1) at point k+1.
  ZeroedTable<std::array<double, 36>> randomRaw = ZeroedTable<std::array<double, 36>>(kMaxRandomPoints);
  ZeroedTable<SpectralMatrix> randomSpectrum = ZeroedTable<SpectralMatrix>(kMaxRandomPoints);
};

struct MassModel {
  double massTotal = 0.0;
  double massIxx = 0.0;
  double massIyy = 0.0;
  double massIzz = 0.0;
  double massIxy = 0.0;
  double massIxz = 0.0;
  double massIyz = 0.0;
};

struct UnitSystem {
  double gravity = 0.0;
  int gravitySet = 0;
  int unitSystem = kNotSet;  // kEnglishUnits or kSiUnits once chosen
  std::string lengthLabel = std::string(2, ' ');
  std::string momentLabel = std::string(5, ' ');
  std::string forceLabel = std::string(3, ' ');
  std::string pressureLabel = std::string(3, ' ');
  std::string unitWeightLabel = std::string(8, ' ');
  std::string accelerationLabel = std::string(7, ' ');
  std::string areaLabel = std::string(5, ' ');
  std::string velocityLabel = std::string(4, ' ');
  std::string sectionInertiaLabel = std::string(5, ' ');
  std::string massLabel = std::string(4, ' ');
  std::string massInertiaLabel = std::string(10, ' ');
  std::string translationStiffnessLabel = std::string(5, ' ');
  std::string rotationStiffnessLabel = std::string(9, ' ');
  std::string crossStiffnessLabel = std::string(6, ' ');
  std::string massEccentricityLabel = std::string(7, ' ');
  std::string translationDampingLabel = std::string(13, ' ');
  std::string crossDampingLabel = std::string(13, ' ');
  std::string rotationDampingLabel = std::string(16, ' ');
};

// Static interaction factors of one unordered pair of piles (i < j).
struct PairFactors {
  double spacing = 0.0;  // centre distance / pile diameter
  double angleX = 0.0;   // radians, joining line to the x axis
  double angleY = 0.0;   // radians, joining line to the y axis
  double vertical = 0.0;
  std::array<double, 3> lateral0{};   // factors 1..3 for loading along the joining line
  std::array<double, 3> lateral90{};  // factors 1..3 for loading across it
};

// Working tables of the analysis, alive for the run.
struct AnalysisTables {
  int frequencyCount = 0;
  std::array<double, kMaxFrequencies> frequencyTable{};
  // responseAmplitude[n][d]: frequency step n+1, degree of freedom d+1.
  ZeroedTable<std::array<double, 6>> responseAmplitude = ZeroedTable<std::array<double, 6>>(kMaxTransientPoints);
  // responseSpectrum[n][d]: frequency step n+1, degree of freedom d+1.
  ZeroedTable<std::array<double, 6>> responseSpectrum = ZeroedTable<std::array<double, 6>>(kMaxRandomPoints);
  // Pile step.
  LayerArray<double> pileRadiusMean{};
  int pileCountInt = 0;
  int headFixedInt = 0;
  // Pair (i, j), i < j (0-based), at index PairIndex(i, j, n).
  std::vector<PairFactors> pairFactors;
  // Side layers taken into account by the analysis.
  int sideLayersUsed = 0;
};

// Index of the unordered pair (i, j), 0 <= i < j < n, in AnalysisTables::pairFactors.
inline std::size_t PairIndex(int i, int j, int n) {
  const auto ii = static_cast<std::size_t>(i);
  const auto jj = static_cast<std::size_t>(j);
  const auto nn = static_cast<std::size_t>(n);
  return ii * nn - ii * (ii + 1) / 2 + (jj - ii - 1);
}

// How the threads over the frequencies of a pass are sized: every constant of
// that choice, with the reason for its value. None changes a result (each
// frequency is computed alone and consumed in order); they only decide when
// helper threads pay for their start.
struct FrequencyPoolOptions {
  // Seconds of work each thread must have: helpers beyond the calling thread
  // are started only once the frequencies computed show that those left give
  // each that much. A thread takes 0.2 - 0.8 ms to start and fault in its own
  // memory, so a pass of a few milliseconds (the footing examples, a small
  // pile group) stays on the calling thread. 0 starts every thread at once.
  double threadWorkSeconds = 0.001;
  // What the first frequency of a run may take beyond its own work (code and
  // data brought in, working tables formed: often several times a later
  // frequency); it counts for the estimate only beyond this.
  double firstFrequencyOnceSeconds = 0.002;
  // A rate no core reaches in the factorisations of a group with interaction
  // (flop/s; one core peaks near 5.4e10 on the machines we measure): their
  // flops at this rate are a time every frequency surely takes, so a group
  // known to be long takes every thread at once instead of measuring first.
  double flopRateBound = 6.0e10;
  // Working storage all threads of a pile group with interaction may hold
  // together (bytes). Each thread keeps its own flexibility matrix, pair
  // factors and packing panels; beyond this the memory bandwidth is
  // saturated, and large groups on many cores would claim gigabytes for
  // storage that buys no speed (the 500-pile group stays near 200 MB).
  double groupMemoryBudgetBytes = 200.0 * 1024.0 * 1024.0;
  // Most threads a pass uses, whatever the machine offers.
  int maxThreads = 64;
};

// How the analysis is executed. Never read from the deck: every choice gives
// the same report and plot data file.
struct ExecutionOptions {
  // The literal method: explicit inverses of the group flexibility matrices,
  // the second pass recomputed, one thread. Kept as the reference that tests
  // and benchmarks compare the production path with.
  bool referencePath = false;
  // Most threads over frequencies; 0 follows the machine (or TREMA_THREADS).
  int threads = 0;
  FrequencyPoolOptions pool;
};

struct AnalysisModel {
  ExecutionOptions execution;
  RunOptions run;
  FoundationModel foundation;
  SoilProfile soil;
  LoadCase load;
  MassModel mass;
  UnitSystem units;
  AnalysisTables tables;
};

}  // namespace trema

#endif  // TREMA_MODEL_ANALYSIS_MODEL_H_
