// A digest of the exact bits of computed numbers, for tests that pin a whole
// grid of results to the last bit: a rearrangement of the arithmetic that
// changes any one result (even the sign of a zero, or a NaN payload) changes
// the digest. Header-only.
#ifndef TREMA_TESTS_SUPPORT_BIT_DIGEST_H_
#define TREMA_TESTS_SUPPORT_BIT_DIGEST_H_

#include <complex>
#include <cstdint>
#include <cstring>

namespace trema::testing {

// 64-bit FNV-1a over the bytes of each value added.
class BitDigest {
 public:
  void Add(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int shift = 0; shift < 64; shift += 8) {
      state_ ^= (bits >> shift) & 0xffU;
      state_ *= 0x100000001b3ULL;
    }
    ++count_;
  }
  void Add(std::complex<double> value) {
    Add(value.real());
    Add(value.imag());
  }
  std::uint64_t Value() const { return state_; }
  // How many numbers went in (to tell a changed grid from changed results).
  int Count() const { return count_; }

 private:
  std::uint64_t state_ = 0xcbf29ce484222325ULL;
  int count_ = 0;
};

}  // namespace trema::testing

#endif  // TREMA_TESTS_SUPPORT_BIT_DIGEST_H_
