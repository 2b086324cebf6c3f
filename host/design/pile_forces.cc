/*
 * Turns the engine's pile forces file into head forces for each pile for a run's response, and
 * summarises them for the pile designer. ParsePileForces reads the JSON into a PileForceFile: the
 * layout, plus a 6x6 complex matrix per frequency and pile that maps cap motion to head force.
 * DerivePileForces first checks that the file's frequencies match the results. It then multiplies
 * each matrix by the cap's response (harmonic, or transient spectrum), or wraps the random
 * response matrix with it, and rotates the results into each pile's axes. Peaks per pile and force
 * feed Governing, and its picks are cleared below the noise floor.
 */
#include "design/pile_forces.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace trema::results {
namespace {

using nlohmann::json;

// A JSON null reads as NaN, so a null value passes parsing and shows up later as not-a-number. Any
// other non-number throws and aborts the whole parse.
double NumberOf(const json& v) {
  if (v.is_null()) return std::nan("");
  if (!v.is_number()) throw std::runtime_error("a number is expected");
  return v.get<double>();
}

// A size of static_cast<size_t>(-1) accepts a list of any length; any other size must match
// exactly. The list is returned so callers can index it at once.
const json& ListOf(const json& v, std::size_t size, const char* what) {
  if (!v.is_array() || (size != static_cast<std::size_t>(-1) && v.size() != size)) {
    throw std::runtime_error(std::string(what) + " is not a list of the expected length");
  }
  return v;
}

// Each entry must be a pair [real, imaginary]. A short row or a three-element pair throws rather
// than being padded.
Matrix6cd MatrixOf(const json& rows) {
  ListOf(rows, 6, "a 6x6 matrix");
  Matrix6cd m;
  for (std::size_t i = 0; i < 6; ++i) {
    const json& row = ListOf(rows[i], 6, "a matrix row");
    for (std::size_t j = 0; j < 6; ++j) {
      const json& z = ListOf(row[j], 2, "a complex number");
      m(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(j)) = {NumberOf(z[0]), NumberOf(z[1])};
    }
  }
  return m;
}

PileForceFile FromDocument(const json& root) {
  const double version = NumberOf(root.at("schemaVersion"));
  // Only version 1 is accepted. The version goes through NumberOf, so a null version becomes NaN
  // and fails this test too.
  if (version != 1.0) throw std::runtime_error("schema version " + std::to_string(version) + " is not known");
  PileForceFile f;
  f.pileGroup = root.at("pileGroup").get<bool>();
  f.complete = root.at("complete").get<bool>();
  f.headDepth = NumberOf(root.at("headDepth"));
  f.fixedHeads = root.at("headCondition").get<std::string>() == "fixed";
  f.interaction = root.at("interaction").get<bool>();
  f.capSideLayers = root.at("capSideLayers").get<bool>();
  const std::size_t any = static_cast<std::size_t>(-1);
  for (const json& p : ListOf(root.at("piles"), any, "piles")) {
    PileLayout pile;
    pile.number = p.at("number").get<int>();
    pile.x = NumberOf(p.at("x"));
    pile.y = NumberOf(p.at("y"));
    const json& axes = ListOf(p.at("axes"), 3, "a pile's axes");
    for (std::size_t a = 0; a < 3; ++a) {
      const json& row = ListOf(axes[a], 3, "an axis");
      for (std::size_t b = 0; b < 3; ++b) {
        pile.axes(static_cast<Eigen::Index>(a), static_cast<Eigen::Index>(b)) = NumberOf(row[b]);
      }
    }
    f.piles.push_back(pile);
  }
  const json& frequencies = ListOf(root.at("frequencies"), any, "frequencies");
  f.omega.reserve(frequencies.size());
  f.forces.reserve(frequencies.size());
  for (const json& entry : frequencies) {
    f.omega.push_back(NumberOf(entry.at("omega")));
    // Each frequency must carry exactly one matrix per pile listed above, so forces[p][i] lines up
    // with piles[i] for every frequency.
    const json& forces = ListOf(entry.at("forces"), f.piles.size(), "the forces of a frequency");
    std::vector<Matrix6cd> row;
    row.reserve(forces.size());
    for (const json& m : forces) row.push_back(MatrixOf(m));
    f.forces.push_back(std::move(row));
  }
  return f;
}

// Linear interpolation of `values` at `x` on the abscissae `xs`; nothing outside.
std::optional<double> InterpolateAt(const std::vector<double>& xs, const std::vector<double>& values, double x) {
  // Walks the intervals in order and returns on the first one that brackets x. When x falls on a
  // shared sweep point, the earlier interval's end value is used. The second test accepts
  // descending abscissae.
  const std::size_t n = std::min(xs.size(), values.size());
  for (std::size_t k = 1; k < n; ++k) {
    const double x0 = xs[k - 1];
    const double x1 = xs[k];
    if ((x0 <= x && x <= x1) || (x1 <= x && x <= x0)) {
      // A zero-width interval would divide by zero, so its right value is taken instead.
      if (x1 == x0) return values[k];
      return values[k - 1] + (x - x0) / (x1 - x0) * (values[k] - values[k - 1]);
    }
  }
  // A one-point series has no interval, so only an exact hit returns a value. An empty series
  // returns nothing.
  if (n == 1 && xs[0] == x) return values[0];
  return std::nullopt;
}

// The governing pile of each force: the largest peak, and the largest value
// at the operating speed.
std::array<GoverningPile, 6> Governing(const std::vector<std::array<PileForcePeak, 6>>& peaks) {
  // Example: peaks 3, 5, 5 for one force pick pile 1 with value 5, because only a strictly larger
  // value replaces the current pick. With no piles, pile stays -1 and value stays 0.
  std::array<GoverningPile, 6> g{};
  for (std::size_t k = 0; k < 6; ++k) {
    g[k].pile = -1;
    for (std::size_t i = 0; i < peaks.size(); ++i) {
      const PileForcePeak& p = peaks[i][k];
      if (g[k].pile < 0 || p.value > g[k].value) {
        g[k].pile = static_cast<int>(i);
        g[k].value = p.value;
        g[k].at = p.at;
      }
      // Piles with no value at the operating speed are skipped, so operatingPile stays -1 when no
      // pile has one.
      if (p.atOperatingSpeed && (g[k].operatingPile < 0 || *p.atOperatingSpeed > *g[k].atOperatingSpeed)) {
        g[k].operatingPile = static_cast<int>(i);
        g[k].atOperatingSpeed = p.atOperatingSpeed;
      }
    }
  }
  return g;
}

constexpr double kTwoPi = 6.283185307179586;

}  // namespace

