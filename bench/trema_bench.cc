// Benchmarks of the engine, run on demand (never as a test):
//   a. the whole analysis of a 500-pile group with the production path, on
//      every core and on one thread, and of the same group laid out
//      irregularly (no two pairs of piles at the same spacing), each against
//      the flop limit: the flops of the group's factorisations and solves at
//      the measured FMA peak of all cores (of one core for one thread);
//   b. the same analysis with the literal method (explicit inverses, second
//      pass recomputed, one thread), timed on a few frequencies and scaled to
//      the full sweep;
//   c. the dense complex kernel alone (factor + solve, n = 1000, 3 right-hand
//      sides, on the machine's path and on the portable one) against LAPACK's
//      zsytrf/zsytrs from OpenBLAS (single-threaded), with the FMA peak of one
//      core for scale. Rates count 4n^3/3 + 8n^2 nrhs flops for every solver
//      (a complex symmetric factorisation is n^3/6 complex multiply-adds);
//   d. small decks end to end through the host (every example and a
//      500-frequency footing deck, `trema --quiet`), median of repeated runs,
//      against `trema --help` as the cost of starting the process;
//   e. pile groups with mirror planes: the 500-pile grid (two planes) solved
//      in its symmetry classes and as whole systems (TREMA_GROUP_DENSE), the
//      same grid with one pile moved (no plane), the cost against the pile
//      count (50, 100, 200, 500) for both solutions with one and two planes
//      and its measured exponent, and the share of the interaction factors
//      in the group solution of one frequency on both paths.
// Each measurement runs in a child process so that its peak resident memory
// is its own. Timings on a shared machine are best-of (medians for the small
// decks).
//
// Usage: trema_bench [--deck FILE] [--literal-frequencies N] [--skip-literal] [--kernel-only]
//                    [--small-only] [--small-runs N] [--symmetry-only]
//   --kernel-only runs part c alone (a few seconds); --small-only part d;
//   --symmetry-only the flop limit and part e.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

#if defined(__AVX2__) && defined(__FMA__)
#include <immintrin.h>
#endif

#include "engine/run_engine.h"
#include "impedance/group_symmetry.h"
#include "impedance/pile_group.h"
#include "impedance/pile_group_factors.h"
#include "numerics/dense_complex.h"
#include "trema/version.h"

extern "C" {
void zsytrf_(const char* uplo, const int* n, std::complex<double>* a, const int* lda, int* ipiv,
             std::complex<double>* work, const int* lwork, int* info);
void zsytrs_(const char* uplo, const int* n, const int* nrhs, const std::complex<double>* a, const int* lda,
             const int* ipiv, std::complex<double>* b, const int* ldb, int* info);
void openblas_set_num_threads(int);
}

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Measurement {
  double seconds = 0.0;
  double peakMb = 0.0;
  bool ok = false;
};

// Runs the deck through the engine in a child process in `dir`; `dense`:
// the group systems solved whole even for a symmetric layout.
Measurement RunAnalysis(const std::string& deck, const fs::path& dir, bool literal, int threads, bool dense = false) {
  fs::create_directories(dir);
  {
    std::ofstream(dir / "deck.dat") << deck;
    std::ofstream(dir / "mass.dat") << "0\n";
    std::ofstream(dir / "names.dat")
        << TREMA_VERSION "\nbench\n\n\n\nbench\n" << (dir / "deck.dat").string()
        << "\ndeck.dat\nreport.out\nplot.dat\nprogress.txt\nmass.dat\nwork.tmp\nscratch.tmp\n";
  }
  int pipefd[2];
  if (pipe(pipefd) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(pipefd[0]);
    fs::current_path(dir);
    if (dense) setenv("TREMA_GROUP_DENSE", "1", 1);
    auto model = std::make_unique<trema::AnalysisModel>();
    model->execution.referencePath = literal;
    model->execution.threads = threads;
    auto context = std::make_unique<trema::RunContext>();
    const auto start = Clock::now();
    trema::RunEngine(*context, *model);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (write(pipefd[1], &seconds, sizeof seconds) != sizeof seconds) _exit(2);
    _exit(0);
  }
  close(pipefd[1]);
  Measurement m;
  const ssize_t got = read(pipefd[0], &m.seconds, sizeof m.seconds);
  close(pipefd[0]);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  m.ok = got == sizeof m.seconds && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
         ReadText(dir / "progress.txt").find("COMPUTATIONS COMPLETED") != std::string::npos;
  m.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  return m;
}

// A deck whose harmonic sweep is replaced by `count` of its frequencies.
std::string WithFrequencies(const std::string& deck, int count, double* fullCount) {
  std::istringstream in(deck);
  std::ostringstream out;
  std::string line;
  bool next = false;
  while (std::getline(in, line)) {
    if (next) {
      double maxF = 0, minF = 0, step = 1;
      std::sscanf(line.c_str(), "%lf , %lf , %lf", &maxF, &minF, &step);
      *fullCount = std::floor((maxF - minF) / step + 1.5);
      out << (minF + step * (count - 1)) << ", " << minF << ", " << step << "\n";
      next = false;
      continue;
    }
    if (line.rfind("NONQ", 0) == 0 || line.rfind("QUAD", 0) == 0) next = true;
    out << line << "\n";
  }
  return out.str();
}

