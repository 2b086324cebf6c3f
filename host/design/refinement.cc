/*
 * Builds the list of extra frequencies to ask the engine for, writes it as frequenciesFile text,
 * and merges the computed results back into one sweep. RefinementRequests collects requests in a
 * map keyed by frequency, so they come out sorted and unique. It then drops the deck's own
 * frequencies and thins the list to kMaxRefinementRequests. DesignSweep later combines
 * r.refinement with the deck's sweep, keeping the deck's sample wherever both hold the same
 * frequency.
 */
#include "design/refinement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numeric>

#include "design/derivations.h"

namespace trema::results {
namespace {

// Requests keyed by frequency; the first reason given for a frequency stays.
using RequestMap = std::map<double, std::string>;

void Ask(RequestMap& asked, double omega, const std::string& label) {
  // Non-finite and non-positive frequencies are dropped. emplace leaves an existing entry
  // unchanged, so the first label asked for a frequency is the one kept.
  if (std::isfinite(omega) && omega > 0.0) asked.emplace(omega, label);
}

// Evenly spaced frequencies strictly inside (lo, hi), and their middle.
void AskBetween(RequestMap& asked, double lo, double hi, int count, const std::string& label) {
  if (!(hi > lo)) return;
  // Example: lo = 10, hi = 13 and count = 2 give 11 and 12; neither end is asked.
  for (int k = 1; k <= count; ++k) Ask(asked, lo + (hi - lo) * k / (count + 1.0), label);
}

// The sweep interval around the largest sample of `values` (the two
// neighbours of the largest, or the first or last interval at an edge).
void AskAroundLargest(RequestMap& asked, const std::vector<double>& omega, const std::vector<double>& values,
                      const std::string& label) {
  const std::size_t n = std::min(omega.size(), values.size());
  if (n < 2) return;
  // Only the first n values are searched, and max_element returns the first of several equal
  // largest samples.
  const auto top = static_cast<std::size_t>(std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n)) -
                                            values.begin());
  // A curve whose largest sample is not positive (all zero, or NaN found as the maximum) asks for
  // nothing.
  if (!(values[top] > 0.0)) return;
  // At the first sample the interval is [omega[0], omega[1]]; at the last it is [omega[n-2],
  // omega[n-1]]. Each interval gets 64 points.
  const std::size_t lo = top == 0 ? 0 : top - 1;
  const std::size_t hi = std::min(top + 1, n - 1);
  AskBetween(asked, omega[lo], omega[hi], 2 * kRefinementPointsPerFeature, label);
}

std::string Location(std::size_t point) {
  // Index 0 is the centre of gravity; an index l > 0 names points[l - 1] as "point l".
  return point == 0 ? std::string("centre of gravity") : "point " + std::to_string(point);
}

}  // namespace

std::vector<RefinementRequest> RefinementRequests(const EngineResults& r, const std::vector<Vector3d>& points,
                                                  std::optional<double> operatingOmega) {
  RequestMap asked;
  // Asked first, so the operating speed keeps its own label if a later feature asks for the same
  // frequency.
  if (operatingOmega) Ask(asked, *operatingOmega, "operating speed");
  const std::size_t n = std::min(r.omega.size(), r.stiffness.size());
  if (n == 0) return {};

  for (const NaturalFrequency& mode : NaturalFrequencies(r)) {
    const std::string label = std::string("natural frequency ") + kDofNames[static_cast<std::size_t>(mode.dominant)];
    // The half band is 4|zeta| times omega_n, with the factor held between 2 % and 50 %. Example:
    // zeta = 0.01 and omega_n = 20 rad/s give 0.04 × 20 = 0.8, so 64 points are asked between 19.2
    // and 20.8.
    const double half = std::clamp(4.0 * std::abs(mode.dampingRatio), 0.02, 0.5) * mode.omega;
    Ask(asked, mode.omega, label);
    AskBetween(asked, mode.omega - half, mode.omega + half, 2 * kRefinementPointsPerFeature, label);
    // The sweep interval that holds it, where the crossing was interpolated.
    const auto above = std::upper_bound(r.omega.begin(), r.omega.begin() + static_cast<std::ptrdiff_t>(n), mode.omega);
    // Only a natural frequency strictly inside the sweep has an enclosing interval. Below the
    // first sample, or at or beyond the last, this step is skipped.
    if (above != r.omega.begin() && above != r.omega.begin() + static_cast<std::ptrdiff_t>(n)) {
      AskBetween(asked, *(above - 1), *above, kRefinementPointsPerFeature, label);
    }
  }

  if (r.loadType == LoadType::kHarmonic && r.harmonic.response.size() >= n) {
    std::vector<Vector3d> locations = {r.centreOfGravity};
    locations.insert(locations.end(), points.begin(), points.end());
    for (std::size_t l = 0; l < locations.size(); ++l) {
      // Translations are taken from HarmonicPoint at every location; rotations are taken only at
      // the centre of gravity, from the response itself.
      const HarmonicPointResponse p = HarmonicPoint(r, locations[l]);
      for (int d = 0; d < 3; ++d) {
        std::vector<double> amplitude;
        std::vector<double> velocity;
        for (std::size_t k = 0; k < p.amplitude.size(); ++k) {
          amplitude.push_back(p.amplitude[k](d));
          velocity.push_back(p.velocity[k](d));
        }
        const std::string axis = kDofNames[static_cast<std::size_t>(d)];
        AskAroundLargest(asked, r.omega, amplitude, "peak " + axis + " at " + Location(l));
        AskAroundLargest(asked, r.omega, velocity, "peak velocity " + axis + " at " + Location(l));
      }
    }
    for (int d = 3; d < 6; ++d) {
      std::vector<double> rotation;
      for (std::size_t k = 0; k < n; ++k) rotation.push_back(std::abs(r.harmonic.response[k](d)));
      AskAroundLargest(asked, r.omega, rotation,
                       std::string("peak ") + kDofNames[static_cast<std::size_t>(d)] + " at centre of gravity");
    }
  }

  // The deck's own frequencies need no second computation.
  for (std::size_t k = 0; k < n; ++k) asked.erase(r.omega[k]);

  // Requests are copied out in the map's ascending frequency order, after any frequency exactly
  // equal to a deck sample was erased.
  std::vector<RefinementRequest> out;
  out.reserve(asked.size());
  for (const auto& [omega, label] : asked) out.push_back({omega, label});
  if (out.size() > kMaxRefinementRequests) {
    // Thinned evenly; the operating speed is kept.
    std::vector<RefinementRequest> thinned;
    // Example: 3000 requests and a limit of 1500 give a stride of 2, which keeps every second
    // request in ascending order.
    const double stride = static_cast<double>(out.size()) / static_cast<double>(kMaxRefinementRequests);
    for (std::size_t k = 0; k < kMaxRefinementRequests; ++k) {
      thinned.push_back(out[static_cast<std::size_t>(static_cast<double>(k) * stride)]);
    }
    if (operatingOmega) {
      const bool kept = std::any_of(thinned.begin(), thinned.end(),
                                    [&](const RefinementRequest& q) { return q.omega == *operatingOmega; });
      // If thinning dropped the operating speed, it replaces the last kept request and the list is
      // re-sorted, so the count stays at the limit.
      if (!kept && std::isfinite(*operatingOmega) && *operatingOmega > 0.0) {
        thinned.back() = {*operatingOmega, "operating speed"};
        std::sort(thinned.begin(), thinned.end(),
                  [](const RefinementRequest& a, const RefinementRequest& b) { return a.omega < b.omega; });
      }
    }
    out = std::move(thinned);
  }
  return out;
}

