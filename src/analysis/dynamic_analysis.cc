#include "analysis/dynamic_analysis.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "analysis/harmonic_response.h"
#include "analysis/pile_step.h"
#include "analysis/plot_data.h"
#include "analysis/random_response.h"
#include "analysis/results_file.h"
#include "analysis/side_layers.h"
#include "analysis/transient_response.h"
#include "impedance/footing_impedance.h"
#include "impedance/pile_group.h"
#include "impedance/pile_head_forces.h"
#include "impedance/rigid_transform.h"
#include "model/constants.h"
#include "numerics/complex_solver.h"
#include "numerics/parallel_for.h"
#include "report/report_frame.h"

namespace trema {
namespace {

constexpr double kFirstTransientOmega = SingleConstant(0.01f);  // stands for the zero frequency
constexpr double kLowestOmega = SingleConstant(0.0001f);        // stands for a frequency <= 0
constexpr double kDampingReduction = SingleConstant(0.7f);

// The frequency list of the run.
struct FrequencyPlan {
  int count = 0;           // N; negative when the maximum is below the minimum
  int transientPoints = 0; // n_p of a transient load
};

// Builds the number of frequencies, refusing a count that the tables cannot
// hold before any work is done. The count is formed in double precision so
// that a tiny step or a non-finite range cannot make it explode.
bool PlanFrequencies(RunContext& context, AnalysisModel& model, FrequencyPlan& plan) {
  LoadCase& load = model.load;
  const int report = model.run.reportChannel;
  if (load.loadType == kTransientLoad) {
    plan.transientPoints = NearestInt(load.transientPointCount);
    if (plan.transientPoints > kMaxTransientPoints) {
      context.io.Write(report,
                     "/,/,1X,'*** NUMBER OF TIME POINTS (',I10,') EXCEEDS 1024 - PROGRAM WILL NOT EXECUTE ***',)",
                     {plan.transientPoints});
      return false;
    }
    // The frequency grid divides by the record duration.
    const double duration = load.transientTimeStep * static_cast<double>(plan.transientPoints);
    if (!(duration > 0.0) || !std::isfinite(duration)) {
      context.io.Write(report,
                     "/,/,1X,'*** TIME INTERVAL BETWEEN POINTS (',1P,E10.3,') MUST BE POSITIVE',"
                     "' - PROGRAM WILL NOT EXECUTE ***',)",
                     {load.transientTimeStep});
      return false;
    }
    plan.count = plan.transientPoints / 2 + 1;
    return true;
  }

  if (load.frequencyStep == 0.0) load.frequencyStep = 1.0;
  const double exact = (load.maxFrequency - load.minFrequency) / load.frequencyStep + 1.0;
  if (!std::isfinite(exact)) {
    context.io.Write(report,
                   "/,/,1X,'*** FREQUENCY RANGE AND STEP GIVE NO FINITE NUMBER OF FREQUENCIES',"
                   "' - PROGRAM WILL NOT EXECUTE ***',)");
    return false;
  }
  plan.count = NearestInt(exact);
  const int capacity = load.loadType == kRandomLoad ? kMaxRandomPoints : kMaxFrequencies;
  if (plan.count > capacity) {
    context.io.Write(report,
                   "/,/,1X,'*** NUMBER OF FREQUENCIES (',I10,') EXCEEDS',I4,' - PROGRAM WILL NOT EXECUTE ***',)",
                   {plan.count, capacity});
    return false;
  }
  // Random loads have spectra at their n_r points only (one point gives a
  // step of max - min and would otherwise ask for a second, empty point).
  if (load.loadType == kRandomLoad) plan.count = std::min(plan.count, std::max(NearestInt(load.randomPointCount), 1));
  return true;
}

// Why the dynamic stiffness of a frequency could not be formed.
struct StepStatus {
  bool halfSpaceRefused = false;           // half-space without shear wave velocity
  PileStepStatus pile = PileStepStatus::kOk;
  bool ok() const { return !halfSpaceRefused && pile == PileStepStatus::kOk; }
};

// The foundation impedance proper about the centre of gravity at omega, into
// k (without the side layers). Reads the model only, so that several
// frequencies can be computed at once; failures are reported by the caller.
// `pileForces`, when given, receives the head forces of a pile group's piles.
StepStatus FoundationImpedance(const AnalysisModel& model, double omega, GroupSolver solver, ImpedanceMatrix& k,
                               PileHeadForces* pileForces = nullptr) {
  k.Clear();
  StepStatus status;
  const FoundationModel& foundation = model.foundation;
  const SoilProfile& soil = model.soil;
  const double g = model.units.gravity;
  ImpedanceMatrix local;

  switch (foundation.foundationType) {
    case kPileFoundation:
    case kMultilayerFooting:
      status.pile = ComputePileFoundationImpedance(model, omega, k, solver, pileForces);
      break;
    case kStratumFooting: {
      const StratumImpedances s = StratumFootingImpedance(
          omega, foundation.stratumEmbedment, foundation.stratumDepth, soil.stratumPoisson, soil.stratumDamping,
          soil.stratumUnitWeight, soil.stratumVs, g, foundation.stratumRadii);
      local(kX, kX) = s.horizontal;
      local(kY, kY) = s.horizontal;
      local(kX, kRy) = s.couplingXRy;
      local(kRy, kX) = s.couplingXRy;
      local(kY, kRx) = s.couplingYRx;
      local(kRx, kY) = s.couplingYRx;
      local(kZ, kZ) = s.vertical;
      local(kRx, kRx) = s.rockingX;
      local(kRy, kRy) = s.rockingY;
      local(kRz, kRz) = s.torsion;
      k = RigidTransform(local, ReferenceTransform(foundation, 0.0));
      break;
    }
    case kHalfSpaceFooting: {
      const double vs = soil.belowVs;
      if (!(vs > 0.0)) {
        status.halfSpaceRefused = true;
        break;
      }
      const double r0 = foundation.equivalentRadius;
      const double rx = foundation.rockingRadiusX;
      const double ry = foundation.rockingRadiusY;
      const double rt = foundation.torsionRadius;
      const double a0 = omega * r0 / vs;
      const DiscFunctions s = DiscImpedance(a0, soil.belowPoisson, soil.belowDamping, r0, rx, ry, rt);
      const double shear = vs * vs * soil.belowUnitWeight / g;
      local(kX, kX) = shear * r0 * s.horizontal;
      local(kY, kY) = shear * r0 * s.horizontal;
      local(kZ, kZ) = shear * r0 * s.vertical;
      local(kRx, kRx) = shear * (rx * rx * rx) * s.rockingX;
      local(kRy, kRy) = shear * (ry * ry * ry) * s.rockingY;
      local(kRz, kRz) = shear * (rt * rt * rt) * s.torsion;
      k = RigidTransform(local, ReferenceTransform(foundation, 0.0));
      break;
    }
    default:
      break;  // no foundation type: the input check lets no such run through
  }
  return status;
}

// The report message of a frequency whose stiffness could not be formed.
void ReportStepFailure(RunContext& context, const AnalysisModel& model, const StepStatus& status, double omega) {
  if (status.halfSpaceRefused) {
    context.io.Write(model.run.reportChannel,
                   "/,/,1X,'***INADMISSABLE VALUE FOR SHEAR WAVE ','VELOCITY OF HALF-SPACE (',1P,E9.2,') ***',/,"
                   "1X,'***PROGRAM WILL NOT EXECUTE***',)",
                   {model.soil.belowVs});
  } else {
    ReportPileStepFailure(context, model, status.pile, omega);
  }
}

// The stored stiffness is single precision and the soil damping is reduced
// by 0.7 in the ten principal terms: the diagonal and the horizontal-rocking
// couplings.
void RoundPrincipalTerms(ImpedanceMatrix& k) {
  static constexpr std::array<std::array<int, 2>, 10> kPrincipal{{
      {kX, kX}, {kY, kY}, {kZ, kZ}, {kRx, kRx}, {kRy, kRy}, {kRz, kRz}, {kY, kRx}, {kRx, kY}, {kX, kRy}, {kRy, kX}}};
  for (const auto& [i, j] : kPrincipal) {
    const Complex z = k(i, j);
    k(i, j) = Complex(single(z.real()), single(z.imag() * kDampingReduction));
  }
}

// The piles' head forces with the soil damping reduced as the analysis
// reduces it in the stiffness: the imaginary part of every force times 0.7.
// Their sum at the centre of gravity is then the stiffness the response uses
// in its principal terms, and in the others wherever those have no damping
// (every term but the principal ones vanishes for a group symmetric about
// both axes through the reference point). A share reduced term by term as
// the stiffness is would put bending moments into pinned heads.
void ReducePileDamping(PileHeadForces& forces) {
  for (ImpedanceMatrix& p : forces) {
    for (Complex& z : p.data) z = Complex(z.real(), z.imag() * kDampingReduction);
  }
}

// Steps of one frequency that depend on omega and the model's data only:
// the dynamic stiffness before the mass subtraction into k. `foundation`
// receives the foundation impedance proper, unless `kept` says it already
// holds it (from the first pass); the side layers are added when asked; then
// the principal terms are rounded and their damping reduced.
StepStatus StiffnessAt(const AnalysisModel& model, double omega, bool kept, bool sideLayers, GroupSolver solver,
                       ImpedanceMatrix& foundation, ImpedanceMatrix& k, PileHeadForces* pileForces = nullptr) {
  if (!kept) {
    const StepStatus status = FoundationImpedance(model, omega, solver, foundation, pileForces);
    if (!status.ok()) return status;
  }
  k = foundation;
  if (sideLayers) AddSideLayerImpedance(model, omega, k);
  RoundPrincipalTerms(k);
  return {};
}

// The most threads a pass may use: the model's setting, else TREMA_THREADS,
// else the machine's cores; one on the reference path; within the memory of
// a group with interaction. `plan`: the pair table prepared for a group with
// interaction, or null.
int ThreadLimit(const AnalysisModel& model, int frequencies, const PileGroupPlan* plan) {
  const FrequencyPoolOptions& options = model.execution.pool;
  int threads = AvailableThreads(model.execution.threads, model.execution.referencePath);
  // Each thread of a group with interaction keeps its own working storage
  // (the flexibility matrix of order 2n for fixed heads, the factors of each
  // class of pairs, the packing panels): keep their sum within the budget.
  const bool piles = model.foundation.foundationType == kPileFoundation;
  const int pileCount = model.tables.pileCountInt;
  if (piles && model.foundation.interactionOn != kFlagClear && pileCount > 1) {
    const double order = 2.0 * pileCount;
    const double pairs = 0.5 * pileCount * (pileCount - 1.0);
    const double classes = plan != nullptr ? static_cast<double>(plan->DistinctPairInputs()) : pairs;
    const double bytesPerThread = 16.0 * order * order + 112.0 * classes + 4.0 * 1024.0 * 1024.0;
    threads = std::min(threads, std::max(1, static_cast<int>(options.groupMemoryBudgetBytes / bytesPerThread)));
  }
  return std::clamp(threads, 1, std::max(1, std::min(frequencies, options.maxThreads)));
}

// Seconds that one frequency surely takes, known before any is computed: the
// factorisations of the flexibility systems of a group with interaction
// (order n for the vertical motion, n or 2n with fixed heads for each
// lateral one) at a rate above any core's. 0 when nothing is known.
double LeastSecondsPerFrequency(const AnalysisModel& model) {
  const int n = model.tables.pileCountInt;
  if (model.foundation.foundationType != kPileFoundation || model.foundation.interactionOn == kFlagClear || n < 2) {
    return 0.0;
  }
  const double vertical = static_cast<double>(n);
  const double lateral = model.tables.headFixedInt != 0 ? 2.0 * vertical : vertical;
  const auto factorisation = [](double m) { return 4.0 * m * m * m / 3.0; };
  return (factorisation(vertical) + 2.0 * factorisation(lateral)) / model.execution.pool.flopRateBound;
}

// The first-pass stiffness of every frequency, computed on several threads.
// Each frequency is computed exactly as it would be alone, so the results do
// not depend on the number of threads; the caller consumes them in order.
struct PassResult {
  std::vector<ImpedanceMatrix> foundation;  // before the side layers
  // With side layers, rounded; empty without side layers, where the stiffness
  // is the foundation impedance rounded (StiffnessAt).
  std::vector<ImpedanceMatrix> stiffness;
  std::vector<StepStatus> status;
  // The pile forces file's entry of each frequency (the head forces of a
  // pile group's piles), when that file is named (sized by the caller); else
  // empty.
  std::vector<std::string> pileForces;
};

// Threads over the frequencies of a pass, sized to the work by the model's
// FrequencyPoolOptions. The calling thread computes frequencies in order and
// measures them; helper threads (at most ThreadLimit - 1) are started once
// the frequencies left are known to take at least `threadWorkSeconds` per
// thread that would share them, since a thread costs its start and fresh
// memory of its own. The first frequency is measured apart from the others
// (it also pays for what the run does once), and the later ones by the
// quickest, so that a short pass does not start helpers it cannot use. A
// pass of a few milliseconds therefore stays on the calling thread (without
// asking the machine for its cores), and one known to be long from the start
// (LeastSecondsPerFrequency) takes every thread at once.
class FrequencyPool {
 public:
  FrequencyPool(const AnalysisModel& model, std::size_t count, const PileGroupPlan* plan)
      : model_(model),
        count_(count),
        threadWork_(model.execution.pool.threadWorkSeconds),
        once_(model.execution.pool.firstFrequencyOnceSeconds),
        least_(LeastSecondsPerFrequency(model)),
        plan_(plan) {}

