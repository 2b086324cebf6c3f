// The state of one run that is not deck data: the run files and the layouts
// read so far (the ReportWriter), where the frequency loop stands and the
// conventions in force for what it prints, the raw results kept for the
// results file and the deck positions and messages of the input. The deck's
// records live in AnalysisModel; a RunContext lives for one run of the engine
// (one call of the entry point, see engine/entry.cc) and is passed explicitly
// to the operations that write, record or advance the step.
#ifndef TREMA_REPORT_RUN_CONTEXT_H_
#define TREMA_REPORT_RUN_CONTEXT_H_

#include <array>
#include <string>
#include <vector>

#include "format/report_writer.h"
#include "model/analysis_model.h"
#include "model/input_diagnostics.h"
#include "model/numbers.h"

namespace trema {

// One frequency asked besides the deck's sweep (frequencies=), computed as a
// sweep frequency is but kept out of the report and the plot data.
struct RefinementPoint {
  enum class Status {
    kOk,
    kStiffnessFailed,      // the foundation's stiffness could not be formed
    kStiffnessNotFinite,   // formed, but not finite numbers
    kSingular,             // K - omega^2 M could not be solved
    kResponseNotFinite,    // solved, but not finite numbers
  };
  double omega = 0.0;  // rad/s, as asked
  Status status = Status::kOk;
  ImpedanceMatrix stiffness;               // before the mass term is subtracted
  bool harmonic = false;                   // load and response below are set
  std::array<Complex, 6> load{};           // harmonic load vector at omega
  std::array<Complex, 6> response{};       // complex amplitudes
};

// The raw results kept for the results file (results=FILE): the dynamic
// stiffness of every analysed frequency and the response of the load type, in
// full precision. Filled only when a results file is named; 1-based steps are
// stored at index step - 1.
struct ResultsRecord {
  bool active = false;    // a results file is named
  bool complete = false;  // the response output of the load type ran
  std::vector<double> omega;                    // rad/s, as the stiffness was computed
  std::vector<ImpedanceMatrix> stiffness;       // before the mass term is subtracted
  std::vector<std::array<Complex, 6>> load;     // harmonic: load vector; transient: load spectrum
  std::vector<std::array<Complex, 6>> response; // harmonic: amplitudes; transient: response spectrum
  std::vector<SpectralMatrix> randomLoad;       // random: load spectral matrix
  std::vector<SpectralMatrix> randomResponse;   // random: response spectral matrix
  // Transient: the time of every row and the six load and response histories.
  std::vector<double> time;
  std::vector<std::array<double, 6>> loadHistory;
  std::vector<std::array<double, 6>> responseHistory;
  // Random: apparent frequency (Hz), peak factor, standard deviation and peak
  // of each motion, as the statistics table gives them.
  std::array<std::array<double, 4>, 6> statistics{};
  // The frequencies asked besides the sweep, in the order asked; computed
  // once the sweep's first pass has run to its end (refinementDone).
  bool refinementDone = false;
  std::vector<RefinementPoint> refinement;
};

// The head forces of every pile of a group per unit cap motion, kept for the
// pile forces file (pileForces=FILE): per analysed frequency the file's
// entry of that frequency, as JSON text (one 6x6 matrix per pile, force r at
// the head for unit cap motion j, global axes), formed on the thread that
// computed the frequency. Filled only when that file is named; 1-based steps
// at index step - 1.
struct PileForcesRecord {
  bool active = false;    // a pile forces file is named
  bool complete = false;  // the analysis ran to its end
  std::vector<double> omega;
  std::vector<std::string> text;
};

// The step of the frequency loop being computed.
struct StepState {
  int pass = 0;              // 1 the analysis, 2 the special output
  int step = 0;              // frequency step, counted from 1
  double omega = 0.0;        // circular frequency of the step, rad/s
  double frequencyHz = 0.0;  // the same in Hz, as printed
  // The pi of the frequency grid: the float pi until the stiffness matrices
  // are printed (MATR), then the two-digit pi of the printed Hz values, which
  // the random response also uses for its Hz values.
  double piGrid = 0.0;
  // Damping constants CXX, CYY, CWW, CPPX, CPPY, CZT, CXP, CYP of the step.
  std::array<double, 8> dampingConstants{};
};

// The state of one run apart from the deck's records.
struct RunContext {
  // The run files, on their fixed channels.
  ReportWriter io;
  StepState step;
  ResultsRecord results;
  PileForcesRecord pileForces;
  // Deck positions of the work file's items and the input messages.
  InputDiagnostics diagnostics;
};

}  // namespace trema

#endif  // TREMA_REPORT_RUN_CONTEXT_H_
