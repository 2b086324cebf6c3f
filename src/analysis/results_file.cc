#include "analysis/results_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "impedance/rigid_transform.h"
#include "numerics/fourier_transform.h"
#include "model/constants.h"

#ifndef TREMA_VERSION
#define TREMA_VERSION "unknown"
#endif

namespace trema {
namespace {


template <typename T>
T& At(std::vector<T>& v, int step) {
  const auto index = static_cast<std::size_t>(step - 1);
  if (v.size() <= index) v.resize(index + 1);
  return v[index];
}

bool Armed(RunContext& context, int step) { return context.results.active && step >= 1; }

// Appends JSON text. Numbers are written with 17 significant digits, which
// read back to the same double; the analysis stops before any non-finite
// value, and one that still appears is written as null rather than as text
// no JSON reader accepts. Text composed for a file goes to it in pieces
// (Spill) rather than being held whole.
class Json {
 public:
  std::string text;

  // Writes to `fd` what is composed from now on, in pieces; -1 keeps it all in `text`.
  explicit Json(int fd = -1) : fd_(fd) {
    if (fd_ >= 0) text.reserve(kSpillSize + kSpillSize / 4);
  }

  void Raw(std::string_view s) { text += s; }
  void Number(double v) {
    if (!std::isfinite(v)) {
      text += "null";
      return;
    }
    char buffer[kSeventeenDigitsSize];
    text.append(buffer, SeventeenDigits(buffer, v));
  }
  void String(std::string_view s) {
    text += '"';
    for (const char c : s) {
      if (c == '"' || c == '\\') {
        text += '\\';
        text += c;
      } else if (static_cast<unsigned char>(c) < 0x20) {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
        text += buffer;
      } else {
        text += c;
      }
    }
    text += '"';
  }
  void Key(std::string_view key) {
    String(key);
    text += ": ";
  }
  // The separator from what went before, then the member's key.
  void Member(std::string_view separator, std::string_view key) {
    text += separator;
    Key(key);
  }
  void ComplexNumber(const Complex& z) {
    text += '[';
    Number(z.real());
    text += ", ";
    Number(z.imag());
    text += ']';
  }
  template <typename T, typename F>
  void List(const T& values, F each) {
    text += '[';
    bool first = true;
    for (const auto& v : values) {
      if (!first) text += ", ";
      first = false;
      each(v);
    }
    text += ']';
  }
  // A 6x6 matrix stored column by column, written row by row.
  template <typename M, typename F>
  void Matrix6(const M& m, F each) {
    text += '[';
    for (int i = 0; i < 6; ++i) {
      if (i > 0) text += ",\n      ";
      text += '[';
      for (int j = 0; j < 6; ++j) {
        if (j > 0) text += ", ";
        each(m[static_cast<std::size_t>(6 * j + i)]);
      }
      text += ']';
    }
    text += ']';
  }

  // Writes the text composed so far to the file once it fills a piece.
  void Spill() {
    if (fd_ >= 0 && text.size() >= kSpillSize) Flush();
  }
  // Writes the rest to the file; false when any write failed.
  bool Flush() {
    if (fd_ < 0) return true;
    std::size_t written = 0;
    while (ok_ && written < text.size()) {
      const ssize_t w = ::write(fd_, text.data() + written, text.size() - written);
      if (w <= 0) {
        ok_ = false;
        break;
      }
      written += static_cast<std::size_t>(w);
    }
    text.clear();
    return ok_;
  }

