// Mixed-radix discrete Fourier transform at single precision.
//
// The transform is a Stockham autosort decimation in frequency: every pass
// splits the current sub-length by one radix (4, 2, 3, 5, then any other
// prime factor, smallest first), applies the radix butterfly, multiplies by
// the rotation factors and rounds each butterfly result to single precision,
// ping-ponging between the caller's vector and a work vector. The output comes
// out in natural order, so no digit reversal is needed.
//
// A plan (radices and one table of rotation factors exp(+i 2pi k/n)) is built
// once per length on first use and kept for the life of the process. Rotation
// factors are formed in double from the single value of 2 pi; their index is
// reduced modulo n before the sine and cosine are taken.
//
// A prime factor above 5 is done by a direct sum of order p^2 per butterfly.
// For the largest prime lengths in range (1021, 1019, 997, ...) one transform
// is about a million complex multiply-adds, a few milliseconds, and the engine
// calls the transform a dozen times per run at most, so a Bluestein or Rader
// pass would buy nothing measurable; the direct sum (accumulated in double,
// rounded once) is also the most accurate choice.
#include "numerics/fourier_transform.h"

#include <array>
#include <cstddef>
#include <mutex>
#include <vector>

namespace trema {
namespace {

constexpr double kTwoPiSingle = 6.2831854820251465;  // 2 pi rounded to float
constexpr int kMaxLength = 1024;

struct Plan {
  std::vector<int> radices;          // product is the length
  std::vector<Complex> rotation;     // rotation[k] = exp(+i 2pi k / n), k = 0..n-1
};

Plan BuildPlan(int n) {
  Plan plan;
  int rest = n;
  while (rest % 4 == 0) {
    plan.radices.push_back(4);
    rest /= 4;
  }
  while (rest % 2 == 0) {
    plan.radices.push_back(2);
    rest /= 2;
  }
  for (int p = 3; p * p <= rest; p += 2) {
    while (rest % p == 0) {
      plan.radices.push_back(p);
      rest /= p;
    }
  }
  if (rest > 1) plan.radices.push_back(rest);

  plan.rotation.resize(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) {
    const double angle = kTwoPiSingle * static_cast<double>(k) / static_cast<double>(n);
    plan.rotation[static_cast<std::size_t>(k)] = Complex(std::cos(angle), std::sin(angle));
  }
  return plan;
}

const Plan& PlanFor(int n) {
  static std::array<Plan, kMaxLength + 1> plans;
  static std::array<std::once_flag, kMaxLength + 1> built;
  const auto index = static_cast<std::size_t>(n);
  std::call_once(built[index], [n, index] { plans[index] = BuildPlan(n); });
  return plans[index];
}

// i times z.
inline Complex TimesI(Complex z) { return Complex(-z.imag(), z.real()); }

// One pass of radix r over sub-transforms of length `len` (= r * m) taken with
// stride s: reads `in`, writes `out`. `w` is the length-n rotation table and
// `step` = n / len, so that exp(+i 2pi j / len) is w[j * step].
void Pass(int r, int len, int s, int n, const Complex* in, Complex* out, const Complex* w) {
  const int m = len / r;
  const int step = n / len;
  const int radixStep = n / r;  // exp(+i 2pi / r) is w[radixStep]
  std::array<Complex, 5> a{};
  std::array<Complex, 5> y{};
  std::vector<Complex> ga;
  std::vector<Complex> gy;
  if (r > 5) {
    ga.resize(static_cast<std::size_t>(r));
    gy.resize(static_cast<std::size_t>(r));
  }

  for (int p = 0; p < m; ++p) {
    for (int q = 0; q < s; ++q) {
      const auto src = [&](int t) { return in[static_cast<std::size_t>(q + s * (p + t * m))]; };
      Complex* yp = nullptr;
      switch (r) {
        case 2: {
          const Complex a0 = src(0);
          const Complex a1 = src(1);
          y[0] = a0 + a1;
          y[1] = a0 - a1;
          yp = y.data();
          break;
        }
        case 3: {
          for (int t = 0; t < 3; ++t) a[static_cast<std::size_t>(t)] = src(t);
          const Complex w1 = w[radixStep];
          const Complex t1 = a[1] + a[2];
          const Complex t2 = a[1] - a[2];
          const Complex base = a[0] + w1.real() * t1;
          const Complex rot = TimesI(w1.imag() * t2);
          y[0] = a[0] + t1;
          y[1] = base + rot;
          y[2] = base - rot;
          yp = y.data();
          break;
        }
        case 4: {
          for (int t = 0; t < 4; ++t) a[static_cast<std::size_t>(t)] = src(t);
          const Complex t0 = a[0] + a[2];
          const Complex t1 = a[0] - a[2];
          const Complex t2 = a[1] + a[3];
          const Complex t3 = TimesI(a[1] - a[3]);
          y[0] = t0 + t2;
          y[1] = t1 + t3;
          y[2] = t0 - t2;
          y[3] = t1 - t3;
          yp = y.data();
          break;
        }
        case 5: {
          for (int t = 0; t < 5; ++t) a[static_cast<std::size_t>(t)] = src(t);
          const Complex w1 = w[radixStep];
          const Complex w2 = w[2 * radixStep];
          const double c1 = w1.real();
          const double s1 = w1.imag();
          const double c2 = w2.real();
          const double s2 = w2.imag();
          const Complex t1 = a[1] + a[4];
          const Complex t2 = a[2] + a[3];
          const Complex t3 = a[1] - a[4];
          const Complex t4 = a[2] - a[3];
          const Complex b1 = a[0] + c1 * t1 + c2 * t2;
          const Complex b2 = a[0] + c2 * t1 + c1 * t2;
          const Complex r1 = TimesI(s1 * t3 + s2 * t4);
          const Complex r2 = TimesI(s2 * t3 - s1 * t4);
          y[0] = a[0] + t1 + t2;
          y[1] = b1 + r1;
          y[4] = b1 - r1;
          y[2] = b2 + r2;
          y[3] = b2 - r2;
          yp = y.data();
          break;
        }
        default: {
          for (int t = 0; t < r; ++t) ga[static_cast<std::size_t>(t)] = src(t);
          for (int u = 0; u < r; ++u) {
            Complex sum = ga[0];
            int index = 0;  // (t * u) mod r
            for (int t = 1; t < r; ++t) {
              index += u;
              if (index >= r) index -= r;
              sum += ga[static_cast<std::size_t>(t)] * w[index * radixStep];
            }
            gy[static_cast<std::size_t>(u)] = sum;
          }
          yp = gy.data();
          break;
        }
      }
      // Rotation by exp(+i 2pi p u / len) and rounding of every result.
      for (int u = 0; u < r; ++u) {
        Complex value = yp[u];
        if (p != 0 && u != 0) value *= w[static_cast<std::size_t>(((p * u) % len) * step)];
        out[static_cast<std::size_t>(q + s * (r * p + u))] = single(value);
      }
    }
  }
}

}  // namespace

void FourierTransform(Complex* x, int n) {
  if (x == nullptr || n < 2 || n > kMaxLength) return;
  const Plan& plan = PlanFor(n);
  std::array<Complex, kMaxLength> work;
  Complex* in = x;
  Complex* out = work.data();
  int len = n;
  int stride = 1;
  for (const int r : plan.radices) {
    Pass(r, len, stride, n, in, out, plan.rotation.data());
    len /= r;
    stride *= r;
    Complex* swap = in;
    in = out;
    out = swap;
  }
  if (in != x) {
    for (int k = 0; k < n; ++k) x[k] = in[k];
  }
}

}  // namespace trema