  FrequencyPool(const FrequencyPool&) = delete;
  FrequencyPool& operator=(const FrequencyPool&) = delete;

  // Runs compute(i) for the frequency indexes in order of their start until
  // one returns false (later ones are then not needed), and on the calling
  // thread consume(i) for each computed frequency in order, as soon as it and
  // all before it are computed: between the calling thread's own
  // frequencies while helpers compute ahead, and for those left once all
  // threads have ended. A consume that returns false stops the pass (no
  // further frequency is started or consumed). Rethrows the first failure of
  // any thread once all have ended. Group solutions reuse each thread's
  // storage from one frequency to the next.
  template <typename Compute, typename Consume>
  void Run(Compute compute, Consume consume) {
    ready_ = std::make_unique<std::atomic<bool>[]>(count_);
    const auto computeAndMark = [&](std::size_t i) {
      const bool go = compute(i);
      ready_[i].store(true, std::memory_order_release);
      return go;
    };
    const auto helper = [&](std::size_t t) {
      try {
        const PileGroupScratch scratch(plan_);
        for (std::size_t i = next_++; i < count_ && !failed_; i = next_++) {
          if (!computeAndMark(i)) failed_ = true;
        }
      } catch (...) {
        errors_[t] = std::current_exception();
        failed_ = true;
      }
    };
    std::size_t consumed = 0;
    bool stopped = false;
    // Consumes the computed frequencies that follow those consumed.
    const auto consumeReady = [&] {
      while (!stopped && consumed < count_ && ready_[consumed].load(std::memory_order_acquire)) {
        if (!consume(consumed)) {
          stopped = true;
          failed_ = true;
        }
        ++consumed;
      }
    };
    try {
      const PileGroupScratch scratch(plan_);
      const double known = least_ * static_cast<double>(count_);
      if (threadWork_ <= 0.0 || known > 0.0) Grow(known, helper);
      std::size_t done = 0;
      double quickest = 0.0;
      for (std::size_t i = next_++; i < count_ && !failed_; i = next_++) {
        const auto before = std::chrono::steady_clock::now();
        if (!computeAndMark(i)) failed_ = true;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
        ++done;
        if (!grown_) {
          // The frequencies not yet taken, each at the time of the quickest
          // done here after the first (on a busy machine one may be held up
          // for long). The first also pays for what a run does once (code
          // and data brought in, the working tables formed), often many
          // times the time of a later frequency: on its own it counts only
          // for what it took beyond that.
          const std::size_t taken = std::min(next_.load(), count_);
          const auto left = static_cast<double>(count_ - taken);
          if (done == 1) {
            Grow((seconds - once_) * left, helper);
          } else {
            quickest = done == 2 ? seconds : std::min(quickest, seconds);
            Grow(quickest * left, helper);
          }
        }
        consumeReady();
      }
    } catch (...) {
      failed_ = true;
      Join();
      throw;
    }
    Join();
    for (const std::exception_ptr& e : errors_) {
      if (e) std::rethrow_exception(e);
    }
    consumeReady();
  }