std::optional<PileForceFile> ParsePileForces(std::string_view text, std::string& error) {
  try {
    // JSON syntax errors, missing keys and wrong types from at() and get(), and the errors thrown
    // above all end here. Each becomes nothing, with the message prefixed.
    return FromDocument(json::parse(text.begin(), text.end()));
  } catch (const std::exception& e) {
    error = std::string("pile forces file: ") + e.what();
    return std::nullopt;
  }
}

// Identity, plus the couplings of the three rotations (columns 3 to 5) into the three
// translations, taken from the head's plan position and depth h. Example: x = 2, y = 0, h = 1 and
// a unit rotation about z (u5 = 1) give d = (0, -2, 0, 0, 0, 1).
Matrix6d PileHeadTransform(double x, double y, double h) {
  Matrix6d t = Matrix6d::Identity();
  t(0, 4) = -h;
  t(0, 5) = y;
  t(1, 3) = h;
  t(1, 5) = -x;
  t(2, 3) = -y;
  t(2, 4) = x;
  return t;
}

// Block diagonal with the same 3x3 in both blocks, so forces and moments turn alike. Because the
// rows are the pile's axes in global components, R f gives f's components along those axes.
Matrix6d PileAxesRotation(const PileLayout& pile) {
  Matrix6d r = Matrix6d::Zero();
  r.topLeftCorner<3, 3>() = pile.axes;
  r.bottomRightCorner<3, 3>() = pile.axes;
  return r;
}

