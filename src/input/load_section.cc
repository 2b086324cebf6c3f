/*
 * Reads the load section of the deck into model.load and, when input echo is on, writes it back to
 * the report. ReadLoadSection takes the load type keyword (HARM, TRAN or RAND) and then CONS, and
 * hands off to ReadLoadData, which calls the reader of that type. Each reader returns false at the
 * first item it cannot accept, having already written that item's own message; ReadLoadData then
 * adds the general load error and sets the run's fatal input flag. Harmonic loads get the moments
 * of their forces about the lever arms, transient histories become spectra through a Fourier
 * transform, and random spectra fill a symmetric 6x6 matrix per point.
 */
#include "input/load_section.h"

#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "input/input_messages.h"
#include "input/item_reader.h"
#include "numerics/fourier_transform.h"

namespace trema {
namespace {

// Circular frequency (rad/s) to Hz for the echo: 1 / (2 x 3.14 (single)).
constexpr double kHertzPerRadian = 0.15923566346990894;

// Appended through ContinueInputMessage after the two keyword errors of ReadLoadSection, so the
// diagnostic recorded last carries the refusal as well.
constexpr const char* kNotExecuted = "' PROGRAM WILL NOT EXECUTE',)";

// Reads a number whose failure is not checked: a record that holds none
// gives 0 (reported by the reader).
double UncheckedNumber(RunContext& context, const AnalysisModel& model) {
  double number = 0.0;
  Cell word;
  int status = 0;
  // The status is ignored: on a non-number READIT leaves `number` at 0 with status -1, and at end
  // of file it gives 0 with status 1, so either way the caller gets 0.
  READIT(context, model, kReadNumber, number, word, status);
  return number;
}

// Every message of the load section refuses the load description.
void Report(RunContext& context, const AnalysisModel& model, const char* layout, std::string hint = {}) {
  // All layouts passed here are plain text with no fields, so no values are given.
  ReportInputMessage(context, model, DiagnosticSeverity::kError, layout, {}, std::move(hint));
}

bool Echoing(const AnalysisModel& model) { return model.run.echoInput == kFlagSet; }

// Load values are carried in single precision: a value whose single-precision
// form overflows (beyond about 3.4E+38) would turn every response into an
// infinity. True when all `values` fit; otherwise writes the range message.
bool WithinSingleRange(RunContext& context, const AnalysisModel& model, const double* values, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (std::isfinite(single(values[i]))) continue;
    Report(context, model, "/,1X,'ERROR - LOAD VALUE BEYOND THE SINGLE PRECISION RANGE (3.4E+38)',)",
           "load values must lie within about 3.4E+38");
    return false;
  }
  return true;
}

// Notes where the frequency range starts in the deck (the next item).
void NoteSweepPosition(RunContext& context, const AnalysisModel& model) {
  // RecordPosition is used as the index of the next work record in workItems; when the items are
  // used up, no sweep position is noted.
  const std::size_t next = context.io.RecordPosition(model.run.inputChannel);
  const std::vector<ItemPosition>& items = context.diagnostics.workItems;
  if (next >= items.size()) return;
  context.diagnostics.sweepLine = items[next].line;
  context.diagnostics.sweepColumn = items[next].column;
}

bool ReadHarmonicLoad(RunContext& context, AnalysisModel& model) {
  LoadCase& load = model.load;
  int keyword = 0;
  int status = 0;
  Cell word;
  // Set before the read so that a number found where NONQ or QUAD belongs gets this hint.
  ExpectKeyword(context, model,
                "NONQ (amplitudes constant) or QUAD (amplitudes growing with the square of the frequency) is "
                "expected after HARM and CONS, before the frequencies");
  ReadKeyword(context, model, keyword, status, word);
  if (keyword == kKwNonq) {
    load.harmonicLoadKind = kNonQuadraticLoad;
    load.harmonicKindGiven = kFlagSet;
  } else if (keyword == kKwQuad) {
    load.harmonicLoadKind = kQuadraticLoad;
    load.harmonicKindGiven = kFlagSet;
  } else if (load.harmonicKindGiven == kFlagClear) {
    // Any other word is consumed; the kind of an earlier harmonic load of the
    // run stays, and without one the load cannot be described.
    return false;
  }

  // This scope lasts to the end of the function and so covers all 13 numbers; the three of the
  // load point get their own nested scope below.
  ExpectNumbers record(context, model, "HARM (3 frequencies, 6 loads, 3 lever arms, load point switch)", 13);
  NoteSweepPosition(context, model);
  // The frequencies are kept as read (rad/s); only the echo converts them to Hz.
  if (!ReadNumbers(context, model, load.maxFrequency, load.minFrequency, load.frequencyStep)) return false;
  std::array<double, 6> a{};
  for (double& value : a) {
    if (!ReadNumber(context, model, value)) return false;
  }

  // Load point: lever arms from the centre of gravity, or the load point and
  // the centre of gravity in other coordinates.
  double e1 = UncheckedNumber(context, model);
  double e2 = UncheckedNumber(context, model);
  double e3 = UncheckedNumber(context, model);
  double loadPointSwitch = 0.0;
  if (!ReadNumber(context, model, loadPointSwitch)) return false;
  // Only a switch that rounds to 1 reads a load point; any other value keeps e1..e3 as lever arms.
  if (NearestInt(loadPointSwitch) == 1) {
    ExpectNumbers point(context, model, "the load point after switch 1 (x, y, z)", 3);
    const double q1 = UncheckedNumber(context, model);
    const double q2 = UncheckedNumber(context, model);
    double q3 = 0.0;
    if (!ReadNumber(context, model, q3)) return false;
    const FoundationModel& f = model.foundation;
    // Example: cgX 2, e1 0.5, q1 1 gives e1 = 2 + 0.5 - 1 = 1.5. For z the signs turn round:
    // cgHeight 1, q3 3, e3 0.5 gives 1 + 3 - 0.5 = 3.5.
    e1 = f.cgX + e1 - q1;
    e2 = f.cgY + e2 - q2;
    e3 = f.cgHeight + q3 - e3;
  }

  // The moments get the forces crossed with the lever arms. Example: forces {0, 10, 0}, no
  // moments, arms {0, 0, 2}: amplitude[3] = 0 + 2 x 10 - 0 = 20, amplitudes 4 and 5 stay 0.
  load.harmonicLeverArm = {e1, e2, e3};
  load.harmonicLoadAsRead = a;
  load.harmonicAmplitude = {a[0],
                            a[1],
                            a[2],
                            a[3] + e3 * a[1] - e2 * a[2],
                            a[4] + e1 * a[2] - e3 * a[0],
                            a[5] + e2 * a[0] - e1 * a[1]};
  // Checked after the transfer, since the products with the lever arms can overflow single
  // precision even when every value read fits.
  if (!WithinSingleRange(context, model, load.harmonicAmplitude.data(), load.harmonicAmplitude.size())) return false;

  if (!Echoing(model)) return true;
  const auto& amp = load.harmonicAmplitude;
  const UnitSystem& units = model.units;
  // Example: 100 rad/s x 0.159235... gives about 15.92 Hz.
  const double maxHz = load.maxFrequency * kHertzPerRadian;
  const double minHz = load.minFrequency * kHertzPerRadian;
  const double stepHz = load.frequencyStep * kHertzPerRadian;
  // A quadratic load's six values are coefficients, labelled in mass-eccentricity and mass-inertia
  // units; a non-quadratic load's are forces and moments.
  if (load.harmonicLoadKind == kQuadraticLoad) {
    context.io.Write(
        model.run.reportChannel,
        "/,/,1X,'HARMONIC LOAD, QUADRATIC',/,1X,24(,'*',),/,/,"
        "1X,'MAXIMUM FREQUENCY ..............',1P,E10.3,1X,'Hz',/,"
        "1X,'MINIMUM FREQUENCY ..............',1P,E10.3,1X,'Hz',/,"
        "1X,'STEP FREQUENCY .................',1P,E10.3,1X,'Hz',/,"
        "1X,'FORCE COEFF. IN X-DIRECTION  ...',1P,E10.3,1X,A7,/,"
        "1X,'FORCE COEFF. IN Y-DIRECTION  ...',1P,E10.3,1X,A7,/,"
        "1X,'FORCE COEFF. IN Z-DIRECTION  ...',1P,E10.3,1X,A7,/,"
        "1X,'MOMENT COEFF. ABOUT X-AXIS  ....',1P,E10.3,1X,A10,/,"
        "1X,'MOMENT COEFF. ABOUT Y-AXIS  ....',1P,E10.3,1X,A10,/,"
        "1X,'MOMENT COEFF. ABOUT Z-AXIS  ....',1P,E10.3,1X,A10,)",
        {maxHz, minHz, stepHz, amp[0], units.massEccentricityLabel, amp[1], units.massEccentricityLabel, amp[2],
         units.massEccentricityLabel, amp[3], units.massInertiaLabel, amp[4], units.massInertiaLabel, amp[5],
         units.massInertiaLabel});
  } else {
    context.io.Write(
        model.run.reportChannel,
        "/,/,1X,'HARMONIC LOAD, NON QUADRATIC',/,1X,28(,'*',),/,/,"
        "1X,'MAXIMUM FREQUENCY ..............',1P,E10.3,1X,'Hz',/,"
        "1X,'MINIMUM FREQUENCY ..............',1P,E10.3,1X,'Hz',/,"
        "1X,'STEP FREQUENCY .................',1P,E10.3,1X,'Hz',/,"
        "1X,'FORCE IN X-DIRECTION  ..........',1P,E10.3,1X,A3,/,"
        "1X,'FORCE IN Y-DIRECTION  ..........',1P,E10.3,1X,A3,/,"
        "1X,'FORCE IN Z-DIRECTION  ..........',1P,E10.3,1X,A3,/,"
        "1X,'MOMENT ABOUT X-AXIS  ...........',1P,E10.3,1X,A5,/,"
        "1X,'MOMENT ABOUT Y-AXIS  ...........',1P,E10.3,1X,A5,/,"
        "1X,'MOMENT ABOUT Z-AXIS  ...........',1P,E10.3,1X,A5,)",
        {maxHz, minHz, stepHz, amp[0], units.forceLabel, amp[1], units.forceLabel, amp[2], units.forceLabel, amp[3],
         units.momentLabel, amp[4], units.momentLabel, amp[5], units.momentLabel});
  }
  return true;
}

// One transient history as read, kept for the echo.
struct History {
  // The load type code, 1 to 6, chooses the degree of freedom the history loads.
  int code = 0;
  std::vector<double> values;
};

bool ReadTransientLoad(RunContext& context, AnalysisModel& model) {
  LoadCase& load = model.load;
  {
    ExpectNumbers record(context, model, "TRAN (points, time step, number of loads)", 3);
    if (!ReadNumbers(context, model, load.transientPointCount, load.transientTimeStep, load.transientLoadCount)) return false;
  }
  // NaN is tested on the double itself, so the range check does not rest on what NearestInt makes
  // of NaN.
  const int points = NearestInt(load.transientPointCount);
  const int loads = NearestInt(load.transientLoadCount);
  if (std::isnan(load.transientPointCount) || points < 1 || points > kMaxTransientPoints) {
    Report(context, model, "/,1X,'ERROR - NUMBER OF POINTS CANNOT BE LESS THAN 1',' OR EXCEED A VALUE OF 1024',)",
           "the number of points must lie from 1 to 1024");
    return false;
  }
  // Zero loads is accepted: the spectrum is cleared and no history is read.
  if (loads < 0) {
    Report(context, model, "/,1X,'ERROR - NUMBER OF LOADS CANNOT BE NEGATIVE',)", "the number of loads must be 0 or more");
    return false;
  }
  const auto n = static_cast<std::size_t>(points);
  // Only the first `points` entries are cleared; the entries beyond them keep whatever they held.
  for (std::size_t k = 0; k < n; ++k) load.transientSpectrum[k].fill(Complex(0.0, 0.0));

  std::vector<History> histories;
  std::array<Complex, kMaxTransientPoints> x{};
  // Example: 8 points gives 0.125.
  const double inversePoints = 1.0 / static_cast<double>(points);
  // Each row is a code followed by `points` values, hence points + 1 numbers per row.
  ExpectRows(context, model, "the number of loads (TRAN)", loads, points + 1);
  for (int l = 0; l < loads; ++l) {
    double codeRead = 0.0;
    if (!ReadNumber(context, model, codeRead)) return false;
    const int code = NearestInt(codeRead);
    if (code < 1 || code > 6) {
      ReportInputMessage(context, model, DiagnosticSeverity::kError,
                         "/,1X,'ERROR - LOAD TYPE INDICATOR ( ',I3,' ) CANNOT BE ',/,9X,"
                         "'LESS THAN 1 OR EXCEED A VALUE OF 6',)",
                         {code}, "the load type code must lie from 1 to 6");
      return false;
    }
    History history;
    history.code = code;
    history.values.resize(n);
    for (double& value : history.values) {
      if (!ReadNumber(context, model, value)) return false;
    }
    if (!WithinSingleRange(context, model, history.values.data(), n)) return false;
    for (std::size_t m = 0; m < n; ++m) x[m] = Complex(single(history.values[m]), 0.0);
    // The first `points` entries of x are read back below as the transform of the history.
    FourierTransform(x.data(), points);
    // The conjugate divided by the number of points: the load spectrum with a
    // negative exponent. A second history of the same code replaces the first.
    const auto dof = static_cast<std::size_t>(code - 1);
    for (std::size_t k = 0; k < n; ++k) {
      // Example with 8 points: x[k] = (8, 4) gives (8, -4) x 0.125 = (1, -0.5).
      load.transientSpectrum[k][dof] = Complex(single(x[k].real()), -single(x[k].imag())) * inversePoints;
      // The sum of many large values can leave the single-precision range.
      const double parts[2] = {x[k].real(), x[k].imag()};
      // The entry is stored before its parts are checked; a part out of range still refuses the
      // whole load description.
      if (!WithinSingleRange(context, model, parts, 2)) return false;
    }
    histories.push_back(std::move(history));
  }
  // Example: 1024 points give 1024 x 0.5 + 2 = 514 outputs.
  load.transientRecordLength = load.transientPointCount;
  load.transientOutputCount = load.transientPointCount * 0.5 + 2.0;

  if (!Echoing(model)) return true;
  context.io.Write(model.run.reportChannel,
                 "/,/,1X,'TRANSIENT LOAD',/,1X,14(,'*',),/,/,1X,'NUMBER OF POINTS  ..............  ',I4,/,"
                 "1X,'TIME INTERVAL BETWEEN POINTS  ..',F7.3,' SEC',/,1X,'NUMBER OF LOADS  ...............',I3,)",
                 {points, load.transientTimeStep, loads});
  // Indexed by code - 1; codes 1 to 3 get the force label and 4 to 6 the moment label.
  static constexpr std::array<const char*, 6> kCodeHeadings = {
      "/,1X,'LOAD TYPE CODE - 1 (FORCE IN X-DIRECTION)',/,/,1X,'LOAD AMPLITUDES',1X,A3,/,)",
      "/,1X,'LOAD TYPE CODE - 2 (FORCE IN Y-DIRECTION)',/,/,1X,'LOAD AMPLITUDES',1X,A3,/,)",
      "/,1X,'LOAD TYPE CODE - 3 (FORCE IN Z-DIRECTION)',/,/,1X,'LOAD AMPLITUDES',1X,A3,/,)",
      "/,1X,'LOAD TYPE CODE - 4 (ROTATION ABOUT X-AXIS)',/,/,1X,'LOAD AMPLITUDES',/,1X,A5,)",
      "/,1X,'LOAD TYPE CODE - 5 (ROTATION ABOUT Y-AXIS)',/,/,1X,'LOAD AMPLITUDES',1X,A5,/,)",
      "/,1X,'LOAD TYPE CODE - 6 (ROTATION ABOUT Z-AXIS)',/,/,1X,'LOAD AMPLITUDES',1X,A5,/,)",
  };
  for (const History& history : histories) {
    const std::string& label = history.code <= 3 ? model.units.forceLabel : model.units.momentLabel;
    context.io.Write(model.run.reportChannel, kCodeHeadings[static_cast<std::size_t>(history.code - 1)], {label});
    const FieldValues values(history.values.begin(), history.values.end());
    context.io.Write(model.run.reportChannel, "3X,1P,E10.3,)", values);
  }
  return true;
}

// Location (i, j), 1-based, in a 6x6 array stored column by column.
std::size_t Location(int i, int j) { return static_cast<std::size_t>(6 * (j - 1) + (i - 1)); }

bool ReadRandomLoad(RunContext& context, AnalysisModel& model) {
  LoadCase& load = model.load;
  {
    ExpectNumbers record(context, model, "RAND (max and min frequency, points, duration, number of spectra)", 5);
    NoteSweepPosition(context, model);
    if (!ReadNumbers(context, model, load.maxFrequency, load.minFrequency, load.randomPointCount, load.randomDuration,
                     load.spectrumCount)) {
      return false;
    }
  }
  const int points = NearestInt(load.randomPointCount);
  const int spectra = NearestInt(load.spectrumCount);
  // As for TRAN, NaN is tested before the rounded count is used; here the bound is 200 points.
  if (std::isnan(load.randomPointCount) || points < 1 || points > kMaxRandomPoints) {
    Report(context, model, "/,1X,'ERROR - NUMBER OF POINTS CANNOT BE LESS THAN 1',' OR EXCEED A VALUE OF 200',)",
           "the number of points must lie from 1 to 200");
    return false;
  }
  if (spectra < 0) {
    Report(context, model, "/,1X,'ERROR - NUMBER OF SPECTRA CANNOT BE NEGATIVE',)", "the number of spectra must be 0 or more");
    return false;
  }
  // With one point the divisor is 1, so the step is max - min. Example: max 100, min 10 and 10
  // points give (100 - 10) / 9 = 10.
  double divisor = load.randomPointCount - 1.0;
  if (divisor == 0.0) divisor = 1.0;
  load.frequencyStep = (load.maxFrequency - load.minFrequency) / divisor;

  for (auto& raw : load.randomRaw) raw.fill(0.0);
  // When each location was given (its spectrum number), so that of the two
  // orders of a cross spectrum the one given later counts.
  std::array<int, 36> givenAt{};
  std::vector<std::array<int, 2>> locations;
  const auto n = static_cast<std::size_t>(points);
  // Each row is i, j and then `points` values, hence points + 2.
  ExpectRows(context, model, "the number of spectra (RAND)", spectra, points + 2);
  for (int s = 1; s <= spectra; ++s) {
    double iRead = 0.0;
    double jRead = 0.0;
    if (!ReadNumbers(context, model, iRead, jRead)) return false;
    const std::array<int, 2> at = {NearestInt(iRead), NearestInt(jRead)};
    bool inRange = true;
    for (const int index : at) {
      // Both indices are checked, and each one out of range gets its own message before the
      // return.
      if (index < 1 || index > 6) {
        ReportInputMessage(context, model, DiagnosticSeverity::kError,
                           "/,1X,'ERROR - LOCATION OF SPECTRA ( ',I3,' ) CANNOT BE ',/,9X,"
                           "'LESS THAN 1 OR EXCEED A VALUE OF 6',)",
                           {index}, "the location of a spectrum must lie from 1 to 6");
        inRange = false;
      }
    }
    if (!inRange) return false;
    const std::size_t location = Location(at[0], at[1]);
    for (std::size_t k = 0; k < n; ++k) {
      // Values go straight into randomRaw, so on a failure the values read before it stay in
      // place.
      if (!ReadNumber(context, model, load.randomRaw[k][location])) return false;
      if (!WithinSingleRange(context, model, &load.randomRaw[k][location], 1)) return false;
    }
    // A location given again overwrites its values and its spectrum number, while `locations`
    // lists it twice.
    givenAt[location] = s;
    locations.push_back(at);
  }

  // The matrix is made symmetric, and the order given later wins. Example: spectrum 1 at (1, 2)
  // and spectrum 2 at (2, 1) put raw(2, 1) into both cells. On a tie (a diagonal cell, or neither
  // order given) raw[ba] is taken.
  for (std::size_t k = 0; k < n; ++k) {
    SpectralMatrix& matrix = load.randomSpectrum[k];
    const auto& raw = load.randomRaw[k];
    for (int a = 1; a <= 6; ++a) {
      for (int b = a; b <= 6; ++b) {
        const std::size_t ab = Location(a, b);
        const std::size_t ba = Location(b, a);
        const double value = givenAt[ab] > givenAt[ba] ? raw[ab] : raw[ba];
        // The imaginary part is 0: the spectra are read as real values only.
        matrix[ab] = Complex(single(value), 0.0);
        matrix[ba] = matrix[ab];
      }
    }
  }

  if (!Echoing(model)) return true;
  context.io.Write(model.run.reportChannel,
                 "/,/,1X,'RANDOM LOAD',/,1X,11(,'*',),/,/,1X,'MAXIMUM FREQUENCY (Hz)  ........',F7.3,/,"
                 "1X,'MINIMUM FREQUENCY (Hz) .........',F7.3,/,1X,'NUMBER OF POINTS  ..............',I4,/,"
                 "1X,'NUMBER OF SPECTRA  .............',I4,)",
                 {load.maxFrequency * kHertzPerRadian, load.minFrequency * kHertzPerRadian, points, spectra});
  // The echo follows the order given, repeats included, and shows the values as read, before the
  // single-precision conversion.
  for (const auto& at : locations) {
    context.io.Write(model.run.reportChannel,
                   "/,1X,'LOCATION OF SPECTRA  -  ',I3,2X,I3,/,/,1X,'LOAD AMPLITUDES',1X,A3,/,)",
                   {at[0], at[1], model.units.forceLabel});
    const std::size_t location = Location(at[0], at[1]);
    FieldValues values;
    for (std::size_t k = 0; k < n; ++k) values.emplace_back(load.randomRaw[k][location]);
    context.io.Write(model.run.reportChannel, "2X,E10.3,)", values);
  }
  return true;
}

}  // namespace