 private:
  // Starts the helpers that `seconds` of work left give enough to do, once;
  // a thread the system refuses leaves the work to those running.
  template <typename Helper>
  void Grow(double seconds, Helper& helper) {
    if (grown_ || failed_) return;
    // Fewer than two shares of work need no helper, whatever the limit.
    if (threadWork_ > 0.0 && !(seconds / threadWork_ >= 2.0)) return;
    const int limit = std::max(ThreadLimit(model_, static_cast<int>(count_), plan_), 1);
    const double shares = threadWork_ > 0.0 ? seconds / threadWork_ : static_cast<double>(limit);
    const auto wanted = static_cast<int>(std::min(shares, static_cast<double>(limit))) - 1;
    if (wanted < 1) return;
    grown_ = true;
    errors_.resize(static_cast<std::size_t>(limit));
    helpers_.reserve(static_cast<std::size_t>(wanted));
    try {
      for (int t = 1; t <= wanted; ++t) helpers_.emplace_back(helper, static_cast<std::size_t>(t));
    } catch (const std::system_error&) {
    }
  }

  void Join() {
    for (std::thread& th : helpers_) th.join();
    helpers_.clear();
  }

  const AnalysisModel& model_;
  std::size_t count_;
  double threadWork_;
  double once_;
  double least_;
  const PileGroupPlan* plan_;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> failed_{false};
  std::unique_ptr<std::atomic<bool>[]> ready_;  // per frequency: computed
  bool grown_ = false;
  std::vector<std::thread> helpers_;
  std::vector<std::exception_ptr> errors_;
};

// `consume(i)` (on the calling thread, in frequency order) takes each
// frequency's stiffness from `result` as soon as it is computed.
template <typename Consume>
void ComputeFirstPass(const AnalysisModel& model, const std::vector<double>& omegas, bool sideLayers,
                      GroupSolver solver, const PileGroupPlan* plan, bool stopAtFailure, PassResult& result,
                      Consume consume) {
  const std::size_t count = omegas.size();
  result.foundation.resize(count);
  if (sideLayers) result.stiffness.resize(count);
  result.status.resize(count);
  FrequencyPool pool(model, count, plan);
  pool.Run(
      [&](std::size_t i) {
        PileHeadForces pileForces;
        PileHeadForces* forces = result.pileForces.empty() ? nullptr : &pileForces;
        if (sideLayers) {
          result.status[i] =
              StiffnessAt(model, omegas[i], false, true, solver, result.foundation[i], result.stiffness[i], forces);
        } else {
          result.status[i] = FoundationImpedance(model, omegas[i], solver, result.foundation[i], forces);
        }
        if (forces != nullptr && result.status[i].ok()) {
          ReducePileDamping(pileForces);
          result.pileForces[i] = PileForcesEntry(omegas[i], pileForces);
        }
        // Later frequencies of the sweep are not needed once one has failed.
        return result.status[i].ok() || !stopAtFailure;
      },
      consume);
}

// Damping constants CXX, CYY, CWW, CPPX, CPPY, CZT, CXP, CYP; the rocking
// constants are taken as absolute values.
std::array<double, 8> DampingConstants(const ImpedanceMatrix& k, double omega) {
  return {k(kX, kX).imag() / omega,
          k(kY, kY).imag() / omega,
          k(kZ, kZ).imag() / omega,
          std::fabs(k(kRx, kRx).imag() / omega),
          std::fabs(k(kRy, kRy).imag() / omega),
          k(kRz, kRz).imag() / omega,
          k(kY, kRx).imag() / omega,
          k(kRy, kX).imag() / omega};
}

void WriteProgressLine(RunContext& context, int step, double hz) {
  context.io.Write(kProgressChannel, "/,1X,'N :',I5,'  , FREQUENCY : ',F12.4,' Hz ',)", {step, hz});
}

// Stiffness and damping constants of the first pass, in the report and the
// plot data file.
void WriteConstants(RunContext& context, const AnalysisModel& model, const ImpedanceMatrix& k, double omega, double hz,
                    const std::array<double, 8>& c) {
  const UnitSystem& u = model.units;
  const double stiffness[8] = {k(kX, kX).real(),  k(kY, kY).real(),   k(kZ, kZ).real(),
                               k(kRx, kRx).real(), k(kRy, kRy).real(), k(kRz, kRz).real(),
                               k(kY, kRx).real(), k(kRy, kX).real()};
  context.io.Write(
      model.run.reportChannel,
      "/,/,1X,'FREQUENCY  -  ',F12.4,' Hz ','(',F12.4,' rad./sec.)',/,1X,9(,'*',),/,/,1X,'STIFFNESS CONSTANTS (K)',/,"
      "1X,23(,'*',),/,/,1X,'HORIZONTAL TRANSLATION (KXX) ..',1P,E13.5,1X,A5,/,1X,'HORIZONTAL TRANSLATION (KYY) ..',1P,"
      "E13.5,1X,A5,/,1X,'VERTICAL TRANSLATION (KWW)  ...',1P,E13.5,1X,A5,/,1X,'ROTATION (KPPX) .............. ',1P,"
      "E13.5,1X,A9,/,1X,'ROTATION (KPPY)  ..............',1P,E13.5,1X,A9,/,1X,'TORSION (KZT)  ................',1P,"
      "E13.5,1X,A9,/,1X,'CROSS-STIFFNESS (KXP)  ........',1P,E13.5,1X,A6,/,1X,'CROSS-STIFFNESS (KYP) ........ ',1P,"
      "E13.5,1X,A6,/,/,1X,'DAMPING CONSTANTS (C)',/,1X,21(,'*',),/,/,1X,'HORIZONTAL TRANSLATION (CXX) ..',1P,E13.5,"
      "1X,A13,/,1X,'HORIZONTAL TRANSLATION (CYY) ..',1P,E13.5,1X,A13,/,1X,'VERTICAL TRANSLATION (CWW)  ...',1P,E13.5,"
      "1X,A13,/,1X,'ROTATION (CPPX)  ..............',1P,E13.5,1X,A16,/,1X,'ROTATION (CPPY)  ..............',1P,"
      "E13.5,1X,A16,/,1X,'TORSION (CZT)  ................',1P,E13.5,1X,A16,/,1X,'CROSS-STIFFNESS (CXP)  ........',"
      "1P,E13.5,1X,A13,/,1X,'CROSS-STIFFNESS (CYP)  ........',1P,E13.5,1X,A13,)",
      {hz,
       omega,
       stiffness[0],
       u.translationStiffnessLabel,
       stiffness[1],
       u.translationStiffnessLabel,
       stiffness[2],
       u.translationStiffnessLabel,
       stiffness[3],
       u.rotationStiffnessLabel,
       stiffness[4],
       u.rotationStiffnessLabel,
       stiffness[5],
       u.rotationStiffnessLabel,
       stiffness[6],
       u.crossStiffnessLabel,
       stiffness[7],
       u.crossStiffnessLabel,
       c[0],
       u.translationDampingLabel,
       c[1],
       u.translationDampingLabel,
       c[2],
       u.translationDampingLabel,
       c[3],
       u.rotationDampingLabel,
       c[4],
       u.rotationDampingLabel,
       c[5],
       u.rotationDampingLabel,
       c[6],
       u.crossDampingLabel,
       c[7],
       u.crossDampingLabel});
  const double damping[8] = {c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]};
  WritePlotConstants(context, omega, stiffness, damping);
}

// Special output of the second pass: the foundation impedance alone with the
// embedment folded into the diagonal terms by empirical factors, without
// coupling terms. May replace an equivalent radius of exactly zero; returns
// true when it did.
bool WriteSpecialConstants(RunContext& context, StepState& step, AnalysisModel& model, const ImpedanceMatrix& k, double omega, double hz) {
  FoundationModel& foundation = model.foundation;
  const SoilProfile& soil = model.soil;

  double depth = 0.0;
  const int sideLayers = std::clamp(model.tables.sideLayersUsed, 0, kMaxSideLayers);
  for (int i = 0; i < sideLayers; ++i) depth += soil.sideThickness[static_cast<std::size_t>(i)];
  if (foundation.foundationType == kStratumFooting) depth = foundation.stratumEmbedment;

  bool replaced = false;
  if (foundation.equivalentRadius == 0.0) {
    if (foundation.geometryType == kCircularGeometry) {
      foundation.equivalentRadius = foundation.stratumRadii[4];
      replaced = true;
    } else if (foundation.geometryType == kRectangularGeometry) {
      foundation.equivalentRadius = 0.5 * (foundation.stratumRadii[2] + foundation.stratumRadii[3]);
      replaced = true;
    }
  }
  const double radius = foundation.equivalentRadius;

  // Without embedment the factors are 1 (also when the radius is zero).
  const double d = depth == 0.0 ? 0.0 : depth / radius;
  const double nu = soil.belowPoisson;
  const double d3 = d * d * d;
  const double fh = 1.0 + (SingleConstant(1.1f) - SingleConstant(0.55f) * nu) * d;
  const double rootFh = std::sqrt(fh);
  const double fr = (1.0 + (SingleConstant(3.8f) - SingleConstant(1.9f) * nu) * d) / rootFh;
  const double gh = 1.0 + (SingleConstant(1.2f) - SingleConstant(1.2f) * nu) * d +
                    (SingleConstant(0.4f) - SingleConstant(0.2f) * nu) * d3;
  const double gr = (1.0 + (SingleConstant(0.7f) - SingleConstant(0.7f) * nu) * d +
                     (SingleConstant(1.2f) - SingleConstant(0.6f) * nu) * d3) /
                    rootFh;

  const double kxx = k(kX, kX).real() * fh;
  const double kyy = k(kY, kY).real() * fh;
  const double kww = k(kZ, kZ).real();
  const double kppx = k(kRx, kRx).real() * fr;
  const double kppy = k(kRy, kRy).real() * fr;
  const double kzt = k(kRz, kRz).real();
  const double cxx = gh * k(kX, kX).imag() / omega;
  const double cyy = gh * k(kY, kY).imag() / omega;
  const double cww = k(kZ, kZ).imag() / omega;
  const double cppx = std::fabs(gr * k(kRx, kRx).imag() / omega);
  const double cppy = std::fabs(gr * k(kRy, kRy).imag() / omega);
  const double czt = k(kRz, kRz).imag() / omega;
  step.dampingConstants = {cxx, cyy, cww, cppx, cppy, czt, 0.0, 0.0};

  WriteProgressLine(context, step.step, hz);
  const UnitSystem& u = model.units;
  context.io.Write(
      model.run.reportChannel,
      "/,/,1X,'FREQUENCY  -  ',F12.4,' Hz ','(',F12.4,' rad./sec.)',/,1X,9(,'*',),/,/,1X,'STIFFNESS CONSTANTS (K)',/,"
      "1X,23(,'*',),/,/,1X,'HORIZONTAL TRANSLATION (KXX) ..',1P,E13.5,1X,A5,/,1X,'HORIZONTAL TRANSLATION (KYY) ..',1P,"
      "E13.5,1X,A5,/,1X,'VERTICAL TRANSLATION (KWW)  ...',1P,E13.5,1X,A5,/,1X,'ROTATION (KPPX) .............. ',1P,"
      "E13.5,1X,A9,/,1X,'ROTATION (KPPY)  ..............',1P,E13.5,1X,A9,/,1X,'TORSION (KZT)  ................',1P,"
      "E13.5,1X,A9,/,/,1X,'DAMPING CONSTANTS (C)',/,1X,21(,'*',),/,/,1X,'HORIZONTAL TRANSLATION (CXX) ..',1P,E13.5,"
      "1X,A13,/,1X,'HORIZONTAL TRANSLATION (CYY) ..',1P,E13.5,1X,A13,/,1X,'VERTICAL TRANSLATION (CWW)  ...',1P,E13.5,"
      "1X,A13,/,1X,'ROTATION (CPPX)  ..............',1P,E13.5,1X,A16,/,1X,'ROTATION (CPPY)  ..............',1P,"
      "E13.5,1X,A16,/,1X,'TORSION (CZT)  ................',1P,E13.5,1X,A16,)",
      {hz,   omega, kxx, u.translationStiffnessLabel, kyy, u.translationStiffnessLabel, kww,
       u.translationStiffnessLabel, kppx, u.rotationStiffnessLabel, kppy, u.rotationStiffnessLabel, kzt,
       u.rotationStiffnessLabel, cxx, u.translationDampingLabel, cyy, u.translationDampingLabel, cww,
       u.translationDampingLabel, cppx, u.rotationDampingLabel, cppy, u.rotationDampingLabel, czt,
       u.rotationDampingLabel});
  return replaced;
}

// K - omega^2 M: only the real parts change.
void SubtractMassInertia(const MassModel& mass, double omega, ImpedanceMatrix& k) {
  const double w2 = omega * omega;
  auto addReal = [&k](int i, int j, double v) { k(i, j) = Complex(k(i, j).real() + v, k(i, j).imag()); };
  addReal(kX, kX, -w2 * mass.massTotal);
  addReal(kY, kY, -w2 * mass.massTotal);
  addReal(kZ, kZ, -w2 * mass.massTotal);
  addReal(kRx, kRx, -w2 * mass.massIxx);
  addReal(kRy, kRy, -w2 * mass.massIyy);
  addReal(kRz, kRz, -w2 * mass.massIzz);
  addReal(kRx, kRy, w2 * mass.massIxy);
  addReal(kRy, kRx, w2 * mass.massIxy);
  addReal(kRx, kRz, w2 * mass.massIxz);
  addReal(kRz, kRx, w2 * mass.massIxz);
  addReal(kRy, kRz, w2 * mass.massIyz);
  addReal(kRz, kRy, w2 * mass.massIyz);
}

void ResponseStep(RunContext& context, AnalysisModel& model, const ImpedanceMatrix& k, double omega, int step) {
  switch (model.load.loadType) {
    case kTransientLoad:
      TransientResponseStep(context, model, k, omega, step);
      break;
    case kRandomLoad:
      RandomResponseStep(context, model, k, omega, step);
      break;
    case kHarmonicLoad:
      HarmonicResponseStep(context, model, k, omega, step);
      break;
    default:
      break;
  }
}

bool Finite(const Complex& z) { return std::isfinite(z.real()) && std::isfinite(z.imag()); }

// True when the dynamic stiffness of a frequency holds numbers only: data at
// the edge of the double range (a frequency whose square overflows, soil or
// pile constants near 1E300) or degenerate data (a footing of radius 0) can
// make it infinite or undefined.
bool StiffnessFinite(const ImpedanceMatrix& k) {
  return std::all_of(k.data.begin(), k.data.end(), [](const Complex& z) { return Finite(z); });
}

// True when the response of frequency step `step` holds numbers only.
bool ResponseFinite(const AnalysisModel& model, int step) {
  const auto index = static_cast<std::size_t>(step - 1);
  const auto finite = [](const auto& values) {
    for (const auto& v : values) {
      if constexpr (std::is_same_v<std::decay_t<decltype(v)>, Complex>) {
        if (!Finite(v)) return false;
      } else {
        if (!std::isfinite(v)) return false;
      }
    }
    return true;
  };
  switch (model.load.loadType) {
    case kTransientLoad:
      return index >= model.load.transientSpectrum.size() || finite(model.load.transientSpectrum[index]);
    case kRandomLoad:
      return index >= model.tables.responseSpectrum.size() || finite(model.tables.responseSpectrum[index]);
    case kHarmonicLoad:
      return index >= model.tables.responseAmplitude.size() || finite(model.tables.responseAmplitude[index]);
    default:
      return true;
  }
}

// The analysis stops at the first frequency whose stiffness or response is
// not a finite number, rather than print infinities or undefined values.
void ReportNonFiniteStiffness(RunContext& context, const AnalysisModel& model, double omega) {
  context.io.Write(model.run.reportChannel,
                 "/,/,1X,'*** DYNAMIC STIFFNESS AT ',1P,E12.4,' rad/s IS NOT A FINITE NUMBER ***',/,1X,"
                 "'*** CHECK FOR ZERO OR EXTREME DIMENSIONS, SOIL OR PILE DATA - PROGRAM WILL NOT EXECUTE ***',)",
                 {omega});
}

void ReportNonFiniteResponse(RunContext& context, const AnalysisModel& model, double omega) {
  context.io.Write(model.run.reportChannel,
                 "/,/,1X,'*** RESPONSE AT ',1P,E12.4,' rad/s IS BEYOND THE RANGE OF NUMBERS ***',/,1X,"
                 "'*** CHECK THE MAGNITUDE OF THE INPUT DATA - PROGRAM WILL NOT EXECUTE ***',)",
                 {omega});
}

void ResponseOutput(RunContext& context, AnalysisModel& model) {
  switch (model.load.loadType) {
    case kTransientLoad:
      TransientResponseOutput(context, model);
      break;
    case kRandomLoad:
      RandomResponseOutput(context, model);
      break;
    case kHarmonicLoad:
      HarmonicResponseOutput(context, model);
      break;
    default:
      break;
  }
}

// False, with the message, when the gravitational constant is not positive.
bool GravityAdmissible(RunContext& context, const AnalysisModel& model) {
  const double g = model.units.gravity;
  if (g > 0.0) return true;
  context.io.Write(model.run.reportChannel,
                 "/,/,1X,'*** INADMISSABLE VALUE FOR GRAVITATIONAL ','CONSTANT (',1P,E10.3,') ***',/,1X,"
                 "'***PROGRAM WILL NOT EXECUTE***',)",
                 {g});
  return false;
}

// The circular frequency of every step, formed as the frequency loop forms
// it (repeated addition for harmonic and random loads).
std::vector<double> StepFrequencies(const LoadCase& load, const FrequencyPlan& plan) {
  const int count = plan.count;
  const bool transient = load.loadType == kTransientLoad;
  std::vector<double> omegas(static_cast<std::size_t>(std::max(count, 0)));
  double f = load.minFrequency - load.frequencyStep;
  for (int n = 1; n <= count; ++n) {
    double omega;
    if (transient) {
      omega = n == 1 ? kFirstTransientOmega
                     : 2.0 * kPiSingle * (single(static_cast<double>(n)) - 1.0) /
                           (load.transientTimeStep * static_cast<double>(plan.transientPoints));
    } else {
      f += load.frequencyStep;
      omega = f > 0.0 ? f : kLowestOmega;
    }
    omegas[static_cast<std::size_t>(n - 1)] = omega;
  }
  return omegas;
}

// The first pass's stiffness of every frequency, on several threads. The
// second pass computes the same foundation impedance (before the side
// layers) and reuses it, unless the special output replaces the equivalent
// radius meanwhile; the reference path recomputes it as the method states.
// A pile group with interaction has its pair table prepared once for all threads.
// The frequencies are consumed by `consume` as in ComputeFirstPass.
template <typename Consume>
void FirstPassStiffness(const AnalysisModel& model, const std::vector<double>& omegas, bool sideLayers,
                        GroupSolver solver, bool stopAtFailure, PassResult& result, Consume consume) {
  std::unique_ptr<PileGroupPlan> pairPlan;
  if (model.foundation.foundationType == kPileFoundation && model.foundation.interactionOn != kFlagClear &&
      model.tables.pileCountInt > 1 && !model.execution.referencePath) {
    pairPlan = std::make_unique<PileGroupPlan>(model);
  }
  ComputeFirstPass(model, omegas, sideLayers, solver, pairPlan.get(), stopAtFailure, result, consume);
}

// A frequency range that runs backwards (maximum below minimum): no
// frequency to analyse.
void ReportReversedRange(RunContext& context, const AnalysisModel& model) {
  constexpr const char* kRangeError =
      "/,/,'* INPUT ERROR :',/,'  MAXIMUM FREQUENCY IS SMALLER THAN MINIMUM FREQUENCY',/,'  PLEASE CHECK!',)";
  context.io.Write(model.run.reportChannel, kRangeError);
  context.io.Write(kProgressChannel, kRangeError);
}

// The headings of a pass in the report and the progress file; a frequency
// range that runs backwards is reported here, at every pass.
void AnnouncePass(RunContext& context, const AnalysisModel& model, int pass, int count) {
  const int report = model.run.reportChannel;
  if (pass == 2) {
    context.io.Write(report,
                   "/,/,/,'************** SPECIAL OUTPUT OPTION **************',/,/,' CONCENTRATED HORIZONTAL AND "
                   "ROCKING STIFFNESS ',/,' WITHOUT SEPARATED COUPLING TERMS',/,' "
                   "--------------------------------------','-------',)");
    context.io.Write(kProgressChannel, "/,/,'- SPECIAL OUTPUT OPTION',)");
  }
  context.io.Write(kProgressChannel, "/,/,'** DYNAMIC STIFFNESS COMPUTATIONS **',)");
  if (count < 0) ReportReversedRange(context, model);
}

// What both passes share.
struct PassSetup {
  const std::vector<double>& omegas;
  GroupSolver solver;
  bool transient = false;
  bool printing = false;
  bool reference = false;
};

// Step n (from 1) of a pass. The first pass takes the precomputed
// stiffness, prints it and runs the response of the step; the second (the
// special output) recomputes the stiffness without coupling terms and prints
// it only, and `radiusReplaced` tells when its output has replaced the
// equivalent radius. False when the analysis stopped with a message (a
// failed or non-finite step). The first pass's steps write only what the
// stiffness computations do not read (the frequency and response tables,
// the run context), so they may run while later frequencies are computed.
bool PassStep(RunContext& context, AnalysisModel& model, int pass, const PassSetup& setup, PassResult& first,
              bool& radiusReplaced, int n) {
  AnalysisTables& tables = model.tables;
  StepState& state = context.step;
  {
    const auto index = static_cast<std::size_t>(n - 1);
    const double omega = setup.omegas[index];
    if (!setup.transient) tables.frequencyTable[index] = omega;
    state.step = n;
    state.omega = omega;

    ImpedanceMatrix k;
    if (pass == 1) {
      if (!first.status[index].ok()) {
        ReportStepFailure(context, model, first.status[index], omega);
        return false;
      }
      if (first.stiffness.empty()) {
        k = first.foundation[index];
        RoundPrincipalTerms(k);
      } else {
        k = first.stiffness[index];
      }
    } else {
      const bool kept = !setup.reference && !radiusReplaced;
      const StepStatus status = StiffnessAt(model, omega, kept, false, setup.solver, first.foundation[index], k);
      if (!status.ok()) {
        ReportStepFailure(context, model, status, omega);
        return false;
      }
    }

    if (!StiffnessFinite(k)) {
      ReportNonFiniteStiffness(context, model, omega);
      return false;
    }

    // Printing, plot records and the response, in frequency order.
    state.dampingConstants = DampingConstants(k, omega);

    if (setup.printing) {
      if (n == 1) {
        int headerStatus = 0;
        WritePageHeader(context, model, kResultsHeader, headerStatus);
      }
      state.frequencyHz = omega * kHzPerRadian;
      state.piGrid = kPiPrinted;
      if (pass == 1) {
        WriteProgressLine(context, n, state.frequencyHz);
        WriteConstants(context, model, k, omega, state.frequencyHz, state.dampingConstants);
      } else {
        if (WriteSpecialConstants(context, state, model, k, omega, state.frequencyHz)) radiusReplaced = true;
        return true;
      }
    }
    if (pass == 2) return true;

    RecordStiffness(context, n, omega, k);
    SubtractMassInertia(model.mass, omega, k);
    ResponseStep(context, model, k, omega, n);
    if (!ResponseFinite(model, n)) {
      ReportNonFiniteResponse(context, model, omega);
      return false;
    }
    if (!first.pileForces.empty()) RecordPileForces(context, n, omega, std::move(first.pileForces[index]));
  }
  return true;
}

// The frequencies asked besides the sweep (frequencies=), once the sweep's
// first pass has run to its end: each computed exactly as a sweep frequency
// (the same stiffness, mass subtraction and harmonic solution), on the same
// threads, into the results record only. A frequency that fails is kept with
// the reason and does not stop the others; nothing is written to the report,
// the plot data or the progress file. Transient and random loads keep their
// own grids: their refinement frequencies carry the stiffness only.
void RefineFrequencies(RunContext& context, const AnalysisModel& model, const PassSetup& setup) {
  const std::vector<double>& omegas = model.run.extensions.extraOmegas;
  ResultsRecord& record = context.results;
  if (!record.active || omegas.empty()) return;
  using Status = RefinementPoint::Status;
  record.refinement.assign(omegas.size(), RefinementPoint{});
  PassResult extra;
  const bool harmonic = model.load.loadType == kHarmonicLoad;
  FirstPassStiffness(model, omegas, model.tables.sideLayersUsed > 0, setup.solver, false, extra,
                     [&](std::size_t i) {
                       RefinementPoint& point = record.refinement[i];
                       point.omega = omegas[i];
                       if (!extra.status[i].ok()) {
                         point.status = Status::kStiffnessFailed;
                         return true;
                       }
                       ImpedanceMatrix k;
                       if (extra.stiffness.empty()) {
                         k = extra.foundation[i];
                         RoundPrincipalTerms(k);
                       } else {
                         k = extra.stiffness[i];
                       }
                       point.stiffness = k;
                       if (!StiffnessFinite(k)) {
                         point.status = Status::kStiffnessNotFinite;
                         return true;
                       }
                       if (!harmonic) return true;
                       SubtractMassInertia(model.mass, point.omega, k);
                       point.harmonic = true;
                       if (SolveHarmonicResponse(model, k, point.omega, point.load, point.response) == kSingularMatrix) {
                         point.status = Status::kSingular;
                       } else if (!std::all_of(point.response.begin(), point.response.end(),
                                               [](const Complex& z) { return Finite(z); })) {
                         point.status = Status::kResponseNotFinite;
                       }
                       return true;
                     });
  record.refinementDone = true;
}

// Every step of the second pass, in order; false when the analysis stopped.
bool RunSecondPass(RunContext& context, AnalysisModel& model, const PassSetup& setup, PassResult& first,
                   bool& radiusReplaced) {
  const auto count = static_cast<int>(setup.omegas.size());
  for (int n = 1; n <= count; ++n) {
    if (!PassStep(context, model, 2, setup, first, radiusReplaced, n)) return false;
  }
  return true;
}

}  // namespace