 private:
  static constexpr std::size_t kSpillSize = 64 * 1024;
  int fd_ = -1;
  bool ok_ = true;
};

std::string Trim(const std::string& s) {
  const std::size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The mass matrix about the centre of gravity, as the analysis subtracts
// omega^2 M from the stiffness (products of inertia enter with a minus sign).
std::array<double, 36> MassMatrix(const MassModel& m) {
  std::array<double, 36> a{};
  auto set = [&a](int i, int j, double v) {
    a[static_cast<std::size_t>(6 * j + i)] = v;
    a[static_cast<std::size_t>(6 * i + j)] = v;
  };
  set(kX, kX, m.massTotal);
  set(kY, kY, m.massTotal);
  set(kZ, kZ, m.massTotal);
  set(kRx, kRx, m.massIxx);
  set(kRy, kRy, m.massIyy);
  set(kRz, kRz, m.massIzz);
  set(kRx, kRy, 0.0 - m.massIxy);
  set(kRx, kRz, 0.0 - m.massIxz);
  set(kRy, kRz, 0.0 - m.massIyz);
  return a;
}

const char* LoadTypeName(const RunContext& context, const AnalysisModel& model) {
  if (context.results.omega.empty()) return "none";
  switch (model.load.loadType) {
    case kHarmonicLoad:
      return "harmonic";
    case kTransientLoad:
      return "transient";
    case kRandomLoad:
      return "random";
    default:
      return "none";
  }
}

void ReportWriteFailure(RunContext& context, const char* role, const std::string& file, const char* why) {
  for (int channel : {kConsoleChannel, kReportChannel}) {
    if (channel == kReportChannel && !context.io.IsOpen(kReportChannel)) continue;
    context.io.Write(channel, "/,1X,'*** CANNOT WRITE ',A,' FILE: ',A,' (',A,') ***'",
                     {std::string(role), file, std::string(why)});
  }
}

// True when the name is a device, FIFO or socket, or a symbolic link to one:
// such a name is never replaced. (A link to a regular file, or to nothing, is
// replaced by the new file; a folder is told as a name it cannot replace.)
bool NamesASpecialFile(const std::string& file) {
  struct stat status {};
  if (::lstat(file.c_str(), &status) != 0) return false;
  if (S_ISLNK(status.st_mode) && ::stat(file.c_str(), &status) != 0) return false;
  return !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
}

bool Finite(const Complex& z) { return std::isfinite(z.real()) && std::isfinite(z.imag()); }

template <typename T>
bool AllFinite(const std::vector<T>& rows, std::size_t n) {
  if (n >= rows.size()) return true;
  for (const auto& v : rows[n]) {
    if (!Finite(Complex(v))) return false;
  }
  return true;
}

// Frequencies to write: those analysed, up to the first whose values are not
// all finite numbers (the analysis stops there with a message).
std::size_t WrittenFrequencies(const ResultsRecord& r) {
  std::size_t n = 0;
  while (n < r.omega.size() && n < r.stiffness.size() && std::isfinite(r.omega[n]) &&
         AllFinite(r.load, n) && AllFinite(r.response, n) &&
         AllFinite(r.randomLoad, n) && AllFinite(r.randomResponse, n)) {
    bool stiffness = true;
    for (const Complex& z : r.stiffness[n].data) stiffness = stiffness && Finite(z);
    if (!stiffness) break;
    ++n;
  }
  return n;
}

}  // namespace

void StartResultsRecord(RunContext& context, const AnalysisModel& model) {
  context.results = ResultsRecord{};
  context.results.active = !model.run.extensions.resultsFileName.empty();
}

void ReserveResultsRecord(RunContext& context, int loadType, int count) {
  ResultsRecord& r = context.results;
  if (!r.active || count < 1) return;
  const auto n = static_cast<std::size_t>(count);
  r.omega.reserve(n);
  r.stiffness.reserve(n);
  if (loadType == kHarmonicLoad || loadType == kTransientLoad) {
    r.load.reserve(n);
    r.response.reserve(n);
  } else if (loadType == kRandomLoad) {
    r.randomLoad.reserve(n);
    r.randomResponse.reserve(n);
  }
}

void RecordStiffness(RunContext& context, int step, double omega, const ImpedanceMatrix& k) {
  if (!Armed(context, step)) return;
  At(context.results.omega, step) = omega;
  At(context.results.stiffness, step) = k;
}

void RecordHarmonicResponse(RunContext& context, int step, const std::array<Complex, 6>& load,
                            const std::array<Complex, 6>& response) {
  if (!Armed(context, step)) return;
  At(context.results.load, step) = load;
  At(context.results.response, step) = response;
}

void RecordTransientSpectra(RunContext& context, int step, const std::array<Complex, 6>& load,
                            const std::array<Complex, 6>& response) {
  RecordHarmonicResponse(context, step, load, response);
}

void RecordTransientHistories(RunContext& context, const AnalysisModel& model, int n) {
  ResultsRecord& r = context.results;
  if (!r.active || n < 1) return;
  const auto points = static_cast<std::size_t>(n);
  const int solved = n / 2 + 1;
  // The load spectrum completed as the response spectrum is: conjugates
  // mirrored about half the sampling frequency, real at zero and (even n) at
  // half the sampling frequency.
  std::vector<std::array<Complex, 6>> spectrum(points);
  for (int kk = 1; kk <= n && kk <= solved; ++kk) {
    if (static_cast<std::size_t>(kk) <= r.load.size()) spectrum[static_cast<std::size_t>(kk - 1)] = r.load[static_cast<std::size_t>(kk - 1)];
  }
  for (int kk = solved + 1; kk <= n; ++kk) {
    for (std::size_t d = 0; d < 6; ++d) {
      spectrum[static_cast<std::size_t>(kk - 1)][d] = std::conj(spectrum[static_cast<std::size_t>(n + 1 - kk)][d]);
    }
  }
  for (std::size_t d = 0; d < 6; ++d) {
    spectrum[0][d] = Complex(spectrum[0][d].real(), 0.0);
    if (n % 2 == 0) {
      auto& half = spectrum[static_cast<std::size_t>(solved - 1)][d];
      half = Complex(half.real(), 0.0);
    }
  }
  r.loadHistory.assign(points, {});
  std::vector<Complex> work(points);
  for (std::size_t d = 0; d < 6; ++d) {
    for (std::size_t m = 0; m < points; ++m) work[m] = spectrum[m][d];
    FourierTransform(work.data(), n);
    for (std::size_t m = 0; m < points; ++m) r.loadHistory[m][d] = work[m].real();
  }

  r.time.assign(points, 0.0);
  r.responseHistory.assign(points, {});
  double t = 0.0;
  for (std::size_t m = 0; m < points && m < model.load.transientSpectrum.size(); ++m) {
    t += model.load.transientTimeStep;  // as the motion table forms its times
    r.time[m] = t;
    for (std::size_t d = 0; d < 6; ++d) r.responseHistory[m][d] = model.load.transientSpectrum[m][d].real();
  }
  r.complete = true;
}

void RecordRandomResponse(RunContext& context, int step, const std::array<Complex, 36>& h,
                          const SpectralMatrix& load) {
  if (!Armed(context, step)) return;
  auto H = [&h](int i, int j) { return h[static_cast<std::size_t>(6 * j + i)]; };
  auto S = [&load](int i, int j) { return load[static_cast<std::size_t>(6 * j + i)]; };
  SpectralMatrix response{};
  for (int a = 0; a < 6; ++a) {
    for (int b = 0; b < 6; ++b) {
      Complex sum(0.0, 0.0);
      for (int j = 0; j < 6; ++j) {
        for (int kk = 0; kk < 6; ++kk) sum += H(a, j) * S(j, kk) * std::conj(H(b, kk));
      }
      response[static_cast<std::size_t>(6 * b + a)] = sum;
    }
  }
  At(context.results.randomLoad, step) = load;
  At(context.results.randomResponse, step) = response;
}

void RecordRandomStatistics(RunContext& context, int dof, double apparentHz, double peakFactor, double deviation,
                            double peak) {
  if (!context.results.active || dof < 1 || dof > 6) return;
  context.results.statistics[static_cast<std::size_t>(dof - 1)] = {apparentHz, peakFactor, deviation, peak};
}

void MarkResultsComplete(RunContext& context) {
  if (context.results.active) context.results.complete = true;
}

namespace {

const char* RefinementStatusName(RefinementPoint::Status status) {
  switch (status) {
    case RefinementPoint::Status::kOk:
      return "ok";
    case RefinementPoint::Status::kStiffnessFailed:
      return "stiffness not formed";
    case RefinementPoint::Status::kStiffnessNotFinite:
      return "stiffness not finite";
    case RefinementPoint::Status::kSingular:
      return "singular";
    case RefinementPoint::Status::kResponseNotFinite:
      return "response not finite";
  }
  return "ok";
}

// The block of the frequencies asked besides the sweep (frequencies=): each
// with its label, the dynamic stiffness and, for a harmonic load, the applied
// load and the complex response. "computed" is false when the sweep stopped
// before they could be computed (the list is then empty).
void ComposeRefinement(const RunContext& context, const AnalysisModel& model, Json& j) {
  const ResultsRecord& r = context.results;
  const RunExtensions& ext = model.run.extensions;
  j.Member(",\n  ", "refinement");
  j.Member("{", "computed");
  j.Raw(r.refinementDone ? "true" : "false");
  j.Member(",\n    ", "frequencies");
  j.Raw("[");
  const std::size_t count = r.refinementDone ? r.refinement.size() : 0;
  for (std::size_t n = 0; n < count; ++n) {
    const RefinementPoint& p = r.refinement[n];
    const bool stiffness = p.status != RefinementPoint::Status::kStiffnessFailed &&
                           p.status != RefinementPoint::Status::kStiffnessNotFinite;
    const bool response = p.harmonic && stiffness && p.status == RefinementPoint::Status::kOk;
    j.Raw(n == 0 ? "\n      {" : ",\n      {");
    j.Key("omega");
    j.Number(p.omega);
    j.Member(", ", "hz");
    j.Number(p.omega / kTwoPi);
    j.Member(", ", "label");
    j.String(n < ext.extraLabels.size() ? ext.extraLabels[n] : std::string());
    j.Member(", ", "status");
    j.String(RefinementStatusName(p.status));
    j.Member(",\n       ", "stiffness");
    if (stiffness) {
      j.Matrix6(p.stiffness.data, [&j](const Complex& z) { j.ComplexNumber(z); });
    } else {
      j.Raw("null");
    }
    if (p.harmonic) {
      j.Member(",\n       ", "appliedLoad");
      j.List(p.load, [&j](const Complex& z) { j.ComplexNumber(z); });
      j.Member(",\n       ", "response");
      if (response) {
        j.List(p.response, [&j](const Complex& z) { j.ComplexNumber(z); });
      } else {
        j.Raw("null");
      }
    }
    j.Raw("}");
    j.Spill();
  }
  j.Raw(count > 0 ? "\n    ]}" : "]}");
}

// The JSON text of the record, into j.
void ComposeResults(const RunContext& context, const AnalysisModel& model, Json& j) {
  const ResultsRecord& r = context.results;
  const UnitSystem& u = model.units;
  const std::string loadType = LoadTypeName(context, model);
  const std::size_t count = loadType == "none" ? 0 : WrittenFrequencies(r);
  j.Member("{\n  ", "schemaVersion");
  j.Member("1,\n  ", "producer");
  j.Member("{", "engine");
  j.String("TREMA2026-COMP");
  j.Member(", ", "version");
  j.String(TREMA_VERSION);
  j.Member("},\n  ", "units");
  j.Member("{", "system");
  j.String(u.unitSystem == kEnglishUnits ? "English" : u.unitSystem == kSiUnits ? "SI" : "none");
  const std::pair<const char*, const std::string*> labels[] = {
      {"length", &u.lengthLabel}, {"force", &u.forceLabel}, {"moment", &u.momentLabel},
      {"mass", &u.massLabel},     {"massInertia", &u.massInertiaLabel}};
  for (const auto& [key, label] : labels) {
    j.Raw(", ");
    j.Key(key);
    j.String(Trim(*label));
  }
  j.Member(", ", "rotation");
  j.String("rad");
  j.Member(", ", "time");
  j.String("s");
  j.Member(", ", "circularFrequency");
  j.String("rad/s");
  j.Member("},\n  ", "loadType");
  j.String(loadType);
  j.Member(",\n  ", "complete");
  j.Raw(count > 0 && r.complete ? "true" : "false");
  j.Member(",\n  ", "dof");
  j.Member("[\"X\", \"Y\", \"Z\", \"RX\", \"RY\", \"RZ\"],\n  ", "centreOfGravity");
  j.List(std::array<double, 3>{model.foundation.cgX, model.foundation.cgY, model.foundation.cgHeight},
         [&j](double v) { j.Number(v); });
  j.Member(",\n  ", "mass");
  j.Matrix6(MassMatrix(model.mass), [&j](double v) { j.Number(v); });
  j.Member(",\n  ", "frequencies");
  j.Raw("[");
  for (std::size_t n = 0; n < count; ++n) {
    j.Raw(n == 0 ? "\n    {" : ",\n    {");
    j.Key("omega");
    j.Number(r.omega[n]);
    j.Member(", ", "hz");
    j.Number(r.omega[n] / kTwoPi);
    j.Member(",\n     ", "stiffness");
    j.Matrix6(r.stiffness[n].data, [&j](const Complex& z) { j.ComplexNumber(z); });
    j.Raw("}");
    j.Spill();
  }
  j.Raw(count > 0 ? "\n  ]" : "]");

  auto complexRows = [&j](const std::vector<std::array<Complex, 6>>& rows, std::size_t n) {
    j.Raw("[");
    for (std::size_t i = 0; i < n && i < rows.size(); ++i) {
      j.Raw(i == 0 ? "\n      " : ",\n      ");
      j.List(rows[i], [&j](const Complex& z) { j.ComplexNumber(z); });
      j.Spill();
    }
    j.Raw("]");
  };
  // Six histories, one per motion, each over the time rows.
  auto histories = [&j](const std::vector<std::array<double, 6>>& rows) {
    j.Raw("[");
    for (std::size_t d = 0; d < 6; ++d) {
      j.Raw(d == 0 ? "\n      [" : ",\n      [");
      for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) j.Raw(", ");
        j.Number(rows[i][d]);
        j.Spill();
      }
      j.Raw("]");
    }
    j.Raw("]");
  };
  auto matrices = [&j](const std::vector<SpectralMatrix>& rows, std::size_t n) {
    j.Raw("[");
    for (std::size_t i = 0; i < n && i < rows.size(); ++i) {
      j.Raw(i == 0 ? "\n      " : ",\n      ");
      j.Matrix6(rows[i], [&j](const Complex& z) { j.ComplexNumber(z); });
      j.Spill();
    }
    j.Raw("]");
  };