// The two keyword errors here set the fatal flag themselves and return without reading any load
// data, so the general load error of ReadLoadData is never written for them.
void ReadLoadSection(RunContext& context, AnalysisModel& model) {
  int keyword = 0;
  int status = 0;
  Cell word;
  ReadKeyword(context, model, keyword, status, word);
  switch (keyword) {
    case kKwHarm:
      model.load.loadType = kHarmonicLoad;
      break;
    case kKwTran:
      model.load.loadType = kTransientLoad;
      break;
    case kKwRand:
      model.load.loadType = kRandomLoad;
      break;
    default:
      ReportInputMessage(context, model, DiagnosticSeverity::kError,
                         "/,/,' INVALID OR UNRECOGNIZED KEYWORD - ',A4,' FOR LOAD    TYPE',)", {word},
                         "the load type is HARM, TRAN or RAND");
      ContinueInputMessage(context, model, kNotExecuted);
      model.run.fatalInputError = kFlagSet;
      return;
  }

  // Read without an ExpectKeyword hint; any word other than CONS refuses the run.
  ReadKeyword(context, model, keyword, status, word);
  if (keyword != kKwCons) {
    Report(context, model, "/,/,' ''CONSTANT'' KEYWORD MISSING FOR LOAD DESCRIPTION',)", "write CONS after the load type");
    ContinueInputMessage(context, model, kNotExecuted);
    model.run.fatalInputError = kFlagSet;
    return;
  }
  // ReadLoadData dispatches on model.load.loadType, which the switch above has just set.
  ReadLoadData(context, model);
}

void ReadLoadData(RunContext& context, AnalysisModel& model) {
  bool described = true;
  switch (model.load.loadType) {
    case kHarmonicLoad:
      described = ReadHarmonicLoad(context, model);
      break;
    case kTransientLoad:
      described = ReadTransientLoad(context, model);
      break;
    case kRandomLoad:
      described = ReadRandomLoad(context, model);
      break;
    // A load type outside the three returns with no message and no fatal flag.
    default:
      return;
  }
  if (!described) {
    // Comes after the specific message the failing reader wrote; reading goes on, but the fatal
    // flag below keeps the problem from executing.
    Report(context, model,
           "/,/,1X,' ERROR ENCOUNTERED IN LOAD DESCRIPTION',/,1X,'        - WILL CONTINUE TO PROCESS DATA',/,"
           "1X,'     - CANNOT EXECUTE T HIS PROBLEM SET',)");
    model.run.fatalInputError = kFlagSet;
  }
}

}  // namespace trema