bool CheckAnalysisLimits(RunContext& context, AnalysisModel& model) {
  if (!GravityAdmissible(context, model)) return false;
  FrequencyPlan plan;
  if (!PlanFrequencies(context, model, plan)) return false;
  if (plan.count < 0) {
    ReportReversedRange(context, model);
    return false;
  }
  // The refusals of the preparation and of the first frequency that depend
  // on the data alone: the same messages as in a full run.
  const int type = model.foundation.foundationType;
  if (type == kPileFoundation || type == kMultilayerFooting) return PileInputAdmissible(context, model);
  if (type == kHalfSpaceFooting && !(model.soil.belowVs > 0.0) && plan.count >= 1) {
    StepStatus status;
    status.halfSpaceRefused = true;
    ReportStepFailure(context, model, status, 0.0);
    return false;
  }
  return true;
}

void DynamicAnalysis(RunContext& context, AnalysisModel& model) {
  AnalysisTables& tables = model.tables;
  context.step.piGrid = kPiSingle;

  if (!GravityAdmissible(context, model)) return;

  FrequencyPlan plan;
  if (!PlanFrequencies(context, model, plan)) return;

  PrepareSideLayers(model);
  const int type = model.foundation.foundationType;
  if (type == kPileFoundation || type == kMultilayerFooting) {
    if (!PreparePileAnalysis(context, model)) return;  // refused with a message
  }

  const int count = plan.count;
  tables.frequencyCount = count;
  WritePlotCount(context, count);
  ReserveResultsRecord(context, model.load.loadType, count);

  const std::vector<double> omegas = StepFrequencies(model.load, plan);
  const bool reference = model.execution.referencePath;
  const PassSetup setup{omegas, reference ? GroupSolver::kLiteral : GroupSolver::kFactorised,
                        model.load.loadType == kTransientLoad, model.run.printMatrices != kFlagClear, reference};
  // The first pass prints each frequency as soon as it and those before it
  // are computed, while other threads compute the later ones.
  PassResult first;
  if (context.pileForces.active && type == kPileFoundation) first.pileForces.resize(omegas.size());
  bool radiusReplaced = false;
  context.step.pass = 1;
  AnnouncePass(context, model, 1, count);
  bool completed = true;
  FirstPassStiffness(model, omegas, tables.sideLayersUsed > 0, setup.solver, true, first, [&](std::size_t index) {
    completed = PassStep(context, model, 1, setup, first, radiusReplaced, static_cast<int>(index) + 1);
    return completed;
  });
  if (!completed) return;
  // Before the special output, which may replace the equivalent radius.
  RefineFrequencies(context, model, setup);

  context.step.pass = 2;
  AnnouncePass(context, model, 2, count);
  if (!RunSecondPass(context, model, setup, first, radiusReplaced)) return;

  ResponseOutput(context, model);
  context.pileForces.complete = true;
}

}  // namespace trema
