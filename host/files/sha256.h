// SHA-256 digest of a byte string (FIPS 180-4), for the provenance of a run:
// the digest of the deck identifies exactly the input the results came from.
#ifndef TREMA_HOST_SHA256_H_
#define TREMA_HOST_SHA256_H_

#include <string>
#include <string_view>

namespace trema::host {

// The digest of `data` as 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::string_view data);

}  // namespace trema::host

#endif  // TREMA_HOST_SHA256_H_
