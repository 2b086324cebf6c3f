/*
 * Reads a TOML parts file into blocks, cylinders and point masses, sums them about their common
 * centre of gravity, and prints the totals as a table, as JSON or as deck records. ReadPartsFile
 * builds each Part through PartReader, which checks the keys and values and names the part in
 * every error. BlockPart and CylinderPart derive mass and own inertia from the geometry. SumParts
 * then combines the parts, with openings taken away, and RunMassFromParts drives that sequence and
 * turns failures into exit statuses 1 and 2.
 */
#include "machines/mass_parts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>
#include <toml++/toml.h>

namespace trema::host {
namespace {

constexpr double kPi = 3.14159265358979323846;

// SumParts calls this with s = -1 so that an opening takes its own inertia away.
Inertia Scaled(const Inertia& i, double s) {
  return {s * i.xx, s * i.yy, s * i.zz, s * i.xy, s * i.xz, s * i.yz};
}

// What a part's table may hold; any other key is a typing error worth
// stopping for (a misspelt `opening` would silently add a hole's mass).
const std::set<std::string>& AllowedKeys(const std::string& kind) {
  static const std::set<std::string> block{"name", "size", "centre", "density", "opening"};
  static const std::set<std::string> cylinder{"name", "radius", "height", "axis", "centre", "density", "opening"};
  static const std::set<std::string> mass{"name", "mass", "point", "inertia", "opening"};
  // Any kind that is neither block nor cylinder gets the mass keys; ReadPartsFile only passes
  // these three kinds.
  if (kind == "block") return block;
  if (kind == "cylinder") return cylinder;
  return mass;
}

// Keeps a reference to the parsed table, so it must not outlive the root it was read from; where_
// becomes a prefix such as "parts.toml: block 2 (plinth)" on every error.
class PartReader {
 public:
  PartReader(const std::filesystem::path& file, const std::string& kind, std::size_t index,
             const toml::table& table)
      : table_(table), where_(file.string() + ": " + kind + " " + std::to_string(index)) {
    if (const auto name = table["name"].value<std::string>()) where_ += " (" + *name + ")";
    // Every key is checked before any value is read, so a misspelt key is reported before the
    // checks that would follow from it.
    for (const auto& [key, node] : table) {
      (void)node;
      const std::string k(key.str());
      if (AllowedKeys(kind).count(k) == 0) Fail("unknown key '" + k + "'");
    }
  }

  [[noreturn]] void Fail(const std::string& what) const { throw std::runtime_error(where_ + ": " + what); }

  double Number(const char* key, bool positive) const {
    const auto v = table_[key].value<double>();
    // An absent key gives "needs density"; a present key that is not a number gives "density must
    // be a number".
    if (!v) Fail(table_.contains(key) ? std::string(key) + " must be a number" : std::string("needs ") + key);
    // NaN and infinities are rejected even when positive is false; with positive false, zero and
    // negative values pass.
    if (!std::isfinite(*v) || (positive && *v <= 0.0)) Fail(std::string(key) + " must be greater than 0");
    return *v;
  }

  // Centres pass positive = false and may be zero or negative; sizes pass true and must be above
  // zero in all three directions.
  Vector3 Triple(const char* key, bool positive) const {
    const toml::array* a = table_[key].as_array();
    if (a == nullptr) Fail(table_.contains(key) ? std::string(key) + " must be a list of three numbers"
                                                 : std::string("needs ") + key + " = [x, y, z]");
    if (a->size() != 3) Fail(std::string(key) + " must have three numbers, not " + std::to_string(a->size()));
    Vector3 out{};
    for (std::size_t i = 0; i < 3; ++i) {
      const auto v = (*a)[i].value<double>();
      if (!v || !std::isfinite(*v)) Fail(std::string(key) + " must have three numbers");
      if (positive && *v <= 0.0) Fail(std::string(key) + " must be greater than 0 in every direction");
      out[i] = *v;
    }
    return out;
  }

  bool Opening() const {
    // An absent key makes a solid part; a value that is present but not a boolean fails rather
    // than defaulting.
    if (!table_.contains("opening")) return false;
    const auto v = table_["opening"].value<bool>();
    if (!v) Fail("opening must be true or false");
    return *v;
  }