// Peak double-precision FLOP rate of one core: twelve independent chains of
// vector FMAs, enough to cover the FMA latency on every FMA unit (two units
// of four-cycle latency need at least eight chains in flight). Each FMA is two
// flops per lane.
double FmaPeak256Once();

// With the widest vectors of the machine: 512-bit FMAs where the benchmark
// is compiled for AVX-512 (it is built for the machine it runs on).
double FmaPeakOnce() {
#if defined(__AVX512F__)
  const long iterations = 40'000'000;
  constexpr int kChains = 12;
  __m512d c0 = _mm512_set1_pd(1.0), c1 = _mm512_set1_pd(1.1), c2 = _mm512_set1_pd(1.2);
  __m512d c3 = _mm512_set1_pd(1.3), c4 = _mm512_set1_pd(1.4), c5 = _mm512_set1_pd(1.5);
  __m512d c6 = _mm512_set1_pd(1.6), c7 = _mm512_set1_pd(1.7), c8 = _mm512_set1_pd(1.8);
  __m512d c9 = _mm512_set1_pd(1.9), c10 = _mm512_set1_pd(2.0), c11 = _mm512_set1_pd(2.1);
  const __m512d mul = _mm512_set1_pd(0.9999999);
  const __m512d add = _mm512_set1_pd(1e-7);
  const auto start = Clock::now();
  for (long k = 0; k < iterations; ++k) {
    c0 = _mm512_fmadd_pd(c0, mul, add);
    c1 = _mm512_fmadd_pd(c1, mul, add);
    c2 = _mm512_fmadd_pd(c2, mul, add);
    c3 = _mm512_fmadd_pd(c3, mul, add);
    c4 = _mm512_fmadd_pd(c4, mul, add);
    c5 = _mm512_fmadd_pd(c5, mul, add);
    c6 = _mm512_fmadd_pd(c6, mul, add);
    c7 = _mm512_fmadd_pd(c7, mul, add);
    c8 = _mm512_fmadd_pd(c8, mul, add);
    c9 = _mm512_fmadd_pd(c9, mul, add);
    c10 = _mm512_fmadd_pd(c10, mul, add);
    c11 = _mm512_fmadd_pd(c11, mul, add);
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const __m512d all = _mm512_add_pd(
      _mm512_add_pd(_mm512_add_pd(_mm512_add_pd(c0, c1), _mm512_add_pd(c2, c3)),
                    _mm512_add_pd(_mm512_add_pd(c4, c5), _mm512_add_pd(c6, c7))),
      _mm512_add_pd(_mm512_add_pd(c8, c9), _mm512_add_pd(c10, c11)));
  if (_mm512_reduce_add_pd(all) == 42.0) std::puts("");
  return 2.0 * 8.0 * kChains * static_cast<double>(iterations) / seconds / 1e9;
#else
  return FmaPeak256Once();
#endif
}

const char* WidestFma() {
#if defined(__AVX512F__)
  return "512-bit";
#elif defined(__AVX2__) && defined(__FMA__)
  return "256-bit";
#else
  return "scalar";
#endif
}

// The same with 256-bit vectors (scalar code without AVX2).
double FmaPeak256Once() {
  const long iterations = 40'000'000;
#if defined(__AVX2__) && defined(__FMA__)
  // Twelve named accumulators (an array would live in memory).
  constexpr int kChains = 12;
  __m256d c0 = _mm256_set1_pd(1.0), c1 = _mm256_set1_pd(1.1), c2 = _mm256_set1_pd(1.2);
  __m256d c3 = _mm256_set1_pd(1.3), c4 = _mm256_set1_pd(1.4), c5 = _mm256_set1_pd(1.5);
  __m256d c6 = _mm256_set1_pd(1.6), c7 = _mm256_set1_pd(1.7), c8 = _mm256_set1_pd(1.8);
  __m256d c9 = _mm256_set1_pd(1.9), c10 = _mm256_set1_pd(2.0), c11 = _mm256_set1_pd(2.1);
  const __m256d mul = _mm256_set1_pd(0.9999999);
  const __m256d add = _mm256_set1_pd(1e-7);
  const auto start = Clock::now();
  for (long k = 0; k < iterations; ++k) {
    c0 = _mm256_fmadd_pd(c0, mul, add);
    c1 = _mm256_fmadd_pd(c1, mul, add);
    c2 = _mm256_fmadd_pd(c2, mul, add);
    c3 = _mm256_fmadd_pd(c3, mul, add);
    c4 = _mm256_fmadd_pd(c4, mul, add);
    c5 = _mm256_fmadd_pd(c5, mul, add);
    c6 = _mm256_fmadd_pd(c6, mul, add);
    c7 = _mm256_fmadd_pd(c7, mul, add);
    c8 = _mm256_fmadd_pd(c8, mul, add);
    c9 = _mm256_fmadd_pd(c9, mul, add);
    c10 = _mm256_fmadd_pd(c10, mul, add);
    c11 = _mm256_fmadd_pd(c11, mul, add);
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const __m256d all = _mm256_add_pd(
      _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(c0, c1), _mm256_add_pd(c2, c3)),
                    _mm256_add_pd(_mm256_add_pd(c4, c5), _mm256_add_pd(c6, c7))),
      _mm256_add_pd(_mm256_add_pd(c8, c9), _mm256_add_pd(c10, c11)));
  alignas(32) double lanes[4];
  _mm256_store_pd(lanes, all);
  if (lanes[0] + lanes[3] == 42.0) std::puts("");
  return 2.0 * 4.0 * kChains * static_cast<double>(iterations) / seconds / 1e9;
#else
  constexpr int kChains = 16;
  double acc[kChains];
  for (int i = 0; i < kChains; ++i) acc[i] = 1.0 + 1e-9 * i;
  const auto start = Clock::now();
  for (long k = 0; k < iterations / 4; ++k) {
#pragma GCC unroll 16
    for (int i = 0; i < kChains; ++i) acc[i] = acc[i] * 0.9999999 + 1e-7;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  double sink = 0;
  for (double v : acc) sink += v;
  if (sink == 42.0) std::puts("");
  return 2.0 * kChains * static_cast<double>(iterations / 4) / seconds / 1e9;
#endif
}

// Best of five runs: the machine may be shared.
double FmaPeakGflops() {
  double best = 0.0;
  for (int run = 0; run < 5; ++run) best = std::max(best, FmaPeakOnce());
  return best;
}

// Peak of all cores at once: one FMA loop per core, best of three.
double FmaPeakAllCoresGflops(unsigned cores) {
  double best = 0.0;
  for (int run = 0; run < 3; ++run) {
    std::vector<double> rates(cores, 0.0);
    std::vector<std::thread> pool;
    for (unsigned c = 0; c < cores; ++c) pool.emplace_back([&rates, c] { rates[c] = FmaPeakOnce(); });
    for (std::thread& t : pool) t.join();
    double sum = 0.0;
    for (const double r : rates) sum += r;
    best = std::max(best, sum);
  }
  return best;
}

// Pile count, fixed heads and frequency count of a pile-group deck.
struct GroupShape {
  int piles = 0;
  bool fixed = true;
  double frequencies = 0.0;
};

GroupShape ShapeOf(const std::string& deck) {
  GroupShape shape;
  std::istringstream in(deck);
  std::string line;
  bool countNext = false;
  bool sweepNext = false;
  while (std::getline(in, line)) {
    if (countNext) {
      shape.piles = std::atoi(line.c_str());
      countNext = false;
    } else if (sweepNext) {
      double maxF = 0, minF = 0, step = 1;
      std::sscanf(line.c_str(), "%lf , %lf , %lf", &maxF, &minF, &step);
      shape.frequencies = std::floor((maxF - minF) / step + 1.5);
      sweepNext = false;
    }
    if (line.rfind("FIXE", 0) == 0 || line.rfind("PINN", 0) == 0) {
      shape.fixed = line.rfind("FIXE", 0) == 0;
      countNext = true;
    }
    if (line.rfind("NONQ", 0) == 0 || line.rfind("QUAD", 0) == 0) sweepNext = true;
  }
  return shape;
}

// Flops of the group solution of the whole sweep: per frequency an LDL^T
// factorisation with three solves of order n (vertical) and of order 2n
// (fixed heads; n pinned) in each horizontal direction.
double SweepFlops(const GroupShape& shape) {
  const auto system = [](double m, double nrhs) { return 4.0 * m * m * m / 3.0 + 8.0 * m * m * nrhs; };
  const double lateral = shape.fixed ? 2.0 * shape.piles : 1.0 * shape.piles;
  const double perFrequency = system(shape.piles, 3.0) + 2.0 * system(lateral, shape.fixed ? 3.0 : 2.0);
  return perFrequency * shape.frequencies;
}

// The deck with every pile moved by up to 0.15 m in x and y (seeded), so
// that no two pairs of piles lie at the same spacing.
std::string IrregularLayout(const std::string& deck, int piles) {
  std::mt19937_64 rng(2026);
  std::uniform_real_distribution<double> shift(-0.15, 0.15);
  std::istringstream in(deck);
  std::ostringstream out;
  std::string line;
  int remaining = 0;
  bool countNext = false;
  while (std::getline(in, line)) {
    if (remaining > 0) {
      int index = 0;
      double x = 0.0, y = 0.0;
      if (std::sscanf(line.c_str(), "%d , %lf , %lf", &index, &x, &y) == 3) {
        char text[96];
        std::snprintf(text, sizeof text, "%d, %.6f, %.6f", index, x + shift(rng), y + shift(rng));
        line = text;
      }
      --remaining;
    } else if (countNext) {
      remaining = std::min(piles, std::atoi(line.c_str()));
      countNext = false;
    }
    if (line.rfind("FIXE", 0) == 0 || line.rfind("PINN", 0) == 0) countNext = true;
    out << line << "\n";
  }
  return out.str();
}

// The deck with its pile block (after FIXE or PINN) replaced by `piles`.
std::string WithPiles(const std::string& deck, const std::vector<std::pair<double, double>>& piles) {
  std::istringstream in(deck);
  std::ostringstream out;
  std::string line;
  int skip = -1;  // -1: before the block; then the rows still to skip
  while (std::getline(in, line)) {
    if (skip > 0) {
      --skip;
      continue;
    }
    if (skip == 0 && (line.rfind("FIXE", 0) == 0 || line.rfind("PINN", 0) == 0)) {
      skip = -2;  // a second block: not expected
    }
    out << line << "\n";
    if (skip == -1 && (line.rfind("FIXE", 0) == 0 || line.rfind("PINN", 0) == 0)) {
      std::getline(in, line);
      skip = std::atoi(line.c_str());
      out << piles.size() << "\n";
      for (std::size_t k = 0; k < piles.size(); ++k) {
        char text[96];
        std::snprintf(text, sizeof text, "%zu, %.3f, %.3f", k + 1, piles[k].first, piles[k].second);
        out << text << "\n";
      }
    }
  }
  return out.str();
}

// A columns x rows grid at 1.8 m (three diameters) about the origin: two
// mirror planes; with `onePlane` the rows are spaced unevenly (1.8 m growing
// by 0.1 m from row to row), so that only the plane normal to x remains.
std::vector<std::pair<double, double>> GridPiles(int columns, int rows, bool onePlane) {
  std::vector<std::pair<double, double>> piles;
  double y = 0.0;
  for (int r = 0; r < rows; ++r) {
    const double row = onePlane ? y : 1.8 * (r - 0.5 * (rows - 1));
    for (int c = 0; c < columns; ++c) piles.emplace_back(1.8 * (c - 0.5 * (columns - 1)), row);
    y += 1.8 + 0.1 * r;
  }
  return piles;
}

// Runs `args` as a child process with its output discarded: wall time and
// peak resident memory, or ok = false when it fails.
Measurement RunProcess(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = Clock::now();
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  Measurement m;
  if (spawned != 0) return m;
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  m.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  m.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  m.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return m;
}

// Median wall time of `runs` runs (after one warm-up) and the largest peak memory.
Measurement MedianOf(const std::vector<std::string>& args, int runs) {
  RunProcess(args);
  std::vector<double> times;
  Measurement result;
  result.ok = true;
  for (int r = 0; r < runs; ++r) {
    const Measurement m = RunProcess(args);
    result.ok = result.ok && m.ok;
    result.peakMb = std::max(result.peakMb, m.peakMb);
    times.push_back(m.seconds);
  }
  std::sort(times.begin(), times.end());
  result.seconds = times.empty() ? 0.0 : times[times.size() / 2];
  return result;
}

// A footing deck of the examples swept over 500 frequencies.
std::string FiveHundredFrequencyFooting() {
  std::string deck = ReadText(fs::path(TREMA_EXAMPLES_DIR) / "compressor_halfspace.dat");
  const std::string sweep = "150.0, 10.0, 10.0\n";
  const std::size_t at = deck.find(sweep);
  if (at == std::string::npos) return std::string();
  return deck.replace(at, sweep.size(), "509.0, 10.0, 1.0\n");
}

// Part d: every example and the 500-frequency deck through the host.
bool PrintSmallDecks(const fs::path& scratch, int runs) {
  fs::create_directories(scratch);
  const std::string host = TREMA_HOST_PATH;
  const Measurement help = MedianOf({host, "--help"}, runs);
  std::printf("d. small decks end to end (trema --quiet, median of %d runs)\n", runs);
  std::printf("   %-28s %8.1f ms   (process baseline)\n", "trema --help", help.seconds * 1e3);
  std::vector<std::pair<std::string, fs::path>> decks;
  for (const auto& entry : fs::directory_iterator(TREMA_EXAMPLES_DIR)) {
    if (entry.path().extension() == ".dat") decks.emplace_back(entry.path().stem().string(), entry.path());
  }
  std::sort(decks.begin(), decks.end());
  const fs::path longDeck = scratch / "footing_500_frequencies.dat";
  std::ofstream(longDeck) << FiveHundredFrequencyFooting();
  decks.emplace_back("footing, 500 frequencies", longDeck);
  bool ok = help.ok;
  double worst = 0.0;
  double peak = 0.0;
  for (const auto& [name, path] : decks) {
    const Measurement m = MedianOf({host, "--quiet", "--out", (scratch / ("run-" + path.stem().string())).string(),
                                    path.string()},
                                   runs);
    ok = ok && m.ok;
    peak = std::max(peak, m.peakMb);
    if (path != longDeck) worst = std::max(worst, m.seconds);
    std::printf("   %-28s %8.1f ms   %+8.1f ms over the baseline   peak RSS %6.1f MB  %s\n", name.c_str(),
                m.seconds * 1e3, (m.seconds - help.seconds) * 1e3, m.peakMb, m.ok ? "" : "(FAILED)");
  }
  std::printf("   slowest example %.1f ms (target 20 ms); largest peak RSS %.1f MB\n\n", worst * 1e3, peak);
  return ok;
}

struct KernelResult {
  double ours = 0.0;      // GFLOP/s, machine's path
  double portable = 0.0;  // GFLOP/s, portable path
  double openblas = 0.0;  // GFLOP/s
  double residual = 0.0;  // max |A x - b| of our solution
  bool repeatable = false;
};

// A random complex symmetric matrix with a dominant diagonal, both triangles.
std::vector<std::complex<double>> KernelMatrix(int n, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<std::complex<double>> a(static_cast<std::size_t>(n) * n);
  for (int j = 0; j < n; ++j) {
    for (int i = j; i < n; ++i) {
      std::complex<double> v(u(rng), u(rng));
      if (i == j) v += std::complex<double>(n, n * 0.1);
      a[static_cast<std::size_t>(j) * n + i] = v;
      a[static_cast<std::size_t>(i) * n + j] = v;
    }
  }
  return a;
}

// Best of `reps` timed factor + solve runs of our kernel on `path`; the last
// solution is left in `x`.
double TimeOurs(trema::detail::DenseKernelPath path, const std::vector<std::complex<double>>& a,
                const std::vector<std::complex<double>>& b, int n, int nrhs, int reps,
                std::vector<std::complex<double>>& x) {
  double best = 1e300;
  for (int rep = 0; rep < reps; ++rep) {
    auto f = a;
    x = b;
    const auto start = Clock::now();
    if (trema::detail::SymmetricLdltFactor(path, f.data(), n, n) != 0) return 0.0;
    trema::detail::SymmetricLdltSolve(path, f.data(), n, n, x.data(), n, nrhs);
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

KernelResult KernelBenchmark(int n, int nrhs) {
  using trema::detail::DenseKernelPath;
  std::mt19937_64 rng(7);
  const auto a = KernelMatrix(n, rng);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<std::complex<double>> b(static_cast<std::size_t>(n) * nrhs);
  for (auto& v : b) v = {u(rng), u(rng)};
  // Complex symmetric LDL^T: n^3/6 complex multiply-adds of 8 real flops
  // each (half of an LU); the solve: n^2 per right-hand side (n^2/2 for each
  // triangle). The same count is used for OpenBLAS.
  const double flops = 8.0 * n * static_cast<double>(n) * n / 6.0 + 8.0 * n * static_cast<double>(n) * nrhs;

  KernelResult r;
  std::vector<std::complex<double>> x;
  std::vector<std::complex<double>> again;
  const DenseKernelPath machine = trema::detail::MachineDenseKernelPath();
  openblas_set_num_threads(1);
  std::vector<int> ipiv(static_cast<std::size_t>(n));
  int lwork = 64 * n;
  std::vector<std::complex<double>> work(static_cast<std::size_t>(lwork));
  // Our kernel and OpenBLAS in alternation, best of seven each, so that both
  // see the same load on a shared machine.
  double oursBest = 1e300;
  double best = 1e300;
  for (int rep = 0; rep < 7; ++rep) {
    oursBest = std::min(oursBest, TimeOurs(machine, a, b, n, nrhs, 1, x));
    auto f = a;
    auto y = b;
    int info = 0;
    const auto start = Clock::now();
    zsytrf_("L", &n, f.data(), &n, ipiv.data(), work.data(), &lwork, &info);
    zsytrs_("L", &n, &nrhs, f.data(), &n, ipiv.data(), y.data(), &n, &info);
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  r.ours = flops / oursBest / 1e9;
  TimeOurs(machine, a, b, n, nrhs, 1, again);
  r.repeatable = std::memcmp(x.data(), again.data(), x.size() * sizeof x[0]) == 0;
  double worst = 0;
  for (int c = 0; c < nrhs; ++c) {
    for (int i = 0; i < n; ++i) {
      std::complex<double> s = -b[static_cast<std::size_t>(c) * n + i];
      for (int k = 0; k < n; ++k) s += a[static_cast<std::size_t>(k) * n + i] * x[static_cast<std::size_t>(c) * n + k];
      worst = std::max(worst, std::abs(s));
    }
  }
  r.residual = worst;
  r.portable = flops / TimeOurs(DenseKernelPath::kPortable, a, b, n, nrhs, 3, again) / 1e9;
  r.openblas = flops / best / 1e9;
  return r;
}

void PrintKernel(int cores) {
  const KernelResult kernel = KernelBenchmark(1000, 3);
  const double peak = FmaPeakGflops();
  const trema::detail::DenseKernelPath machine = trema::detail::MachineDenseKernelPath();
  const char* machineName = machine == trema::detail::DenseKernelPath::kAvx512    ? "AVX-512"
                            : machine == trema::detail::DenseKernelPath::kAvx2Fma ? "AVX2/FMA"
                                                                                   : "portable";
  std::printf("c. dense kernel n=1000, 3 rhs, one thread (factor + solve):\n");
  std::printf("   ours (%s path)   %6.2f GFLOP/s   residual %.1e   repeat bit-identical: %s\n",
              machineName, kernel.ours, kernel.residual, kernel.repeatable ? "yes" : "NO");
  std::printf("   ours (portable path)   %6.2f GFLOP/s\n", kernel.portable);
  std::printf("   OpenBLAS zsytrf/zsytrs %6.2f GFLOP/s\n", kernel.openblas);
  std::printf("   FMA peak of one core   %6.2f GFLOP/s (%s vectors; of %d cores)\n\n", peak, WidestFma(), cores);
  std::printf("  our kernel vs OpenBLAS             %8.2f\n", kernel.ours / kernel.openblas);
  std::printf("  our kernel vs FMA peak             %8.2f\n", kernel.ours / peak);
  std::printf("  OpenBLAS vs FMA peak               %8.2f\n", kernel.openblas / peak);
}

// A fixed-head pile impedance in pile axes, for timing the group solution alone.
trema::ImpedanceMatrix BenchPile() {
  trema::ImpedanceMatrix k;
  k(trema::kX, trema::kX) = {1.2e5, 3.0e3};
  k(trema::kY, trema::kY) = {1.1e5, 2.8e3};
  k(trema::kZ, trema::kZ) = {5.0e5, 1.0e4};
  k(trema::kRx, trema::kRx) = {8.0e4, 9.0e2};
  k(trema::kRy, trema::kRy) = {8.5e4, 9.5e2};
  k(trema::kRz, trema::kRz) = {2.0e4, 2.0e2};
  k(trema::kX, trema::kRy) = k(trema::kRy, trema::kX) = {-2.5e4, -4.0e2};
  k(trema::kY, trema::kRx) = k(trema::kRx, trema::kY) = {2.4e4, 3.8e2};
  return k;
}

// The group solution of one frequency of `deck`'s layout on this thread
// (best of `reps`), and the evaluation of the dynamic interaction factors it
// needs (one per distinct pair input, as the group solution evaluates them).
struct GroupTiming {
  double classes = 0.0;  // s, symmetry classes
  double whole = 0.0;    // s, whole systems
  double factors = 0.0;  // s
  std::size_t distinct = 0;
  int planes = 0;
};

GroupTiming TimeGroupSolution(const std::string& deck, const fs::path& dir) {
  GroupTiming t;
  fs::create_directories(dir);
  double fullCount = 0.0;
  std::ofstream(dir / "deck.dat") << WithFrequencies(deck, 1, &fullCount);
  std::ofstream(dir / "mass.dat") << "0\n";
  std::ofstream(dir / "names.dat") << TREMA_VERSION "\nbench\n\n\n\nbench\n" << (dir / "deck.dat").string()
                                   << "\ndeck.dat\nreport.out\nplot.dat\nprogress.txt\nmass.dat\nwork.tmp\nscratch.tmp\n";
  const fs::path back = fs::current_path();
  fs::current_path(dir);
  auto model = std::make_unique<trema::AnalysisModel>();
  model->execution.threads = 1;
  {
    auto context = std::make_unique<trema::RunContext>();
    trema::RunEngine(*context, *model);
  }
  fs::current_path(back);
  const trema::PileGroupPlan plan(*model);
  t.distinct = plan.DistinctPairInputs();
  t.planes = plan.MirrorPlanes();
  const trema::PileGroupScratch scratch(&plan);
  const trema::ImpedanceMatrix kp = BenchPile();
  const double omega = 200.0;
  trema::ImpedanceMatrix g;
  const auto best = [&](int reps, auto&& work) {
    double b = 1e300;
    for (int r = 0; r < reps; ++r) {
      const auto start = Clock::now();
      work();
      b = std::min(b, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return b;
  };
  t.classes = best(5, [&] { trema::PileGroupImpedance(*model, kp, omega, g); });
  setenv("TREMA_GROUP_DENSE", "1", 1);
  t.whole = best(3, [&] { trema::PileGroupImpedance(*model, kp, omega, g); });
  unsetenv("TREMA_GROUP_DENSE");
  // The distinct inputs of the factor functions (as the plan groups them).
  std::vector<trema::PairFactors> distinct;
  {
    std::vector<std::array<double, 8>> seen;
    for (const trema::PairFactors& pf : model->tables.pairFactors) {
      const std::array<double, 8> key{pf.spacing,     pf.vertical,     pf.lateral0[0],  pf.lateral0[1],
                                      pf.lateral0[2], pf.lateral90[0], pf.lateral90[1], pf.lateral90[2]};
      if (std::find(seen.begin(), seen.end(), key) == seen.end()) {
        seen.push_back(key);
        distinct.push_back(pf);
      }
      if (seen.size() > 4096) break;  // an irregular layout: not this measurement's case
    }
  }
  volatile double sink = 0.0;
  t.factors = best(20, [&] {
    for (const trema::PairFactors& pf : distinct) {
      const trema::Complex v = trema::DynamicVerticalFactor(0.9, pf.spacing, pf.vertical);
      const trema::LateralWaveFactors w = trema::DynamicLateralWaves(0.9, pf.spacing, pf.lateral0, pf.lateral90);
      sink = sink + v.real() + w.along[0].real();
    }
  });
  return t;
}

// Part e.
bool PrintSymmetry(const std::string& deck, const fs::path& scratch, const GroupShape& shape, double limitAll,
                   double limitOne) {
  const auto best = [&](const std::string& text, const std::string& name, int threads, bool dense, int tries) {
    Measurement b;
    for (int t = 0; t < tries; ++t) {
      const Measurement m = RunAnalysis(text, scratch / name, false, threads, dense);
      if (!m.ok) return m;
      if (!b.ok || m.seconds < b.seconds) b = m;
    }
    return b;
  };
  bool ok = true;
  std::printf("e. symmetric pile groups (%d piles, %.0f frequencies; limit = the whole systems' flops at the peak)\n",
              shape.piles, shape.frequencies);
  const Measurement classes = best(deck, "sym-classes", 0, false, 3);
  const Measurement whole = best(deck, "sym-whole", 0, true, 3);
  const Measurement classesOne = best(deck, "sym-classes-1", 1, false, 2);
  const Measurement wholeOne = best(deck, "sym-whole-1", 1, true, 1);
  std::string movedDeck = deck;
  {
    std::istringstream in(deck);
    std::vector<std::pair<double, double>> piles;
    std::string line;
    int remaining = -1;
    while (std::getline(in, line)) {
      if (remaining > 0) {
        int index = 0;
        double x = 0.0, y = 0.0;
        if (std::sscanf(line.c_str(), "%d , %lf , %lf", &index, &x, &y) == 3) piles.emplace_back(x, y);
        --remaining;
      } else if (remaining == 0) {
        break;
      }
      if (remaining < 0 && (line.rfind("FIXE", 0) == 0 || line.rfind("PINN", 0) == 0)) {
        std::getline(in, line);
        remaining = std::atoi(line.c_str());
      }
    }
    if (!piles.empty()) piles[0].first += 0.05;
    movedDeck = WithPiles(deck, piles);
  }
  const Measurement moved = best(movedDeck, "sym-moved", 0, false, 3);
  ok = ok && classes.ok && whole.ok && classesOne.ok && wholeOne.ok && moved.ok;
  std::printf("   symmetry classes, all cores %7.3f s   %5.2f x the limit   peak RSS %7.1f MB\n", classes.seconds,
              classes.seconds / limitAll, classes.peakMb);
  std::printf("   whole systems, all cores    %7.3f s   %5.2f x the limit   peak RSS %7.1f MB\n", whole.seconds,
              whole.seconds / limitAll, whole.peakMb);
  std::printf("   symmetry classes, one thread %6.3f s   %5.2f x the one-core limit   peak RSS %7.1f MB\n",
              classesOne.seconds, classesOne.seconds / limitOne, classesOne.peakMb);
  std::printf("   whole systems, one thread   %7.3f s   %5.2f x the one-core limit   peak RSS %7.1f MB\n",
              wholeOne.seconds, wholeOne.seconds / limitOne, wholeOne.peakMb);
  std::printf("   one pile moved (no plane)   %7.3f s   %5.2f x the limit   %5.2f x the whole systems   peak RSS %7.1f MB\n",
              moved.seconds, moved.seconds / limitAll, moved.seconds / whole.seconds, moved.peakMb);

  // Cost against the pile count, all cores, best of two.
  struct Size {
    int columns, rows;
  };
  const Size sizes[] = {{10, 5}, {10, 10}, {20, 10}, {25, 20}};
  std::printf("\n   piles   two planes: classes   whole     ratio   one plane: classes   whole     ratio\n");
  double times[4][4] = {};
  for (std::size_t k = 0; k < 4; ++k) {
    const int n = sizes[k].columns * sizes[k].rows;
    for (int plane = 0; plane < 2; ++plane) {
      const std::string text = WithPiles(deck, GridPiles(sizes[k].columns, sizes[k].rows, plane == 1));
      const Measurement c = best(text, "n-classes", 0, false, 2);
      const Measurement w = best(text, "n-whole", 0, true, 2);
      ok = ok && c.ok && w.ok;
      times[k][2 * plane] = c.seconds;
      times[k][2 * plane + 1] = w.seconds;
    }
    std::printf("   %5d   %17.3f s %7.3f s %6.3f   %16.3f s %7.3f s %6.3f\n", n, times[k][0], times[k][1],
                times[k][0] / times[k][1], times[k][2], times[k][3], times[k][2] / times[k][3]);
  }
  // Exponent: least-squares slope of log t on log n over 100..500 piles.
  std::printf("   exponent (100-500 piles)");
  for (int col = 0; col < 4; ++col) {
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::size_t k = 1; k < 4; ++k) {
      const double lx = std::log(static_cast<double>(sizes[k].columns * sizes[k].rows));
      const double ly = std::log(times[k][col]);
      sx += lx;
      sy += ly;
      sxx += lx * lx;
      sxy += lx * ly;
    }
    std::printf("  %s %.2f", col % 2 == 0 ? "classes" : "whole", (3 * sxy - sx * sy) / (3 * sxx - sx * sx));
  }
  std::printf("\n");

  // The interaction factors' share of the group solution of one frequency.
  const GroupTiming g = TimeGroupSolution(deck, scratch / "factors");
  std::printf("\n   one frequency, one thread (%d planes, %zu distinct pair inputs): classes %.2f ms, whole %.2f ms,\n"
              "   dynamic factors %.3f ms = %.1f %% of the classes' solution, %.2f %% of the whole systems'\n\n",
              g.planes, g.distinct, g.classes * 1e3, g.whole * 1e3, g.factors * 1e3, 100.0 * g.factors / g.classes,
              100.0 * g.factors / g.whole);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path deckPath = fs::path(TREMA_BENCH_DIR) / "pile_group_500.dat";
  int literalFrequencies = 2;
  int smallRuns = 21;
  bool skipLiteral = false;
  bool kernelOnly = false;
  bool smallOnly = false;
  bool symmetryOnly = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--deck") == 0 && i + 1 < argc) deckPath = argv[++i];
    else if (std::strcmp(argv[i], "--literal-frequencies") == 0 && i + 1 < argc) literalFrequencies = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--small-runs") == 0 && i + 1 < argc) smallRuns = std::max(1, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--skip-literal") == 0) skipLiteral = true;
    else if (std::strcmp(argv[i], "--kernel-only") == 0) kernelOnly = true;
    else if (std::strcmp(argv[i], "--small-only") == 0) smallOnly = true;
    else if (std::strcmp(argv[i], "--symmetry-only") == 0) symmetryOnly = true;
    else {
      std::fprintf(stderr,
                   "usage: %s [--deck FILE] [--literal-frequencies N] [--skip-literal] [--kernel-only] "
                   "[--small-only] [--small-runs N] [--symmetry-only]\n",
                   argv[0]);
      return 2;
    }
  }
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  if (kernelOnly) {
    std::printf("Trema kernel benchmark on %u cores\n\n", cores);
    PrintKernel(static_cast<int>(cores));
    return 0;
  }
  const fs::path scratch = fs::temp_directory_path() / ("trema-bench-" + std::to_string(getpid()));
  if (smallOnly) {
    const bool ok = PrintSmallDecks(scratch / "small", smallRuns);
    std::error_code ec;
    fs::remove_all(scratch, ec);
    return ok ? 0 : 1;
  }
  const std::string deck = ReadText(deckPath);
  if (deck.empty()) {
    std::fprintf(stderr, "cannot read %s\n", deckPath.c_str());
    return 2;
  }
  std::printf("Trema benchmark on %u cores, deck %s\n\n", cores, deckPath.c_str());

  const double peakOne = FmaPeakGflops();
  const double peakAll = FmaPeakAllCoresGflops(cores);
  const GroupShape shape = ShapeOf(deck);
  const double flops = SweepFlops(shape);
  const double limitAll = flops / (peakAll * 1e9);
  const double limitOne = flops / (peakOne * 1e9);
  double peak256 = 0.0;
  for (int run = 0; run < 3; ++run) peak256 = std::max(peak256, FmaPeak256Once());
  std::printf("FMA peak (%s vectors): one core %.1f GFLOP/s, all %u cores %.1f GFLOP/s (256-bit, one core: %.1f)\n",
              WidestFma(), peakOne, cores, peakAll, peak256);
  {
    double load[3] = {};
    if (getloadavg(load, 3) > 0) std::printf("load average at the start: %.1f %.1f %.1f\n", load[0], load[1], load[2]);
  }
  std::printf("flop limit: %d piles, %.0f frequencies, %.2f GFLOP: %.3f s on all cores, %.3f s on one\n\n",
              shape.piles, shape.frequencies, flops / 1e9, limitAll, limitOne);

  if (symmetryOnly) {
    const bool ok = PrintSymmetry(deck, scratch, shape, limitAll, limitOne);
    std::error_code ec;
    fs::remove_all(scratch, ec);
    return ok ? 0 : 1;
  }

  // Best of three runs each: the machine may be shared. Part a solves the
  // group systems whole (as for a layout without mirror planes); part e
  // compares with the symmetry classes.
  const auto best = [&](const std::string& text, const char* name, int threads, int tries) {
    Measurement b;
    for (int t = 0; t < tries; ++t) {
      const Measurement m = RunAnalysis(text, scratch / name, false, threads, true);
      if (!m.ok) return m;
      if (!b.ok || m.seconds < b.seconds) b = m;
    }
    return b;
  };
  const Measurement parallel = best(deck, "production", 0, 3);
  std::printf("a. whole systems, all cores  %9.2f s   %5.2f x the limit   peak RSS %7.1f MB  %s\n", parallel.seconds,
              parallel.seconds / limitAll, parallel.peakMb, parallel.ok ? "" : "(FAILED)");
  const Measurement serial = best(deck, "serial", 1, 1);
  std::printf("   whole systems, one thread %9.2f s   %5.2f x the limit   peak RSS %7.1f MB  %s\n", serial.seconds,
              serial.seconds / limitOne, serial.peakMb, serial.ok ? "" : "(FAILED)");
  const Measurement irregular = best(IrregularLayout(deck, shape.piles), "irregular", 0, 3);
  std::printf("   irregular layout, all cores %7.2f s   %5.2f x the limit   %5.2f x the regular layout   peak RSS %7.1f MB  %s\n",
              irregular.seconds, irregular.seconds / limitAll, irregular.seconds / parallel.seconds, irregular.peakMb,
              irregular.ok ? "" : "(FAILED)");

  double literalFull = 0.0;
  if (!skipLiteral) {
    double fullCount = 0.0;
    const std::string few = WithFrequencies(deck, literalFrequencies, &fullCount);
    const Measurement literal = RunAnalysis(few, scratch / "literal", true, 1);
    const Measurement literalBase = RunAnalysis(few, scratch / "literal-production", false, 1);
    // Per-frequency cost of the literal path, scaled to the full sweep.
    literalFull = literal.seconds / literalFrequencies * fullCount;
    std::printf("b. literal, one thread       %9.2f s   (%d of %.0f frequencies took %.2f s; scaled)  %s\n",
                literalFull, literalFrequencies, fullCount, literal.seconds, literal.ok ? "" : "(FAILED)");
    std::printf("   production, same %d freq.  %9.2f s\n", literalFrequencies, literalBase.seconds);
  }
  std::printf("\n");
  const bool smallOk = PrintSmallDecks(scratch / "small", smallRuns);
  PrintKernel(static_cast<int>(cores));
  std::printf("\n");
  const bool symmetryOk = PrintSymmetry(deck, scratch, shape, limitAll, limitOne);

  if (literalFull > 0.0) {
    std::printf("  production (all cores) vs literal  %8.1f x faster\n", literalFull / parallel.seconds);
    std::printf("  production (one thread) vs literal %8.1f x faster\n", literalFull / serial.seconds);
  }
  std::printf("  peak resident memory (all cores)   %8.1f MB\n", parallel.peakMb);
  std::error_code ec;
  fs::remove_all(scratch, ec);
  return parallel.ok && serial.ok && irregular.ok && smallOk && symmetryOk ? 0 : 1;
}
