/*
 * Turns trema's arguments into Options for three commands: a run (trema DECK), the check
 * subcommand and the mass subcommand, all parsed by CLI11. DefineOptions registers every option,
 * and values that need checking are stored as typed text in RawValues. Each such value has a
 * validator that rejects bad text during parsing. ParseCommandLine then applies the rules that
 * span several options and converts the accepted text into typed fields. Callers act only when
 * proceed is set: help and version return without it, and every refusal goes through ParseError,
 * which prints and sets the host-failure status.
 */
#include "app/command_line.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <CLI/CLI.hpp>

#include "app/host_app.h"
#include "study/study.h"

namespace trema::host {

namespace {

// make_description returns nothing, so this text reaches the help only through make_usage, placed
// once below the hand-written usage lines.
constexpr const char* kDescription =
    "Runs the Trema engine on the input deck DECK: the impedance (stiffness and\n"
    "damping) of a footing or pile group and its response to harmonic, transient\n"
    "or random loads.\n"
    "\n"
    "The run happens in a run folder (created or reused): the host writes the\n"
    "names file and a copy of the deck there, loads the engine library, calls it,\n"
    "and tells you where the report, the plot data and the progress file are. It\n"
    "also writes report.html there (summary, curves, full report) and prints a\n"
    "results summary. The files appear when the run has ended, all together; a\n"
    "run replaces only the files an earlier trema run wrote, and one run at a\n"
    "time uses a folder.\n"
    "\n"
    "Each option takes its value as the next word or after '=' (--out=DIR); '--'\n"
    "ends the options (a deck whose name starts with '-', or one named check).\n"
    "\n"
    "trema check DECK reads and checks the deck without analysing it: it prints\n"
    "the input diagnostics and a short summary of the model, and writes nothing\n"
    "beside the deck unless --out is given.\n"
    "\n"
    "trema mass PARTS sums the parts of a foundation block and its machines (a\n"
    "TOML file of blocks, cylinders and masses, openings subtracted) and prints\n"
    "the deck's MASS record and the centre of gravity for CONS.";

// Shown by CLI11 after the option list.
constexpr const char* kFooter =
    "Exit status (the first that applies): 130/143 interrupted by SIGINT/SIGTERM;\n"
    "2 host-side failure (deck missing or above 16 MB, library, files, folder,\n"
    "options); 1 fatal input error, data the analysis refused, or nothing analysed;\n"
    "3 a --limit-amplitude or --limit-velocity check failed (centre of gravity or a\n"
    "point), or a --loads case failed (zone C or D, a limit, a resonance risk, or\n"
    "a component not evaluated); 4 completed (or checked, or stopped) but input was ignored or misread;\n"
    "0 completed, checked or stopped by STOP with a deck read without a warning.\n";

// The help layout: the usage line as a person writes it, then what the
// command does, the options in one column and the exit statuses.
class HelpFormatter : public CLI::Formatter {
 public:
  // Sets the width of the option column, so option names and their value types line up in the
  // help.
  HelpFormatter() { column_width(24); }
  // Emptied so the description is not printed a second time.
  std::string make_description(const CLI::App* /*app*/) const override { return {}; }
  // The usage is written out in full, so the generated name is ignored. It lists all three forms
  // because CLI11 would otherwise show only the top-level one.
  std::string make_usage(const CLI::App* app, std::string /*name*/) const override {
    return "Usage: trema [OPTIONS] DECK\n       trema check [OPTIONS] DECK\n       trema mass [--json] PARTS\n\n" + app->get_description() + "\n";
  }
  // No positional list: DECK and PARTS already appear in the usage lines.
  std::string make_positionals(const CLI::App* /*app*/) const override { return {}; }
};

// A positive finite number, or nothing.
std::optional<double> PositiveNumber(const std::string& text) {
  // The whole text must be a number: "12abc" stops strtod at 'a', so *end is not '\0' and the text
  // is refused. !(v > 0.0) refuses zero, negatives and NaN. The 1e300 cap refuses "inf" and
  // overflowing text such as "1e400", which strtod turns into HUGE_VAL.
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || end == text.c_str() || *end != '\0' || !(v > 0.0) || v > 1e300) return std::nullopt;
  return v;
}

}  // namespace

// A trailing '%' divides by 100, so "15%" and "0.15" both give 0.15. The result must lie in (0,
// 1]: "1" gives 1.0 and is kept, "150%" gives 1.5 and is refused. A lone "%" leaves an empty
// number and is refused, and "nan" or "inf" fail the isfinite test.
std::optional<double> ParseSeparationBand(const std::string& text) {
  std::string number = text;
  double scale = 1.0;
  if (!number.empty() && number.back() == '%') {
    number.pop_back();
    scale = 0.01;
  }
  char* end = nullptr;
  const double v = std::strtod(number.c_str(), &end);
  if (number.empty() || end == number.c_str() || *end != '\0' || !std::isfinite(v)) return std::nullopt;
  const double band = v * scale;
  if (!(band > 0.0) || band > 1.0) return std::nullopt;
  return band;
}

