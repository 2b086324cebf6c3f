/*
 * Rebuilds time histories from one-sided spectra and decides how much of a transient record to
 * show. SynthesiseHistory completes the spectrum by conjugate symmetry and sums it directly at
 * every time point, which costs O(n²) operations; ImpactViewEnd scans one magnitude per time row.
 */
#include "views/time_histories.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace trema::host {

std::vector<results::Vector6d> SynthesiseHistory(const std::vector<results::Vector6cd>& spectrum, std::size_t points) {
  const std::size_t n = points;
  std::vector<results::Vector6d> history(n, results::Vector6d::Zero());
  if (n == 0) return history;
  const std::size_t half = n / 2 + 1;
  // The full spectrum of n entries completed by conjugate symmetry.
  std::vector<results::Vector6cd> full(n, results::Vector6cd::Zero());
  for (std::size_t k = 0; k < half && k < n && k < spectrum.size(); ++k) full[k] = spectrum[k];
  for (std::size_t d = 0; d < 6; ++d) {
    const auto i = static_cast<Eigen::Index>(d);
    full[0](i) = std::complex<double>(full[0](i).real(), 0.0);
    if (half - 1 < n) full[half - 1](i) = std::complex<double>(full[half - 1](i).real(), 0.0);
  }
  // For n = 8, half is 5: entries 0 to 4 come from the spectrum, and entries 5, 6 and 7 are the
  // conjugates of 3, 2 and 1, so the sum is real apart from rounding.
  for (std::size_t k = half; k < n; ++k) full[k] = full[n - k].conjugate();
  // The rotation factors exp(+2 pi i j / n), j = 0..n-1, once.
  std::vector<std::complex<double>> turn(n);
  const double step = 2.0 * 3.141592653589793 / static_cast<double>(n);
  for (std::size_t j = 0; j < n; ++j) turn[j] = std::polar(1.0, step * static_cast<double>(j));
  for (std::size_t m = 0; m < n; ++m) {
    results::Vector6cd sum = results::Vector6cd::Zero();
    // (k * m) % n can reuse the table because the exponential repeats every n steps; the result is
    // not divided by n.
    for (std::size_t k = 0; k < n; ++k) sum += full[k] * turn[(k * m) % n];
    history[m] = sum.real();
  }
  return history;
}

double ImpactViewEnd(const std::vector<double>& time, const std::vector<double>& size) {
  if (time.empty() || size.size() != time.size()) return std::nan("");
  double largest = 0.0;
  for (const double v : size) {
    if (std::isfinite(v)) largest = std::max(largest, std::fabs(v));
  }
  if (!(largest > 0.0)) return std::nan("");
  double last = time.front();
  for (std::size_t k = 0; k < time.size(); ++k) {
    if (std::isfinite(size[k]) && std::fabs(size[k]) > 0.05 * largest) last = time[k];
  }
  const double end = time.back();
  // For a 10 s record whose motion last exceeds 5 % at 2 s, the view ends at 3 s; if that happened
  // at 8 s, the view would end at 12 s, past the record's end, so NaN is returned.
  const double view = std::max(1.5 * last, 0.1 * end);
  return view < end ? view : std::nan("");
}

}  // namespace trema::host