  if (loadType == "harmonic") {
    j.Member(",\n  ", "harmonic");
    j.Member("{", "loadKind");
    j.String(model.load.harmonicLoadKind == kNonQuadraticLoad ? "NONQ" : "QUAD");
    j.Member(", ", "load");
    j.List(model.load.harmonicAmplitude, [&j](double v) { j.Number(v); });
    j.Member(",\n    ", "appliedLoad");
    complexRows(r.load, count);
    j.Member(",\n    ", "response");
    complexRows(r.response, count);
    j.Raw("}");
  } else if (loadType == "transient") {
    j.Member(",\n  ", "transient");
    j.Member("{", "timeStep");
    j.Number(model.load.transientTimeStep);
    j.Member(", ", "points");
    j.Raw(std::to_string(r.time.size()));
    j.Member(",\n    ", "time");
    j.List(r.time, [&j](double v) { j.Number(v); });
    j.Member(",\n    ", "load");
    histories(r.loadHistory);
    j.Member(",\n    ", "response");
    histories(r.responseHistory);
    j.Member(",\n    ", "loadSpectrum");
    complexRows(r.load, count);
    j.Member(",\n    ", "responseSpectrum");
    complexRows(r.response, count);
    j.Raw("}");
  } else if (loadType == "random") {
    j.Member(",\n  ", "random");
    j.Member("{", "duration");
    j.Number(model.load.randomDuration);
    j.Member(", ", "frequencyStep");
    j.Number(model.load.frequencyStep);
    j.Member(",\n    ", "statistics");
    j.Raw("[");
    for (std::size_t d = 0; d < 6; ++d) {
      j.Raw(d == 0 ? "\n      {" : ",\n      {");
      const auto& s = r.statistics[d];
      j.Key("apparentHz");
      j.Number(s[0]);
      j.Member(", ", "peakFactor");
      j.Number(s[1]);
      j.Member(", ", "deviation");
      j.Number(s[2]);
      j.Member(", ", "peak");
      j.Number(s[3]);
      j.Raw("}");
    }
    j.Member("],\n    ", "load");
    matrices(r.randomLoad, count);
    j.Member(",\n    ", "response");
    matrices(r.randomResponse, count);
    j.Raw("}");
  }
  if (!model.run.extensions.extraOmegas.empty()) ComposeRefinement(context, model, j);
  j.Raw("\n}\n");
}

}  // namespace