namespace {

// The option values as typed, before their checks.
struct RawValues {
  // Empty text means the option was not given. ParseCommandLine converts only the fields that are
  // non-empty.
  std::string operatingSpeed;
  std::string separationBand;
  std::string limitAmplitude;
  std::string limitVelocity;
  std::string soilModulusFactor;
  std::string soilDampingFactor;
  bool soilBounds = false;
  std::string soilFactors;
  std::string dampingFactors;
  std::vector<std::string> points;
  // Each positional goes into a vector rather than a single string, so a second deck is caught
  // later with a message that names both decks.
  std::vector<std::string> decks;       // trema [OPTIONS] DECK
  std::vector<std::string> checkDecks;  // trema check [OPTIONS] DECK
  std::vector<std::string> partsFiles;  // trema mass PARTS
};

// Every option of trema, in the order of the help text. An option added
// here is parsed, shown by --help and, when it takes a value, checked by its
// validator.
void DefineOptions(CLI::App& app, Options& o, RawValues& raw) {
  // Where the run happens and what it reads.
  app.add_option("--out", o.out, "run folder (default: <deck name>_run beside the deck)")->type_name("DIR");
  app.add_option("--prepared-by", o.preparedBy, "name printed on the title page (default: $USER)")
      ->type_name("NAME");
  app.add_option("--mass", o.mass, "mass component file listed in the report")->type_name("FILE");
  app.add_option("--lib", o.lib, "engine library (default: libTREMA2026-COMP.so beside trema,\nor in ../lib*/ for an installed trema)")
      ->type_name("PATH");
  // What the terminal shows.
  app.add_flag("--quiet", o.quiet, "print only errors (no summary)");
  app.add_flag("--json", o.json, "print the results summary as JSON");
  // Design checks of the results.
  app.add_option("--operating-speed", raw.operatingSpeed,
                 "operating speed with its unit, e.g. 1500rpm, 25hz or 157rad/s:\n"
                 "response and velocity there, natural frequencies\n"
                 "within the separation band of it (resonance risks); placed in\n"
                 "the sweep (and warned when the sweep misses it), also by check")
      ->type_name("S")
      ->check(CLI::Validator(
          [](std::string& v) {
            // CLI11 treats an empty string from a validator as acceptance and any other string as
            // the error message. The description is left empty so the help text shows only the
            // option's own text.
            return ParseOperatingSpeed(v) ? std::string()
                                          : "needs a positive value with its unit, e.g. 1500rpm or 25hz (got '" +
                                                v + "')";
          },
          "", "speed"));
  app.add_option("--separation-band", raw.separationBand,
                 "a natural frequency whose separation |f_n - f_op| / f_op from the\n"
                 "operating speed is at most this is a resonance risk: 15% or 0.15\n"
                 "(default 20%)")
      ->type_name("B")
      ->check(CLI::Validator(
          [](std::string& v) {
            return ParseSeparationBand(v) ? std::string()
                                          : "needs a fraction above 0 and at most 1, or a percentage, e.g. 0.15 "
                                            "or 15% (got '" + v + "')";
          },
          "", "band"));
  // One validator is shared by both limits. ParseCommandLine later runs PositiveNumber again on
  // the same text to get the value.
  const CLI::Validator positive(
      [](std::string& v) { return PositiveNumber(v) ? std::string() : "needs a positive number (got '" + v + "')"; },
      "", "positive");
  app.add_option("--limit-amplitude", raw.limitAmplitude, "amplitude limit of the translations (deck length unit)")
      ->type_name("A")
      ->check(positive);
  app.add_option("--limit-velocity", raw.limitVelocity, "velocity limit of the translations (length unit per s)")
      ->type_name("V")
      ->check(positive);
  // TakeAll replaces the TakeLast default, so every --point is kept, not only the last.
  // allow_extra_args(false) makes each --point take a single word, so a word after it goes to
  // DECK.
  app.add_option("--point", raw.points,
                 "a point of the block (deck frame: x, y as the centre of\n"
                 "gravity under CONS, z height above the base); its\n"
                 "motion, velocity, phase and limit checks (repeatable)")
      ->type_name("NAME=X,Y,Z")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->allow_extra_args(false);
  app.add_option("--loads", o.loads,
                 "machines on the foundation (a TOML file, see docs/loads.md):\n"
                 "each machine's harmonics and unbalances solved at their own\n"
                 "frequencies, combined, with the severity zones and checks")
      ->type_name("FILE");
  // Extra outputs.
  app.add_option("--csv", o.csv,
                 "write impedance.csv, response.csv, transmitted_force.csv,\n"
                 "points.csv (with --point), pile_forces.csv (pile groups) and\n"
                 "load_cases.csv (with --loads) into DIR")
      ->type_name("DIR");
  // The run folder and other runs.
  app.add_flag("--overwrite", o.overwrite,
               "replace files in the run folder that carry an output's\nname although trema did not write them");
  app.add_flag("--no-wait", o.noWait, "give up (status 2) when another run uses the folder");
  // Soil uncertainty: one run with factors, or a study of variants.
  auto factors = [](bool zeroAllowed) {
    // zeroAllowed is passed to ParseFactorList. It is false for modulus factors and true for
    // damping factors, matching "F > 0" and "F >= 0" in the help texts.
    return CLI::Validator(
        [zeroAllowed](std::string& v) {
          std::string error;
          return ParseFactorList(v, zeroAllowed, error) ? std::string() : error;
        },
        "", "factors");
  };
  // Uses the same list parser but demands exactly one entry: "1,2" parses as a list of two and is
  // refused with "give one factor".
  auto factor = [](bool zeroAllowed) {
    return CLI::Validator(
        [zeroAllowed](std::string& v) {
          std::string error;
          const auto list = ParseFactorList(v, zeroAllowed, error);
          return !list ? error : list->size() != 1 ? std::string("give one factor (got '" + v + "')") : std::string();
        },
        "", "factor");
  };
  app.add_option("--soil-modulus-factor", raw.soilModulusFactor, "every soil shear modulus times F (F > 0)")
      ->type_name("F")
      ->check(factor(false));
  app.add_option("--soil-damping-factor", raw.soilDampingFactor, "every soil material damping ratio times F (F >= 0)")
      ->type_name("F")
      ->check(factor(true));
  app.add_flag("--soil-bounds", raw.soilBounds,
               "soil study of modulus factors 1/1.5, 1, 1.5 (G/1.5, G, 1.5 G):\n"
               "each variant a run in parallel, in a folder\n"
               "variant-G<factor>-D<factor> under the run folder, with\n"
               "study.json and report.html (the envelope) in the run folder");
  app.add_option("--soil-factors", raw.soilFactors, "soil study of these modulus factors, e.g. 0.5,1,2")
      ->type_name("LIST")
      ->check(factors(false));
  app.add_option("--damping-factors", raw.dampingFactors,
                 "soil study of these damping factors, e.g. 0.5,1; with\n"
                 "modulus factors every one runs with every damping factor")
      ->type_name("LIST")
      ->check(factors(true));
}

// Options that mean something for an analysis only: `trema check` refuses them.
constexpr const char* kRunOnlyOptions[] = {"--separation-band", "--limit-amplitude", "--limit-velocity", "--point",
                                           "--csv", "--loads", "--soil-bounds", "--soil-factors", "--damping-factors"};

// The help hint follows every message. The returned value has proceed left unset, so the caller
// only exits with the host-failure status.
ParsedCommandLine ParseError(const std::string& message) {
  std::fprintf(stderr, "trema: %s (see trema --help)\n", message.c_str());
  ParsedCommandLine parsed;
  parsed.exitStatus = kExitHostFailure;
  return parsed;
}

}  // namespace