std::vector<double> SpectrumHistory(const std::vector<std::complex<double>>& spectrum, std::size_t n) {
  std::vector<double> out(n, 0.0);
  if (n == 0) return out;
  // Bins 0 to n/2 are the solved ones; input bins that are missing stay zero. Example: n = 4
  // copies bins 0, 1 and 2, sets bin 3 to the conjugate of bin 1, and makes bins 0 and 2 real.
  const std::size_t solved = n / 2 + 1;
  std::vector<std::complex<double>> full(n);
  for (std::size_t k = 0; k < solved && k < spectrum.size(); ++k) full[k] = spectrum[k];
  for (std::size_t k = solved; k < n; ++k) full[k] = std::conj(full[n - k]);
  full[0] = full[0].real();
  if (n % 2 == 0) full[solved - 1] = full[solved - 1].real();
  // X_m = sum_k x_k exp(+2 pi i k m / n); the real part of each row. A
  // direct sum over the unit roots, taken from one table (n <= 1024).
  std::vector<std::complex<double>> roots(n);
  for (std::size_t k = 0; k < n; ++k) {
    const double a = kTwoPi * static_cast<double>(k) / static_cast<double>(n);
    roots[k] = {std::cos(a), std::sin(a)};
  }
  // Each output row costs n complex products, so the whole record costs n squared.
  for (std::size_t m = 0; m < n; ++m) {
    double sum = 0.0;
    std::size_t at = 0;
    for (std::size_t k = 0; k < n; ++k) {
      sum += (full[k] * roots[at]).real();
      // `at` steps through k*m modulo n by addition, picking the table root for exp(2πi k m / n)
      // without a multiplication.
      at += m;
      if (at >= n) at -= n;
    }
    out[m] = sum;
  }
  return out;
}