std::size_t SeventeenDigits(char* buffer, double v) {
  // Specified as printf's %.17g, in the standard library's exact integer
  // arithmetic rather than printf's multiprecision one.
  const std::to_chars_result r =
      std::to_chars(buffer, buffer + kSeventeenDigitsSize, v, std::chars_format::general, 17);
  return static_cast<std::size_t>(r.ptr - buffer);
}

std::string ResultsText(const RunContext& context, const AnalysisModel& model) {
  Json j;
  ComposeResults(context, model, j);
  return j.text;
}

namespace {

// Writes the text `compose` makes as FILE: a new file beside FILE, renamed
// over it once complete, so that a reader never sees half a file and a link
// named FILE is replaced, not written through. A failure is reported as the
// `role` file's (the console and the report) and leaves no new file behind.
template <typename Compose>
void WriteJsonFile(RunContext& context, const std::string& file, const char* role, Compose compose) {
  // Only a regular file (or a link, which is replaced) is ever renamed over:
  // a device, FIFO or socket under the name stays as it is, and nothing is
  // created beside it.
  if (NamesASpecialFile(file)) {
    ReportWriteFailure(context, role, file, "not a regular file");
    return;
  }
  std::string temporary = file + ".XXXXXX";
  std::vector<char> pattern(temporary.begin(), temporary.end());
  pattern.push_back('\0');
  const int fd = mkstemp(pattern.data());
  if (fd < 0) {
    ReportWriteFailure(context, role, file, "cannot create a file in its folder");
    return;
  }
  temporary.assign(pattern.data());
  fchmod(fd, 0644);
  bool ok = false;
  try {
    Json j(fd);
    compose(j);
    ok = j.Flush();
  } catch (...) {
    // Nothing of an unfinished file is left behind.
    ::close(fd);
    std::remove(temporary.c_str());
    throw;
  }
  if (::close(fd) != 0) ok = false;
  if (!ok) {
    std::remove(temporary.c_str());
    ReportWriteFailure(context, role, file, "write failed");
    return;
  }
  // Looked at again: the name may have changed while the run went on.
  if (NamesASpecialFile(file)) {
    std::remove(temporary.c_str());
    ReportWriteFailure(context, role, file, "not a regular file");
    return;
  }
  if (std::rename(temporary.c_str(), file.c_str()) != 0) {
    std::remove(temporary.c_str());
    ReportWriteFailure(context, role, file, "cannot replace it");
  }
}

}  // namespace

