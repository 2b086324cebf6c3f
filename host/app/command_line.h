// The command line of trema: every option with its value, parsed in one
// place (command_line.cc) so that an option is defined, documented in the
// help and checked together.
#ifndef TREMA_HOST_COMMAND_LINE_H_
#define TREMA_HOST_COMMAND_LINE_H_

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "design/design_results.h"
#include "design/run_summary.h"
#include "trema/version.h"

namespace trema::host {

inline constexpr const char* kHostVersion = TREMA_VERSION;

// What a command line asks for: a run of a deck (the default) or a check of
// a deck without analysing it (`trema check DECK`),
// or the mass and inertia of a block from its parts (`trema mass PARTS`).
enum class Command { kRun, kCheck, kMass };

struct Options {
  Command command = Command::kRun;
  std::filesystem::path deck;
  std::filesystem::path parts;  // trema mass PARTS
  std::filesystem::path out;    // empty: the default run folder (a private one, removed, for a check)
  std::filesystem::path mass;
  std::filesystem::path lib;
  std::filesystem::path csv;
  std::filesystem::path loads;  // --loads FILE: the machines' load cases (TOML)
  std::string preparedBy;
  bool quiet = false;
  bool json = false;
  bool overwrite = false;
  bool noWait = false;
  std::optional<double> operatingHz;
  // The separation |f_n - f_op| / f_op below which a mode is a resonance risk.
  double separationBand = 0.2;
  Limits limits;
  // Factors on every soil shear modulus and soil damping ratio of one run.
  double soilModulusFactor = 1.0;
  double soilDampingFactor = 1.0;
  // A soil study: the variants' modulus factors (--soil-bounds or
  // --soil-factors) and damping factors (--damping-factors); empty: none.
  std::vector<double> studyModulusFactors;
  std::vector<double> studyDampingFactors;
  bool IsStudy() const { return !studyModulusFactors.empty() || !studyDampingFactors.empty(); }
  std::vector<NamedPoint> points;  // --point NAME=X,Y,Z, in the order given
  std::vector<std::string> given;  // the command line after the program name
};

// A separation band as a fraction ("0.15") or a percentage ("15%"): above
// 0 and at most 1 (100 %); nothing otherwise.
std::optional<double> ParseSeparationBand(const std::string& text);

// The outcome of parsing: go on with the options, or end the process with
// `exitStatus` (help and version print and give 0; a parse error prints one
// line on standard error and gives kExitHostFailure).
struct ParsedCommandLine {
  bool proceed = false;
  int exitStatus = 0;
  Options options;
};

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv);

}  // namespace trema::host

#endif  // TREMA_HOST_COMMAND_LINE_H_