PileForceResponse DerivePileForces(const EngineResults& r, PileForceFile file, std::optional<double> operatingHz) {
  PileForceResponse out;
  out.loadType = r.loadType;
  const std::size_t piles = file.piles.size();
  // Only frequencies present in both the file and the results are used; a shorter file trims the
  // response rather than failing.
  const std::size_t n = std::min(file.forces.size(), r.omega.size());
  for (const PileLayout& p : file.piles) out.anyBattered = out.anyBattered || p.Battered();
  // With no pile group, no piles or no common frequency, the layout comes back with available
  // false and no note.
  if (!file.pileGroup || piles == 0 || n == 0) {
    out.file = std::move(file);
    return out;
  }
  for (std::size_t p = 0; p < n; ++p) {
    // The negated test makes a NaN frequency on either side count as a mismatch. The tolerance is
    // relative above 1 rad/s and an absolute 1e-12 below it.
    if (!(std::abs(file.omega[p] - r.omega[p]) <= 1e-12 * std::max(1.0, std::abs(r.omega[p])))) {
      out.note = "the pile forces file does not hold the frequencies of the results";
      out.file = std::move(file);
      return out;
    }
  }
  out.omega.assign(r.omega.begin(), r.omega.begin() + static_cast<std::ptrdiff_t>(n));
  std::vector<Matrix6d> rotation(piles);
  for (std::size_t i = 0; i < piles; ++i) rotation[i] = PileAxesRotation(file.piles[i]);
  out.global.assign(piles, {});
  out.local.assign(piles, {});
  // NaN when no operating speed is given; it is read only under operatingHz below.
  const double operatingOmega = operatingHz ? *operatingHz * kTwoPi : std::nan("");

  // Per pile, per force: the values whose peak is wanted, over the sweep or the record.
  std::vector<std::array<std::vector<double>, 6>> globalValues(piles);
  std::vector<std::array<std::vector<double>, 6>> localValues(piles);

  if (r.loadType == LoadType::kHarmonic || r.loadType == LoadType::kTransient) {
    const std::vector<Vector6cd>& u =
        r.loadType == LoadType::kHarmonic ? r.harmonic.response : r.transient.responseSpectrum;
    // m is shorter than n when the response holds fewer frequencies, and every vector built below
    // then has m entries.
    const std::size_t m = std::min(n, u.size());
    out.harmonic.assign(m, std::vector<Vector6cd>(piles));
    for (std::size_t p = 0; p < m; ++p) {
      // The head force of a pile at one frequency is its 6x6 matrix times the cap's six complex
      // motions at that frequency.
      for (std::size_t i = 0; i < piles; ++i) out.harmonic[p][i] = file.forces[p][i] * u[p];
    }
    if (r.loadType == LoadType::kHarmonic) {
      for (std::size_t i = 0; i < piles; ++i) {
        for (std::size_t p = 0; p < m; ++p) {
          const Vector6cd f = out.harmonic[p][i];
          // The rotation is real, so the complex cast turns real and imaginary parts alike.
          // Magnitudes are taken per component afterwards.
          const Vector6cd l = rotation[i].cast<std::complex<double>>() * f;
          for (std::size_t k = 0; k < 6; ++k) {
            globalValues[i][k].push_back(std::abs(f(static_cast<Eigen::Index>(k))));
            localValues[i][k].push_back(std::abs(l(static_cast<Eigen::Index>(k))));
          }
        }
      }
    } else {
      const std::size_t rows = r.transient.time.size();
      out.time = r.transient.time;
      out.history.assign(rows, std::vector<Vector6d>(piles, Vector6d::Zero()));
      std::vector<std::complex<double>> spectrum(m);
      for (std::size_t i = 0; i < piles; ++i) {
        for (Eigen::Index k = 0; k < 6; ++k) {
          for (std::size_t p = 0; p < m; ++p) spectrum[p] = out.harmonic[p][i](k);
          // Each force component of each pile is transformed on its own, into as many rows as the
          // response's time list.
          const std::vector<double> h = SpectrumHistory(spectrum, rows);
          for (std::size_t t = 0; t < rows; ++t) out.history[t][i](k) = h[t];
        }
        for (std::size_t t = 0; t < rows; ++t) {
          // Local values are formed from the real history at each row, not from the spectra.
          const Vector6d l = rotation[i] * out.history[t][i];
          for (std::size_t k = 0; k < 6; ++k) {
            globalValues[i][k].push_back(std::abs(out.history[t][i](static_cast<Eigen::Index>(k))));
            localValues[i][k].push_back(std::abs(l(static_cast<Eigen::Index>(k))));
          }
        }
      }
    }
    // Peaks: between sweep points for a harmonic sweep, the largest row of a history.
    const auto summarise = [&](const std::array<std::vector<double>, 6>& values, std::array<PileForcePeak, 6>& peaks,
                               const std::array<double, 6>& reference) {
      for (std::size_t k = 0; k < 6; ++k) {
        const std::vector<double>& v = values[k];
        PileForcePeak& peak = peaks[k];
        if (r.loadType == LoadType::kHarmonic) {
          const ResponsePeak found = FindPeak(out.omega, v, reference[k]);
          // "No response" is a zero force here: the peak is the largest sample.
          const auto largest = std::max_element(v.begin(), v.end());
          // When FindPeak reports no response, the largest sample stands in, with at 0 and no edge
          // flag. An empty list gives 0.
          peak.value = found.response ? found.value : (largest != v.end() ? *largest : 0.0);
          peak.at = found.response ? found.omega : 0.0;
          peak.atEdge = found.response && found.atEdge;
          if (operatingHz) peak.atOperatingSpeed = InterpolateAt(out.omega, v, operatingOmega);
        } else {
          // For a transient, the peak is the first row of largest magnitude and at is its time. An
          // empty history leaves the defaults in place.
          const auto largest = std::max_element(v.begin(), v.end());
          if (largest != v.end()) {
            peak.value = *largest;
            const auto row = static_cast<std::size_t>(largest - v.begin());
            peak.at = row < out.time.size() ? out.time[row] : 0.0;
          }
        }
      }
    };
    // The noise floor of each force is set by its largest value over all piles.
    std::array<double, 6> globalReference{};
    std::array<double, 6> localReference{};
    // For each force, the largest magnitude over all piles and samples, with global and local kept
    // apart. FindPeak judges each pile against this value.
    for (std::size_t i = 0; i < piles; ++i) {
      for (std::size_t k = 0; k < 6; ++k) {
        for (double v : globalValues[i][k]) globalReference[k] = std::max(globalReference[k], v);
        for (double v : localValues[i][k]) localReference[k] = std::max(localReference[k], v);
      }
    }
    for (std::size_t i = 0; i < piles; ++i) {
      summarise(globalValues[i], out.global[i], globalReference);
      summarise(localValues[i], out.local[i], localReference);
    }
  } else if (r.loadType == LoadType::kRandom) {
    const std::size_t m = std::min(n, r.random.response.size());
    out.density.assign(m, std::vector<Vector6d>(piles));
    out.localDensity.assign(m, std::vector<Vector6d>(piles));
    for (std::size_t p = 0; p < m; ++p) {
      for (std::size_t i = 0; i < piles; ++i) {
        // The random response spectral matrix maps to head forces as F S F^H. Its real diagonal
        // gives the auto spectral density of each force.
        const Matrix6cd s = file.forces[p][i] * r.random.response[p] * file.forces[p][i].adjoint();
        const Matrix6cd rot = rotation[i].cast<std::complex<double>>();
        // The rotation is real, so its transpose is its adjoint, and this is the same product in
        // the pile's axes.
        const Matrix6cd sl = rot * s * rot.transpose();
        out.density[p][i] = s.diagonal().real();
        out.localDensity[p][i] = sl.diagonal().real();
      }
    }
    const std::vector<double> w(out.omega.begin(), out.omega.begin() + static_cast<std::ptrdiff_t>(m));
    std::vector<double> s(m);
    for (std::size_t i = 0; i < piles; ++i) {
      for (std::size_t k = 0; k < 6; ++k) {
        for (int local = 0; local < 2; ++local) {
          const auto& densities = local != 0 ? out.localDensity : out.density;
          for (std::size_t p = 0; p < m; ++p) s[p] = densities[p][i](static_cast<Eigen::Index>(k));
          // Each diagonal component is treated as its own spectrum over the common frequencies.
          // The statistics give the expected peak and the deviation; at stays 0.
          const RandomStatistics st = SpectrumStatistics(s, w, r.random.frequencyStep, r.random.duration);
          PileForcePeak& peak = local != 0 ? out.local[i][k] : out.global[i][k];
          peak.value = st.peak;
          peak.deviation = st.deviation;
        }
      }
    }
  } else {
    out.file = std::move(file);
    return out;
  }
  out.governingGlobal = Governing(out.global);
  out.governingLocal = Governing(out.local);
  // A force below the noise floor of the largest force (or moment) of any
  // pile is no force: it has no governing pile.
  for (auto* governing : {&out.governingGlobal, &out.governingLocal}) {
    // Forces (k 0 to 2) and moments (k 3 to 5) get separate floors, so a governing moment is
    // compared only with the largest governing moment. When all three forces are zero, each test 0
    // > 0 fails and all three are cleared.
    double largest[2] = {0.0, 0.0};
    for (std::size_t k = 0; k < 6; ++k) largest[k / 3] = std::max(largest[k / 3], (*governing)[k].value);
    for (std::size_t k = 0; k < 6; ++k) {
      GoverningPile& g = (*governing)[k];
      // The negated comparison clears a NaN value as well.
      if (!(g.value > kNoiseFloor * largest[k / 3])) {
        g.pile = -1;
        g.operatingPile = -1;
        g.atOperatingSpeed.reset();
      }
    }
  }
  out.available = true;
  // The matrices are released only here, after every response is formed; callers see just the
  // layout in out.file.
  file.forces.clear();
  file.forces.shrink_to_fit();
  out.file = std::move(file);
  return out;
}

}  // namespace trema::results