void WriteResultsFile(RunContext& context, const AnalysisModel& model) {
  if (!context.results.active) return;
  WriteJsonFile(context, model.run.extensions.resultsFileName, "RESULTS",
                [&](Json& j) { ComposeResults(context, model, j); });
}

void StartPileForcesRecord(RunContext& context, const AnalysisModel& model) {
  context.pileForces = PileForcesRecord{};
  context.pileForces.active = !model.run.extensions.pileForcesFileName.empty();
}

std::string PileForcesEntry(double omega, const std::vector<ImpedanceMatrix>& forces) {
  Json j;
  j.text.reserve(64 + forces.size() * 36 * 48);
  j.Raw("{");
  j.Key("omega");
  j.Number(omega);
  j.Member(", ", "hz");
  j.Number(omega / kTwoPi);
  j.Member(",\n     ", "forces");
  j.Raw("[");
  for (std::size_t i = 0; i < forces.size(); ++i) {
    j.Raw(i == 0 ? "\n      " : ",\n      ");
    j.Matrix6(forces[i].data, [&j](const Complex& z) { j.ComplexNumber(z); });
  }
  j.Raw("]}");
  return std::move(j.text);
}

void RecordPileForces(RunContext& context, int step, double omega, std::string entry) {
  PileForcesRecord& r = context.pileForces;
  if (!r.active || step < 1) return;
  At(r.omega, step) = omega;
  At(r.text, step) = std::move(entry);
}

