// Benchmarks of the pile-group analysis, run on demand (never as a test):
//   a. the whole analysis of a 500-pile group with the production path, on
//      every core and on one thread;
//   b. the same analysis with the literal method (explicit inverses, second
//      pass recomputed, one thread), timed on a few frequencies and scaled to
//      the full sweep;
//   c. the dense complex kernel alone (factor + solve, n = 1000, 3 right-hand
//      sides, on the machine's path and on the portable one) against LAPACK's
//      zsytrf/zsytrs from OpenBLAS (single-threaded), with the FMA peak of one
//      core for scale. Rates count 4n^3/3 + 8n^2 nrhs flops for every solver
//      (a complex symmetric factorisation is n^3/6 complex multiply-adds).
// Each whole-analysis measurement runs in a child process so that its peak
// resident memory is its own.
//
// Usage: trema_bench [--deck FILE] [--literal-frequencies N] [--skip-literal] [--kernel-only]
//   --kernel-only runs part c alone (a few seconds).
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
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#if defined(__AVX2__) && defined(__FMA__)
#include <immintrin.h>
#endif

#include "engine/run_engine.h"
#include "numerics/dense_complex.h"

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

// Runs the deck through the engine in a child process in `dir`.
Measurement RunAnalysis(const std::string& deck, const fs::path& dir, bool literal, int threads) {
  fs::create_directories(dir);
  {
    std::ofstream(dir / "deck.dat") << deck;
    std::ofstream(dir / "mass.dat") << "0\n";
    std::ofstream(dir / "names.dat")
        << "2026.1\nbench\n\n\n\nbench\n" << (dir / "deck.dat").string()
        << "\ndeck.dat\nreport.out\nplot.dat\nprogress.txt\nmass.dat\nwork.tmp\nscratch.tmp\n";
  }
  int pipefd[2];
  if (pipe(pipefd) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(pipefd[0]);
    fs::current_path(dir);
    auto model = std::make_unique<trema::AnalysisModel>();
    model->execution.referencePath = literal;
    model->execution.threads = threads;
    const auto start = Clock::now();
    trema::RunEngine(*model);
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
double FmaPeakOnce() {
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
  const bool avx2 = trema::detail::MachineDenseKernelPath() == trema::detail::DenseKernelPath::kAvx2Fma;
  std::printf("c. dense kernel n=1000, 3 rhs, one thread (factor + solve):\n");
  std::printf("   ours (%s path)   %6.2f GFLOP/s   residual %.1e   repeat bit-identical: %s\n",
              avx2 ? "AVX2/FMA" : "portable", kernel.ours, kernel.residual, kernel.repeatable ? "yes" : "NO");
  std::printf("   ours (portable path)   %6.2f GFLOP/s\n", kernel.portable);
  std::printf("   OpenBLAS zsytrf/zsytrs %6.2f GFLOP/s\n", kernel.openblas);
  std::printf("   FMA peak of one core   %6.2f GFLOP/s (of %d cores)\n\n", peak, cores);
  std::printf("  our kernel vs OpenBLAS             %8.2f\n", kernel.ours / kernel.openblas);
  std::printf("  our kernel vs FMA peak             %8.2f\n", kernel.ours / peak);
  std::printf("  OpenBLAS vs FMA peak               %8.2f\n", kernel.openblas / peak);
}

}  // namespace

int main(int argc, char** argv) {
  fs::path deckPath = fs::path(TREMA_BENCH_DIR) / "pile_group_500.dat";
  int literalFrequencies = 2;
  bool skipLiteral = false;
  bool kernelOnly = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--deck") == 0 && i + 1 < argc) deckPath = argv[++i];
    else if (std::strcmp(argv[i], "--literal-frequencies") == 0 && i + 1 < argc) literalFrequencies = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--skip-literal") == 0) skipLiteral = true;
    else if (std::strcmp(argv[i], "--kernel-only") == 0) kernelOnly = true;
    else {
      std::fprintf(stderr, "usage: %s [--deck FILE] [--literal-frequencies N] [--skip-literal] [--kernel-only]\n",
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
  const std::string deck = ReadText(deckPath);
  if (deck.empty()) {
    std::fprintf(stderr, "cannot read %s\n", deckPath.c_str());
    return 2;
  }
  const fs::path scratch = fs::temp_directory_path() / ("trema-bench-" + std::to_string(getpid()));
  std::printf("Trema benchmark on %u cores, deck %s\n\n", cores, deckPath.c_str());

  const Measurement parallel = RunAnalysis(deck, scratch / "production", false, 0);
  std::printf("a. production, all cores     %9.2f s   peak RSS %7.1f MB  %s\n", parallel.seconds, parallel.peakMb,
              parallel.ok ? "" : "(FAILED)");
  const Measurement serial = RunAnalysis(deck, scratch / "serial", false, 1);
  std::printf("   production, one thread    %9.2f s   peak RSS %7.1f MB  %s\n", serial.seconds, serial.peakMb,
              serial.ok ? "" : "(FAILED)");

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
  PrintKernel(static_cast<int>(cores));

  if (literalFull > 0.0) {
    std::printf("  production (all cores) vs literal  %8.1f x faster\n", literalFull / parallel.seconds);
    std::printf("  production (one thread) vs literal %8.1f x faster\n", literalFull / serial.seconds);
  }
  std::printf("  peak resident memory (all cores)   %8.1f MB\n", parallel.peakMb);
  std::error_code ec;
  fs::remove_all(scratch, ec);
  return parallel.ok && serial.ok ? 0 : 1;
}