  std::string Name(const std::string& fallback) const {
    // The fallback is also used when name is present but is not a string.
    return table_["name"].value<std::string>().value_or(fallback);
  }

  const toml::table& table() const { return table_; }

 private:
  const toml::table& table_;
  std::string where_;
};

}  // namespace

// Example: a 2 × 1 × 1 block of density 1000 has mass 2000, Ixx = 2000·(1+1)/12 ≈ 333.3 and Iyy =
// Izz = 2000·(4+1)/12 ≈ 833.3. The products stay zero because the sides lie along the axes.
Part BlockPart(const Vector3& size, const Vector3& centre, double density) {
  const double a = size[0], b = size[1], h = size[2];
  Part p;
  p.kind = "block";
  p.mass = density * a * b * h;
  p.centre = centre;
  p.inertia.xx = p.mass * (b * b + h * h) / 12.0;
  p.inertia.yy = p.mass * (a * a + h * h) / 12.0;
  p.inertia.zz = p.mass * (a * a + b * b) / 12.0;
  return p;
}

// Example: r = 1, h = 2, density 1 gives mass 2π ≈ 6.283, along = 3.142 and across =
// 6.283·(3+4)/12 ≈ 3.665.
Part CylinderPart(double radius, double height, int axis, const Vector3& centre, double density) {
  Part p;
  p.kind = "cylinder";
  p.mass = density * kPi * radius * radius * height;
  p.centre = centre;
  const double along = p.mass * radius * radius / 2.0;                       // about its own axis
  const double across = p.mass * (3.0 * radius * radius + height * height) / 12.0;  // about a diameter
  // The axis index decides which diagonal entry takes the inertia about the cylinder's own axis;
  // the other two take the inertia about a diameter, and the products stay zero.
  p.inertia.xx = axis == 0 ? along : across;
  p.inertia.yy = axis == 1 ? along : across;
  p.inertia.zz = axis == 2 ? along : across;
  return p;
}

MassProperties SumParts(const std::vector<Part>& parts) {
  MassProperties total;
  Vector3 moment{};
  for (const Part& p : parts) {
    // First pass: the net mass and the first moment, with openings counted as negative mass.
    const double m = p.opening ? -p.mass : p.mass;
    total.mass += m;
    for (std::size_t k = 0; k < 3; ++k) moment[k] += m * p.centre[k];
  }
  // Written as !(mass > 0) so that a NaN total also throws, as well as a zero or negative one;
  // this check must come before the division below.
  if (!(total.mass > 0.0)) throw std::invalid_argument("the parts have no mass left once the openings are taken away");
  for (std::size_t k = 0; k < 3; ++k) total.centre[k] = moment[k] / total.mass;
  // Parallel axes: each part's own inertia, plus its mass at its distance
  // from the common centre of gravity; openings subtract both.
  for (const Part& p : parts) {
    // The transfer term uses the signed mass, so an opening removes both its own inertia and its
    // m·d². Example: mass 10 at x = 2 with the common centre at 0 adds 10·4 = 40 to Iyy and Izz.
    const double s = p.opening ? -1.0 : 1.0;
    const double m = s * p.mass;
    const double dx = p.centre[0] - total.centre[0];
    const double dy = p.centre[1] - total.centre[1];
    const double dz = p.centre[2] - total.centre[2];
    const Inertia own = Scaled(p.inertia, s);
    total.inertia.xx += own.xx + m * (dy * dy + dz * dz);
    total.inertia.yy += own.yy + m * (dx * dx + dz * dz);
    total.inertia.zz += own.zz + m * (dx * dx + dy * dy);
    // Products are summed as +∫xy dm; the minus sign of the tensor is applied only when it is
    // printed.
    total.inertia.xy += own.xy + m * dx * dy;
    total.inertia.xz += own.xz + m * dx * dz;
    total.inertia.yz += own.yz + m * dy * dz;
  }
  // What is left of exact zeros after the sums (a symmetric layout's products
  // of inertia, a centred centre of gravity) is rounding: print it as 0.
  double reach = 0.0;
  // reach is the largest coordinate magnitude among the part centres. When every centre is at the
  // origin, only an exact zero counts as zero.
  for (const Part& p : parts)
    for (double c : p.centre) reach = std::max(reach, std::abs(c));
  for (double& c : total.centre)
    if (std::abs(c) <= 1e-12 * reach) c = 0.0;
  const double largest = std::max({total.inertia.xx, total.inertia.yy, total.inertia.zz});
  // Products are judged against the largest diagonal entry, so 1e-9 beside an Izz of 1e4 becomes
  // 0.
  for (double* v : {&total.inertia.xy, &total.inertia.xz, &total.inertia.yz})
    if (std::abs(*v) <= 1e-12 * largest) *v = 0.0;
  return total;
}

std::vector<Part> ReadPartsFile(const std::filesystem::path& file) {
  toml::table root;
  try {
    root = toml::parse_file(file.string());
  } catch (const toml::parse_error& e) {
    std::ostringstream out;
    out << file.string() << ":" << e.source().begin.line << ":" << e.source().begin.column << ": "
        << e.description();
    throw std::runtime_error(out.str());
  }
  // Top-level keys other than the three part kinds and units are rejected; units is accepted but
  // not read here.
  for (const auto& [key, node] : root) {
    (void)node;
    const std::string k(key.str());
    if (k != "block" && k != "cylinder" && k != "mass" && k != "units")
      throw std::runtime_error(file.string() + ": unknown table '" + k + "' (parts are [[block]], [[cylinder]] and [[mass]])");
  }
  std::vector<Part> parts;
  // Parts come out grouped as blocks, then cylinders, then masses, whatever the file's order;
  // index counts from 1 within each kind, matching the fallback name "cylinder 1".
  for (const char* kind : {"block", "cylinder", "mass"}) {
    if (!root.contains(kind)) continue;
    const toml::array* list = root[kind].as_array();
    // A single [block] table, rather than [[block]], is not an array and fails here.
    if (list == nullptr)
      throw std::runtime_error(file.string() + ": " + kind + " must be written [[" + kind + "]] (a list of parts)");
    std::size_t index = 0;
    for (const toml::node& node : *list) {
      ++index;
      const toml::table* table = node.as_table();
      if (table == nullptr) throw std::runtime_error(file.string() + ": " + kind + " " + std::to_string(index) + " is not a table");
      const PartReader r(file, kind, index, *table);
      Part p;
      const std::string k = kind;
      if (k == "block") {
        p = BlockPart(r.Triple("size", true), r.Triple("centre", false), r.Number("density", true));
      } else if (k == "cylinder") {
        // The axis defaults to "z" when absent; a value that is not a string gives nullopt and
        // fails. (*axis)[0] - 'x' maps x, y and z to 0, 1 and 2.
        const auto axis = table->get("axis") != nullptr ? (*table)["axis"].value<std::string>() : std::optional<std::string>("z");
        if (!axis || (*axis != "x" && *axis != "y" && *axis != "z")) r.Fail("axis must be \"x\", \"y\" or \"z\"");
        p = CylinderPart(r.Number("radius", true), r.Number("height", true), (*axis)[0] - 'x', r.Triple("centre", false),
                         r.Number("density", true));
      } else {
        p.kind = "mass";
        p.mass = r.Number("mass", true);
        p.centre = r.Triple("point", false);
        // Without an inertia key a point mass keeps zero own inertia; only the three diagonal
        // entries can be given, and none may be negative.
        if (table->contains("inertia")) {
          const Vector3 own = r.Triple("inertia", false);
          if (own[0] < 0.0 || own[1] < 0.0 || own[2] < 0.0) r.Fail("inertia must not be negative");
          p.inertia.xx = own[0];
          p.inertia.yy = own[1];
          p.inertia.zz = own[2];
        }
      }
      p.opening = r.Opening();
      p.name = r.Name(k + " " + std::to_string(index));
      parts.push_back(p);
    }
  }
  // A file with no parts, for instance one holding only units, is an error.
  if (parts.empty()) throw std::runtime_error(file.string() + ": no parts ([[block]], [[cylinder]] or [[mass]])");
  return parts;
}

std::string MassRecordText(const MassProperties& t) {
  // Seven significant digits: what the engine keeps of a deck number.
  auto n = [](double v) {
    // Magnitudes below 1e-300 print as 0, so a -0.0 never appears as "-0".
    if (std::abs(v) < 1e-300) v = 0.0;
    char buf[32];
    // %.7g keeps seven significant digits: 833.33333… prints as 833.3333.
    std::snprintf(buf, sizeof buf, "%.7g", v);
    return std::string(buf);
  };
  std::string s;
  s += "MASS\n";
  s += "$ total mass, Ixx, Iyy, Izz about the centre of gravity; products Ixy, Ixz, Iyz\n";
  s += n(t.mass) + ", " + n(t.inertia.xx) + ", " + n(t.inertia.yy) + ", " + n(t.inertia.zz) + "\n";
  s += n(t.inertia.xy) + ", " + n(t.inertia.xz) + ", " + n(t.inertia.yz) + "\n";
  s += "CONS\n";
  s += "$ centre of gravity x, y and height above the base (the first three numbers of CONS)\n";
  s += n(t.centre[0]) + ", " + n(t.centre[1]) + ", " + n(t.centre[2]) + "\n";
  return s;
}

int RunMassFromParts(const std::filesystem::path& file, bool json) {
  std::error_code error;
  // The error_code overloads keep a missing or unreadable path from throwing; such a path ends
  // with status 2 before any parsing.
  if (!std::filesystem::is_regular_file(file, error)) {
    std::fprintf(stderr, "trema mass: cannot read %s: %s\n", file.string().c_str(),
                 std::filesystem::exists(file, error) ? "not a regular file" : "no such file");
    return 2;
  }
  std::vector<Part> parts;
  MassProperties total;
  // Every read or sum failure is caught here and ends with status 1, its message prefixed "trema
  // mass:".
  try {
    parts = ReadPartsFile(file);
    total = SumParts(parts);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "trema mass: %s\n", e.what());
    return 1;
  }
  const Inertia& i = total.inertia;
  if (json) {
    nlohmann::json out;
    out["parts"] = nlohmann::json::array();
    for (const Part& p : parts) {
      out["parts"].push_back({{"name", p.name}, {"kind", p.kind}, {"opening", p.opening}, {"mass", p.mass},
                              {"centre", p.centre}});
    }
    out["mass"] = total.mass;
    out["centreOfGravity"] = total.centre;
    out["inertia"] = {{"Ixx", i.xx}, {"Iyy", i.yy}, {"Izz", i.zz}, {"Ixy", i.xy}, {"Ixz", i.xz}, {"Iyz", i.yz}};
    // The seven numbers in MASS record order: mass, Ixx, Iyy, Izz, Ixy, Ixz, Iyz.
    out["massRecord"] = {total.mass, i.xx, i.yy, i.zz, i.xy, i.xz, i.yz};
    out["deckText"] = MassRecordText(total);
    // With the replace handler, invalid UTF-8 in a part name is replaced instead of making dump
    // throw.
    std::printf("%s\n", out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    return 0;
  }
  std::printf("%zu parts from %s (the file's units: mass per volume x volume = mass)\n\n", parts.size(),
              file.string().c_str());
  std::printf("  %-24s %13s %13s %13s %13s\n", "part", "mass", "x", "y", "z");
  for (const Part& p : parts) {
    // Openings are listed with negative mass and tagged, so the mass column adds up to the total.
    const std::string name = p.opening ? p.name + " (opening)" : p.name;
    std::printf("  %-24s %13.6g %13.6g %13.6g %13.6g\n", name.c_str(), p.opening ? -p.mass : p.mass, p.centre[0],
                p.centre[1], p.centre[2]);
  }
  std::printf("  %-24s %13.6g %13.6g %13.6g %13.6g\n\n", "total, centre of gravity", total.mass, total.centre[0],
              total.centre[1], total.centre[2]);
  std::printf("Inertia tensor about the centre of gravity (products enter with a minus sign):\n");
  // 0.0 - x instead of -x, so that a zero product prints as 0 and not as -0.
  std::printf("  [ %13.6g %13.6g %13.6g ]\n", i.xx, 0.0 - i.xy, 0.0 - i.xz);
  std::printf("  [ %13.6g %13.6g %13.6g ]\n", 0.0 - i.xy, i.yy, 0.0 - i.yz);
  std::printf("  [ %13.6g %13.6g %13.6g ]\n\n", 0.0 - i.xz, 0.0 - i.yz, i.zz);
  std::printf("Deck records (a footing takes the CONS line as its first three numbers, a pile cap too):\n%s",
              MassRecordText(total).c_str());
  return 0;
}

}  // namespace trema::host