std::string RefinementFileText(const std::vector<RefinementRequest>& requests) {
  std::string text;
  char buffer[64];
  for (const RefinementRequest& q : requests) {
    // %.17g writes enough digits for a double to read back unchanged.
    std::snprintf(buffer, sizeof buffer, "%.17g", q.omega);
    text += buffer;
    if (!q.label.empty()) text += " " + q.label;
    text += "\n";
  }
  return text;
}

EngineResults DesignSweep(const EngineResults& r) {
  const bool harmonic = r.loadType == LoadType::kHarmonic;
  const std::size_t n = std::min(r.omega.size(), r.stiffness.size());
  EngineResults out = r;
  // For non-harmonic loads the result carries no load data, only omega, hz and stiffness.
  if (!harmonic) {
    out.loadType = LoadType::kNone;
    out.harmonic = {};
    out.transient = {};
    out.random = {};
  }
  // Without refinement results, or when the harmonic response is shorter than the sweep, the copy
  // is returned unmerged.
  if (r.refinement.empty() || (harmonic && r.harmonic.response.size() < n)) return out;

  // Sample holds pointers into r, not into out, so clearing out's vectors below leaves these
  // pointers valid.
  struct Sample {
    double omega;
    double hz;
    const Matrix6cd* stiffness;
    const Vector6cd* load;
    const Vector6cd* response;
  };
  std::vector<Sample> samples;
  // Deck entries beyond n, the shorter of omega and stiffness, are not carried into the merged
  // sweep.
  for (std::size_t k = 0; k < n; ++k) {
    samples.push_back({r.omega[k], r.hz[k], &r.stiffness[k], harmonic ? &r.harmonic.appliedLoad[k] : nullptr,
                       harmonic ? &r.harmonic.response[k] : nullptr});
  }
  for (const RefinementFrequency& f : r.refinement) {
    // A refinement frequency without a stiffness is skipped, and for harmonic loads so is one
    // without a response or an applied load.
    if (!f.stiffness || (harmonic && (!f.response || !f.appliedLoad))) continue;
    samples.push_back({f.omega, f.hz, &*f.stiffness, harmonic ? &*f.appliedLoad : nullptr,
                       harmonic ? &*f.response : nullptr});
  }
  // The deck's sample first where both hold a frequency.
  std::stable_sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.omega < b.omega; });
  // unique keeps the first of each run of equal frequencies, which stable_sort left as the deck's
  // sample.
  samples.erase(std::unique(samples.begin(), samples.end(),
                            [](const Sample& a, const Sample& b) { return a.omega == b.omega; }),
                samples.end());
  out.omega.clear();
  out.hz.clear();
  out.stiffness.clear();
  out.harmonic.appliedLoad.clear();
  out.harmonic.response.clear();
  for (const Sample& s : samples) {
    out.omega.push_back(s.omega);
    out.hz.push_back(s.hz);
    out.stiffness.push_back(*s.stiffness);
    if (harmonic) {
      out.harmonic.appliedLoad.push_back(*s.load);
      out.harmonic.response.push_back(*s.response);
    }
  }
  return out;
}

}  // namespace trema::results