// Options are attached to the top-level app. fallthrough lets check and mass accept them too, so
// the rules below refuse the options a command does not use.
ParsedCommandLine ParseCommandLine(int argc, const char* const* argv) {
  ParsedCommandLine parsed;
  Options& o = parsed.options;
  // argv[0], the program name, is left out of the words kept in o.given.
  for (int i = 1; i < argc; ++i) o.given.emplace_back(argv[i]);
  RawValues raw;
  CLI::App app(kDescription, "trema");
  app.formatter(std::make_shared<HelpFormatter>());
  // An option given twice keeps its last value.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.set_help_flag("-h,--help", "print this help");
  bool version = false;
  app.add_flag("--version", version, "print the host version");
  DefineOptions(app, o, raw);
  app.add_option("DECK", raw.decks, "the input deck");
  CLI::App* check = app.add_subcommand(
      "check", "read and check DECK without analysing it: its diagnostics and a\nsummary of the model it read (trema check [OPTIONS] DECK)");
  check->fallthrough();  // the options are those of a run, before or after "check"
  check->add_option("DECK", raw.checkDecks, "the input deck");
  CLI::App* mass = app.add_subcommand(
      "mass", "sum the parts of a block and its machines (a TOML file) into the\ndeck's MASS record and centre of gravity (trema mass [--json] PARTS)");
  mass->fallthrough();
  mass->add_option("PARTS", raw.partsFiles, "the parts file");
  app.footer(kFooter);

  try {
    // A help request comes from CLI11 as an exception. It is printed to stdout and returned
    // without proceed.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), stdout);
    return parsed;
  } catch (const CLI::ParseError& e) {
    return ParseError(e.what());
  }
  // Checked only after a successful parse, so a bad option is reported even when --version is also
  // given.
  if (version) {
    std::printf("trema %s\n", kHostVersion);
    return parsed;
  }

  // Any parent option that was counted, other than --json, is refused; for example, "trema mass
  // --quiet parts.toml" fails. A deck given at the top level is refused as well.
  if (mass->parsed()) {
    o.command = Command::kMass;
    if (raw.partsFiles.size() != 1 || !raw.decks.empty())
      return ParseError("trema mass takes one parts file: trema mass [--json] PARTS");
    for (const CLI::Option* option : app.get_options()) {
      const std::string name = option->get_name();
      if (option->count() > 0 && name != "--json")
        return ParseError(name + " applies to a run or a check, not to trema mass");
    }
    o.parts = raw.partsFiles[0];
    parsed.proceed = true;
    return parsed;
  }
  // The deck is taken from the subcommand that was used.
  o.command = check->parsed() ? Command::kCheck : Command::kRun;
  const std::vector<std::string>& decks = check->parsed() ? raw.checkDecks : raw.decks;
  if (decks.empty()) return ParseError("no deck given: trema [OPTIONS] DECK, or trema check [OPTIONS] DECK");
  if (decks.size() > 1) return ParseError("only one deck per run (got " + decks[0] + " and " + decks[1] + ")");
  // In "trema a.dat check b.dat" the top-level DECK takes a.dat and check takes b.dat, so two
  // decks reach this test.
  if (check->parsed() && !raw.decks.empty()) {
    return ParseError("only one deck per run (got " + raw.decks[0] + " and " + decks[0] + ")");
  }
  o.deck = decks[0];
  if (o.command == Command::kCheck) {
    // Only the analysis options are refused here. --out, --mass, --operating-speed and the soil
    // factors still apply to a check.
    for (const char* name : kRunOnlyOptions) {
      if (app.count(name) > 0) return ParseError(std::string(name) + " applies to an analysis, not to trema check");
    }
  }
  // The validators have already accepted each non-empty text. These conversions rely on that, so
  // the optionals at 638, 642, 643, 648 and 649 are dereferenced directly.
  if (!raw.operatingSpeed.empty()) o.operatingHz = ParseOperatingSpeed(raw.operatingSpeed);
  if (!raw.separationBand.empty()) o.separationBand = *ParseSeparationBand(raw.separationBand);
  if (!raw.limitAmplitude.empty()) o.limits.amplitude = PositiveNumber(raw.limitAmplitude);
  if (!raw.limitVelocity.empty()) o.limits.velocity = PositiveNumber(raw.limitVelocity);
  std::string error;
  if (!raw.soilModulusFactor.empty()) o.soilModulusFactor = ParseFactorList(raw.soilModulusFactor, false, error)->front();
  if (!raw.soilDampingFactor.empty()) o.soilDampingFactor = ParseFactorList(raw.soilDampingFactor, true, error)->front();
  // --soil-bounds and --soil-factors both set the modulus factors, so only one may be given.
  // --damping-factors combines with either of them.
  if (raw.soilBounds && !raw.soilFactors.empty()) {
    return ParseError("--soil-bounds and --soil-factors both give the modulus factors: choose one");
  }
  if (raw.soilBounds) o.studyModulusFactors = SoilBoundsFactors();
  if (!raw.soilFactors.empty()) o.studyModulusFactors = *ParseFactorList(raw.soilFactors, false, error);
  if (!raw.dampingFactors.empty()) o.studyDampingFactors = *ParseFactorList(raw.dampingFactors, true, error);
  // Single-run factors and study factors cannot be mixed, because a study gives every variant its
  // own factors.
  if (o.IsStudy() && (!raw.soilModulusFactor.empty() || !raw.soilDampingFactor.empty())) {
    return ParseError("a soil study takes its factors from --soil-bounds, --soil-factors and --damping-factors; "
                      "--soil-modulus-factor and --soil-damping-factor are for a single run");
  }
  // Each point is parsed in order, and a repeated name is refused. For example, "--point A=1,2,3
  // --point A=0,0,0" stops at the second A.
  for (const std::string& text : raw.points) {
    std::string problem;
    const std::optional<NamedPoint> point = ParsePointOption(text, problem);
    if (!point) return ParseError(problem);
    for (const NamedPoint& other : o.points) {
      if (other.name == point->name) return ParseError("--point " + point->name + " is given twice");
    }
    o.points.push_back(*point);
  }
  parsed.proceed = true;
  return parsed;
}

}  // namespace trema::host
