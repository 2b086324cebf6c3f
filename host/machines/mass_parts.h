// Mass and inertia of a foundation block with its machines, summed from
// parts: the seven totals of the deck's MASS record (about the centre of
// gravity) and the centre of gravity that CONS takes, so that nobody has to
// work them out by hand.
//
// Frame: the deck's axes, x and y in plan, z up from the base of the block.
// Units: whatever the parts file uses, consistently (mass per volume for the
// densities, so that density x volume is the deck's mass unit).
#ifndef TREMA_HOST_MACHINES_MASS_PARTS_H_
#define TREMA_HOST_MACHINES_MASS_PARTS_H_

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace trema::host {

using Vector3 = std::array<double, 3>;

// Second moments of a body: Ixx, Iyy, Izz and the products Ixy = ∫xy dm,
// Ixz = ∫xz dm, Iyz = ∫yz dm (the deck's sign: the inertia tensor carries
// them with a minus sign off its diagonal).
struct Inertia {
  double xx = 0.0, yy = 0.0, zz = 0.0, xy = 0.0, xz = 0.0, yz = 0.0;
};

// One part: its mass, its own centre of gravity and its inertia about that
// centre. An opening (a pocket, a hole) is a part whose mass is taken away.
struct Part {
  std::string kind;  // "block", "cylinder" or "mass"
  std::string name;  // the file's name for it, or "block 2" and the like
  double mass = 0.0;
  Vector3 centre{};
  Inertia inertia;  // about `centre`
  bool opening = false;
};

// The sum of the parts: total mass, centre of gravity and inertia about it.
struct MassProperties {
  double mass = 0.0;
  Vector3 centre{};
  Inertia inertia;  // about `centre`
};

// A solid block of sides a, b, h along x, y, z, centred at `centre`.
Part BlockPart(const Vector3& size, const Vector3& centre, double density);
// A solid cylinder of `radius` and `height` with its axis along 0 (x), 1 (y)
// or 2 (z), centred at `centre`.
Part CylinderPart(double radius, double height, int axis, const Vector3& centre, double density);

// Sums the parts about their common centre of gravity (parallel axes).
// Throws std::invalid_argument when the net mass is not positive.
MassProperties SumParts(const std::vector<Part>& parts);

// Reads a parts file (TOML: [[block]], [[cylinder]], [[mass]] tables).
// Throws std::runtime_error with the file, the part and the key at fault.
std::vector<Part> ReadPartsFile(const std::filesystem::path& file);

// The deck's MASS record (keyword, comment, numbers on two lines) and the
// centre of gravity as CONS takes it, as deck text.
std::string MassRecordText(const MassProperties& total);

// `trema mass FILE`: reads the parts, prints each part, the totals, the
// inertia tensor and the deck's records (or, with `json`, one JSON object).
// Returns the exit status: 0, 1 for a parts file that cannot be used (the
// message on standard error names the part and key), 2 when it cannot be read.
int RunMassFromParts(const std::filesystem::path& file, bool json);

}  // namespace trema::host

#endif  // TREMA_HOST_MACHINES_MASS_PARTS_H_