namespace {

// The JSON text of the pile forces record, into j.
void ComposePileForces(const RunContext& context, const AnalysisModel& model, Json& j) {
  const PileForcesRecord& r = context.pileForces;
  const UnitSystem& u = model.units;
  const FoundationModel& fd = model.foundation;
  const bool group = fd.foundationType == kPileFoundation && !r.omega.empty();
  const int piles = group ? model.tables.pileCountInt : 0;
  // The frequencies recorded one after another from the first.
  std::size_t count = 0;
  while (group && count < r.omega.size() && count < r.text.size() && !r.text[count].empty()) ++count;
  j.Member("{\n  ", "schemaVersion");
  j.Member("1,\n  ", "producer");
  j.Member("{", "engine");
  j.String("TREMA2026-COMP");
  j.Member(", ", "version");
  j.String(TREMA_VERSION);
  j.Member("},\n  ", "units");
  j.Member("{", "system");
  j.String(u.unitSystem == kEnglishUnits ? "English" : u.unitSystem == kSiUnits ? "SI" : "none");
  const std::pair<const char*, const std::string*> labels[] = {
      {"length", &u.lengthLabel}, {"force", &u.forceLabel}, {"moment", &u.momentLabel}};
  for (const auto& [key, label] : labels) {
    j.Raw(", ");
    j.Key(key);
    j.String(Trim(*label));
  }
  j.Member(", ", "rotation");
  j.String("rad");
  j.Member(", ", "circularFrequency");
  j.String("rad/s");
  j.Member("},\n  ", "pileGroup");
  j.Raw(fd.foundationType == kPileFoundation ? "true" : "false");
  j.Member(",\n  ", "complete");
  j.Raw(count > 0 && r.complete && count == r.omega.size() ? "true" : "false");
  j.Member(",\n  ", "dof");
  j.Member("[\"X\", \"Y\", \"Z\", \"RX\", \"RY\", \"RZ\"],\n  ", "components");
  j.Member("[\"FX\", \"FY\", \"FZ\", \"MX\", \"MY\", \"MZ\"],\n  ", "headDepth");
  j.Number(fd.cgHeight);
  j.Member(",\n  ", "headCondition");
  j.String(model.tables.headFixedInt != 0 ? "fixed" : "pinned");
  j.Member(",\n  ", "interaction");
  j.Raw(fd.interactionOn != kFlagClear && piles > 1 ? "true" : "false");
  j.Member(",\n  ", "capSideLayers");
  j.Raw(model.tables.sideLayersUsed > 0 ? "true" : "false");
  j.Member(",\n  ", "piles");
  j.Raw("[");
  for (int i = 0; i < piles; ++i) {
    const auto ii = static_cast<std::size_t>(i);
    j.Raw(i == 0 ? "\n    {" : ",\n    {");
    j.Key("number");
    j.Raw(std::to_string(i + 1));
    j.Member(", ", "x");
    j.Number(fd.pileX[ii]);
    j.Member(", ", "y");
    j.Number(fd.pileY[ii]);
    // Rows: the pile's own x, y and z (its axis) in global components; the
    // direction cosines the battered pile's impedance is turned with.
    const bool turned = fd.batteredOn != kFlagClear && fd.pileDirectionAngles[8][ii] != 0.0;
    j.Member(", ", "axes");
    j.Raw("[");
    for (int a = 0; a < 3; ++a) {
      j.Raw(a == 0 ? "[" : ", [");
      for (int b = 0; b < 3; ++b) {
        if (b > 0) j.Raw(", ");
        j.Number(turned ? DirectionCosine(fd.pileDirectionAngles[static_cast<std::size_t>(3 * a + b)][ii])
                        : (a == b ? 1.0 : 0.0));
      }
      j.Raw("]");
    }
    j.Raw("]}");
  }
  j.Raw(piles > 0 ? "\n  ]" : "]");
  j.Member(",\n  ", "frequencies");
  j.Raw("[");
  for (std::size_t n = 0; n < count; ++n) {
    j.Raw(n == 0 ? "\n    " : ",\n    ");
    j.Raw(r.text[n]);
    j.Spill();
  }
  j.Raw(count > 0 ? "\n  ]" : "]");
  j.Raw("\n}\n");
}

}  // namespace

std::string PileForcesText(const RunContext& context, const AnalysisModel& model) {
  Json j;
  ComposePileForces(context, model, j);
  return j.text;
}

void WritePileForcesFile(RunContext& context, const AnalysisModel& model) {
  if (!context.pileForces.active) return;
  WriteJsonFile(context, model.run.extensions.pileForcesFileName, "PILE FORCES",
                [&](Json& j) { ComposePileForces(context, model, j); });
}

}  // namespace trema
