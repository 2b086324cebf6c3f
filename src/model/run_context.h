// The state of one run that is not deck data: where the frequency loop
// stands and the conventions in force for what it prints. The records of the
// deck live in AnalysisModel; a RunContext lives for one run of the engine
// (one call of the entry point) and is passed explicitly to the operations
// that advance or read the step.
#ifndef TREMA_MODEL_RUN_CONTEXT_H_
#define TREMA_MODEL_RUN_CONTEXT_H_

#include <array>

namespace trema {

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
  StepState step;
};

}  // namespace trema

#endif  // TREMA_MODEL_RUN_CONTEXT_H_
