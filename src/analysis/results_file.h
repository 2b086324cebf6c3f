// The raw results file named by the names-file record results=FILE: the mass
// matrix, the complex dynamic stiffness of every analysed frequency and the
// complex response of the load type, as JSON text with numbers that read back
// to the very doubles the analysis used (docs/results-schema.md).
//
// The analysis hands its values to the Record operations while it runs; they
// do nothing unless a results file is named. The file is written once, at
// the end of the run, as a new file that replaces FILE.
#ifndef TREMA_ANALYSIS_RESULTS_FILE_H_
#define TREMA_ANALYSIS_RESULTS_FILE_H_

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "report/run_context.h"
#include "model/analysis_model.h"

namespace trema {

// Clears the record of a previous run and arms it when the run names a
// results file. Called once the run files are open.
void StartResultsRecord(RunContext& context, const AnalysisModel& model);

// Room for `count` frequency steps of the load type, so that the record is
// not regrown (copied into fresh memory) step by step.
void ReserveResultsRecord(RunContext& context, int loadType, int count);

// The dynamic stiffness of frequency step `step` (1-based) at omega (rad/s),
// before the mass term is subtracted.
void RecordStiffness(RunContext& context, int step, double omega, const ImpedanceMatrix& k);

// Harmonic load: the load vector of step `step` and the complex amplitudes
// solved from it.
void RecordHarmonicResponse(RunContext& context, int step, const std::array<Complex, 6>& load,
                            const std::array<Complex, 6>& response);

// Transient load: the load spectrum of step `step` and the response spectrum
// solved from it.
void RecordTransientSpectra(RunContext& context, int step, const std::array<Complex, 6>& load,
                            const std::array<Complex, 6>& response);

// Transient load, after the response spectrum has been transformed back: the
// time rows, the load histories (the recorded load spectra completed and
// transformed exactly as the response) and the response histories (real
// parts of model.load.transientSpectrum[0..n-1]). Marks the record complete.
void RecordTransientHistories(RunContext& context, const AnalysisModel& model, int n);

// Random load: the response spectral matrix H S H^H of step `step` (H = K^-1
// column by column, S the load spectral matrix). Its diagonal is formed in
// the order the statistics use, so that it equals their auto spectra exactly.
void RecordRandomResponse(RunContext& context, int step, const std::array<Complex, 36>& h,
                          const SpectralMatrix& load);

// Random load: the statistics of motion `dof` (1..6) as the table prints them.
void RecordRandomStatistics(RunContext& context, int dof, double apparentHz, double peakFactor, double deviation,
                            double peak);

// The response output of the load type ran to its end.
void MarkResultsComplete(RunContext& context);

// Room for any finite double written by SeventeenDigits.
inline constexpr std::size_t kSeventeenDigitsSize = 32;

// Writes finite v into buffer exactly as printf's "%.17g" does (17 significant
// digits, trailing zeros dropped, exponent form below 1e-4 and from 1e17 on),
// which reads back to the same double; returns the number of characters.
std::size_t SeventeenDigits(char* buffer, double v);

// The JSON text of the record.
std::string ResultsText(const RunContext& context, const AnalysisModel& model);

// Writes the results file when one is named: a new file in FILE's folder,
// then renamed over FILE (a link named FILE is replaced, never followed). A
// file that cannot be written is reported on the console and in the report.
void WriteResultsFile(RunContext& context, const AnalysisModel& model);

// Clears the pile forces record of a previous run and arms it when the run
// names a pile forces file (pileForces=FILE).
void StartPileForcesRecord(RunContext& context, const AnalysisModel& model);

// The pile forces file's entry of one frequency: omega (rad/s) and one 6x6
// matrix per pile, force r at the head for unit cap motion j. Made on any
// thread (the frequency's own), so that a long sweep is not formatted
// frequency after frequency at its end.
std::string PileForcesEntry(double omega, const std::vector<ImpedanceMatrix>& forces);

// The entry of frequency step `step` (1-based) at omega, made by
// PileForcesEntry.
void RecordPileForces(RunContext& context, int step, double omega, std::string entry);

// The JSON text of the pile forces record (docs/results-schema.md).
std::string PileForcesText(const RunContext& context, const AnalysisModel& model);

// Writes the pile forces file when one is named, as WriteResultsFile writes
// the results file. A run without a pile group writes a file without piles.
void WritePileForcesFile(RunContext& context, const AnalysisModel& model);

}  // namespace trema

#endif  // TREMA_ANALYSIS_RESULTS_FILE_H_
