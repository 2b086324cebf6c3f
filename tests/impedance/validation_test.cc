// Trema's impedance functions beside published closed forms on the same
// cases: the rigid disc on a half-space (static and dynamic), the footing on a
// stratum over a rigid base, a floating pile's head stiffnesses and the static
// pile-to-pile interaction factors. Each row holds the engine's value, the
// closed form evaluated here, their ratio and the band the ratio must keep.
// The bands are those documented in docs/validation.md; a change of the
// engine that moves a ratio out of its band fails here.
//
// The tables of docs/validation.md are rewritten in place by
//   TREMA_WRITE_VALIDATION=docs/validation.md build/tests/tests_impedance --gtest_filter='Validation*'
// (the path is relative to the folder the program runs in).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "impedance/footing_impedance.h"
#include "impedance/interaction_factors.h"
#include "impedance/single_pile.h"
#include "model/analysis_model.h"

namespace trema {
namespace {

constexpr double kPi = std::numbers::pi;

struct Row {
  std::string table;      // section of the page
  std::string item;       // case and quantity
  double trema;           // engine
  double reference;       // closed form
  double low, high;       // band of trema / reference
  std::string source;     // closed form, named as recalled
  std::string verdict;    // whether the difference belongs to the model
};

std::string Fixed(double v, int digits) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", digits, v);
  return buf;
}

std::string Band(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

std::string Significant(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.5g", v);
  return buf;
}

// ------------------------------------------------------------ rigid disc

// Static stiffness of a rigid disc on a half-space, in units of G r (G r^3
// for rotations): the engine's disc functions at a vanishing frequency
// without damping.
std::vector<Row> DiscStaticRows() {
  std::vector<Row> rows;
  const std::string src = "[S1]";
  const std::string same = "none: the model is this closed form";
  for (const double nu : {0.25, 1.0 / 3.0, 0.45}) {
    const DiscFunctions f = DiscImpedance(1e-9, nu, 0.0, 1.0, 1.0, 1.0, 1.0);
    const std::string n = "nu = " + Fixed(nu, 2) + ": ";
    rows.push_back({"disc-static", n + "vertical Kz/(G r)", f.vertical.real(), 4.0 / (1.0 - nu), 0.9999, 1.0001, src,
                    same});
    rows.push_back({"disc-static", n + "horizontal Kx/(G r)", f.horizontal.real(), 8.0 / (2.0 - nu), 0.9999, 1.0001,
                    src, same});
    rows.push_back({"disc-static", n + "rocking Kr/(G r^3)", f.rockingX.real(), 8.0 / (3.0 * (1.0 - nu)), 0.9999,
                    1.0001, src, same});
    rows.push_back({"disc-static", n + "torsion Kt/(G r^3)", f.torsion.real(), 16.0 / 3.0, 0.9999, 1.0001, src, same});
    // Bycroft's horizontal stiffness assumes a different contact stress; the
    // two published values differ by a few per cent.
    rows.push_back({"disc-static", n + "horizontal vs 32(1-nu)/(7-8nu)", f.horizontal.real(),
                    32.0 * (1.0 - nu) / (7.0 - 8.0 * nu), 0.90, 1.02, "[S2]",
                    "between two published approximations"});
  }
  return rows;
}

// Dynamic coefficients k and c of K = K_static (k + i a0 c) for a disc on an
// elastic half-space with nu = 1/3 (no material damping).
std::vector<Row> DiscDynamicRows() {
  std::vector<Row> rows;
  const double nu = 1.0 / 3.0;
  const std::string vv = "[S3]";
  const std::string vn = "[S4]";
  const std::string same = "none: the model is this closed form";
  for (const double a0 : {0.5, 1.0, 1.5}) {
    const DiscFunctions f = DiscImpedance(a0, nu, 0.0, 1.0, 1.0, 1.0, 1.0);
    const std::string n = "a0 = " + Fixed(a0, 1) + ": ";
    const double kv0 = 4.0 / (1.0 - nu);
    const double kh0 = 8.0 / (2.0 - nu);
    const double kr0 = 8.0 / (3.0 * (1.0 - nu));
    const double kt0 = 16.0 / 3.0;
    // Vertical: gamma1 = 0.35, gamma2 = 0.8, gamma3 = 0, gamma4 = 0.75.
    const double pv = 0.8 * a0;
    const double kv = 1.0 - 0.35 * pv * pv / (1.0 + pv * pv);
    const double cv = 0.75 + 0.35 * 0.8 * pv * pv / (1.0 + pv * pv);
    rows.push_back({"disc-dynamic", n + "vertical k", f.vertical.real() / kv0, kv, 0.9999, 1.0001, vv, same});
    rows.push_back({"disc-dynamic", n + "vertical c", f.vertical.imag() / kv0 / a0, cv, 0.9999, 1.0001, vv, same});
    rows.push_back({"disc-dynamic", n + "vertical c vs Lysmer's analog 0.85", f.vertical.imag() / kv0 / a0, 0.85,
                    0.90, 1.10, "[S5]",
                    "constant analog against a frequency-dependent fit"});
    // Horizontal: k = 1, c = alpha = 0.65.
    rows.push_back({"disc-dynamic", n + "horizontal k", f.horizontal.real() / kh0, 1.0, 0.9999, 1.0001, vv, same});
    rows.push_back({"disc-dynamic", n + "horizontal c", f.horizontal.imag() / kh0 / a0, 0.65, 0.9999, 1.0001, vv,
                    same});
    rows.push_back({"disc-dynamic", n + "horizontal c vs Hall's analog", f.horizontal.imag() / kh0 / a0,
                    18.4 / 32.0, 1.10, 1.16, "[S6]",
                    "published values differ by this much"});
    // Rocking: beta1 = 0.5, beta2 = 0.8, beta3 = 0.
    const double pr = 0.8 * a0;
    const double kr = 1.0 - 0.5 * pr * pr / (1.0 + pr * pr);
    const double cr = 0.5 * 0.8 * pr * pr / (1.0 + pr * pr);
    rows.push_back({"disc-dynamic", n + "rocking k", f.rockingX.real() / kr0, kr, 0.9999, 1.0001, vv, same});
    rows.push_back({"disc-dynamic", n + "rocking c", f.rockingX.imag() / kr0 / a0, cr, 0.9999, 1.0001, vv, same});
    // Torsion: 0.425 and 0.687.
    const double pt = 0.687 * a0;
    const double kt = 1.0 - 0.425 * pt * pt / (1.0 + pt * pt);
    const double ct = 0.425 * 0.687 * pt * pt / (1.0 + pt * pt);
    rows.push_back({"disc-dynamic", n + "torsion k", f.torsion.real() / kt0, kt, 0.9999, 1.0001, vn, same});
    rows.push_back({"disc-dynamic", n + "torsion c", f.torsion.imag() / kt0 / a0, ct, 0.9999, 1.0001, vn, same});
  }
  return rows;
}

// ------------------------------------------------------------ stratum footing

std::vector<Row> StratumRows() {
  std::vector<Row> rows;
  const double g = 9.81;
  const double gamma = 18.0;
  const double vs = 150.0;
  const double nu = 0.35;
  const double shear = vs * vs * gamma / g;
  const double r = 2.0;
  const std::string src = "[S7]";
  const std::string same = "none: the model is this closed form";
  for (const double h : {4.0, 8.0, 20.0}) {
    for (const double e : {0.0, 1.0}) {
      const StratumImpedances k = StratumFootingImpedance(1e-9, e, h, nu, 0.0, gamma, vs, g, {r, r, r, r, r});
      const std::string n = "R/H = " + Fixed(r / h, 2) + ", E/R = " + Fixed(e / r, 1) + ": ";
      const double kz = 4.0 * shear * r / (1.0 - nu) * (1.0 + 1.28 * r / h) * (1.0 + 0.47 * e / r) *
                        (1.0 + (0.85 - 0.28 * e / r) * e / h / (1.0 - e / h));
      const double kx = 8.0 * shear * r / (2.0 - nu) * (1.0 + r / (2.0 * h)) * (1.0 + 2.0 * e / (3.0 * r)) *
                        (1.0 + 5.0 * e / (4.0 * h));
      const double kr = 8.0 * shear * r * r * r / (3.0 * (1.0 - nu)) * (1.0 + r / (6.0 * h)) * (1.0 + 2.0 * e / r) *
                        (1.0 + 0.7 * e / h);
      const double kt = 16.0 / 3.0 * shear * r * r * r * (1.0 + 2.67 * e / r);
      rows.push_back({"stratum", n + "vertical", k.vertical.real(), kz, 0.99999, 1.00001, src, same});
      rows.push_back({"stratum", n + "horizontal", k.horizontal.real(), kx, 0.99999, 1.00001, src, same});
      rows.push_back({"stratum", n + "rocking", k.rockingX.real(), kr, 0.99999, 1.00001, src, same});
      rows.push_back({"stratum", n + "torsion", k.torsion.real(), kt, 0.99999, 1.00001, src, same});
    }
  }
  return rows;
}

// ------------------------------------------------------------ floating pile

// A solid concrete-like pile of radius r0 and length L in one uniform layer,
// the same soil below its tip (a floating pile).
struct FloatingPile {
  FoundationModel body;
  SoilProfile soil;
  LayerArray<double> radius{};
  LayerArray<double> inertia{};
  double g = 9.81;
  double r0 = 0.5;
  double length = 20.0;
  double vs = 100.0;
  double gamma = 18.0;
  double nu = 0.4;

  double ShearModulus() const { return vs * vs * gamma / g; }
  double SoilYoung() const { return 2.0 * ShearModulus() * (1.0 + nu); }

  FloatingPile(double stiffnessRatio, double slenderness) {
    length = slenderness * 2.0 * r0;
    body.unitWeight = 0.0;
    body.poissonRatio = 0.25;
    body.youngsModulus = stiffnessRatio * SoilYoung();
    body.rigidityCoefficient = 0.0;  // no shear flexibility: a slender pile
    body.staticLoad = 0.0;
    body.materialDamping = 0.0;
    soil.belowVs = vs;
    soil.belowUnitWeight = gamma;
    soil.belowPoisson = nu;
    soil.belowDamping = 0.0;
    soil.layerThickness[0] = length;
    soil.layerVs[0] = vs;
    soil.layerUnitWeight[0] = gamma;
    soil.layerPoisson[0] = nu;
    soil.layerDamping[0] = 0.0;
    soil.weakModulusRatio[0] = 1.0;
    soil.weakDamping[0] = 0.0;
    soil.weakThickness[0] = 0.0;
    soil.columnModulusFactor[0] = 1.0;
    soil.columnDampingFactor[0] = 1.0;
    radius[0] = r0;
    inertia[0] = kPi * r0 * r0 * r0 * r0 / 4.0;
    body.pileArea[0] = kPi * r0 * r0;
    body.pileTorsionConst[0] = kPi * r0 * r0 * r0 * r0 / 2.0;
  }
  SinglePileResult Static() const { return SinglePileImpedance(1, 0, 1, body, g, soil, radius, inertia, 1e-3); }
};

// Randolph & Wroth: head stiffness of a compressible floating pile in
// homogeneous soil (no enlarged base, eta = 1, rho = xi = 1).
double RandolphWrothVertical(const FloatingPile& p) {
  const double shear = p.ShearModulus();
  const double lambda = p.body.youngsModulus / shear;
  const double rm = 2.5 * p.length * (1.0 - p.nu);
  const double zeta = std::log(rm / p.r0);
  const double mul = std::sqrt(2.0 / (zeta * lambda)) * p.length / p.r0;
  const double t = std::tanh(mul) / mul * p.length / p.r0;
  const double ratio = (4.0 / (1.0 - p.nu) + 2.0 * kPi / zeta * t) / (1.0 + 4.0 / (kPi * lambda * (1.0 - p.nu)) * t);
  return ratio * shear * p.r0;
}

// Randolph's fits for a flexible pile in homogeneous soil: head flexibility
// [[fuH, fuM], [fuM, fthM]] with Gc = G (1 + 3 nu/4) and the active length
// lc = 2 r0 (Ep/Gc)^(2/7); inverted for the stiffness of a fixed head.
struct LateralStiffness {
  double horizontal, coupling, rocking;
};
LateralStiffness RandolphLateral(const FloatingPile& p) {
  const double gc = p.ShearModulus() * (1.0 + 0.75 * p.nu);
  const double ratio = p.body.youngsModulus / gc;
  const double half = p.r0 * std::pow(ratio, 2.0 / 7.0);  // lc / 2
  const double scale = std::pow(ratio, 1.0 / 7.0) / gc;
  const double fuh = scale * 0.27 / half;
  const double fum = scale * 0.3 / (half * half);
  const double ftm = scale * 0.8 / (half * half * half);
  const double det = fuh * ftm - fum * fum;
  return {ftm / det, fum / det, fuh / det};
}

std::vector<Row> PileRows() {
  std::vector<Row> rows;
  const std::string rw = "[S8]";
  const std::string rl = "[S9]";
  const std::string model = "the model: plane-strain side reactions at their low-frequency floor";
  for (const double ratio : {300.0, 1000.0, 5000.0}) {
    const FloatingPile p(ratio, 20.0);
    const SinglePileResult s = p.Static();
    const std::string n = "L/d = 20, Ep/Es = " + Fixed(ratio, 0) + ": ";
    rows.push_back({"pile", n + "vertical", s.vertical.stiffness, RandolphWrothVertical(p), 1.0, 1.1, rw, model});
    const LateralStiffness l = RandolphLateral(p);
    rows.push_back({"pile", n + "horizontal (rotation held)", s.horizontal.stiffness, l.horizontal, 0.9, 1.35, rl,
                    model});
    rows.push_back({"pile", n + "coupling, magnitude", std::fabs(s.coupling.stiffness), l.coupling, 0.95, 1.3, rl,
                    model});
    rows.push_back({"pile", n + "rocking (displacement held)", s.rocking.stiffness, l.rocking, 0.9, 1.05, rl, model});
  }
  return rows;
}

// ------------------------------------------------------------ interaction

std::vector<Row> InteractionRows() {
  std::vector<Row> rows;
  const double nu = 0.4;
  const std::string rw = "[S10]";
  const std::string rl = "[S11]";
  const std::string model = "the model: fits of Poulos-type charts; published factors differ this much";
  for (const double ratio : {1000.0}) {
    for (const double s : {2.0, 3.0, 5.0, 10.0}) {
      const std::string n = "L/d = 20, Ep/Es = " + Fixed(ratio, 0) + ", s/d = " + Fixed(s, 0) + ": ";
      const double length = 20.0;  // over d = 1
      const double rm = 2.5 * length * (1.0 - nu);
      const double reference = std::log(rm / s) / std::log(rm / 0.5);
      rows.push_back({"interaction", n + "vertical", VerticalInteractionFactor(s, 20.0, ratio, 1.0, nu, 1.0),
                      reference, 0.85, 0.92, rw, model});
      const double gc = ratio * 2.0 * (1.0 + nu) / (1.0 + 0.75 * nu);  // Ep/Gc
      const double along = 0.6 * std::pow(gc, 1.0 / 7.0) * 0.5 / s * 2.0;
      const double across = 0.6 * std::pow(gc, 1.0 / 7.0) * 0.5 / s;
      rows.push_back({"interaction", n + "lateral along the joining line",
                      LateralInteractionFactors(s, ratio, 0.0, 0.0)[0], along, 0.5, 0.72, rl, model});
      rows.push_back({"interaction", n + "lateral across the joining line",
                      LateralInteractionFactors(s, ratio, kPi / 2.0, 0.0)[0], across, 0.6, 0.78, rl, model});
    }
  }
  return rows;
}

std::vector<Row> AllRows() {
  std::vector<Row> all;
  for (auto part : {DiscStaticRows(), DiscDynamicRows(), StratumRows(), PileRows(), InteractionRows()}) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

const char* Title(const std::string& table) {
  if (table == "disc-static") return "Rigid disc on a half-space: static stiffness";
  if (table == "disc-dynamic") return "Rigid disc on a half-space: dynamic coefficients (nu = 1/3, D = 0)";
  if (table == "stratum") return "Footing on a stratum over a rigid base: static stiffness (G, nu = 0.35, R = 2 m)";
  if (table == "pile") return "Floating pile, head stiffness at a vanishing frequency (d = 1 m, nu = 0.4)";
  return "Static interaction factors of two piles (nu = 0.4)";
}

std::string Markdown(const std::vector<Row>& rows) {
  std::ostringstream out;
  std::string table;
  for (const Row& r : rows) {
    if (r.table != table) {
      table = r.table;
      out << "\n### " << Title(table) << "\n\n| case | Trema | closed form | ratio | band | source | difference |\n"
          << "|---|---|---|---|---|---|---|\n";
    }
    out << "| " << r.item << " | " << Significant(r.trema) << " | " << Significant(r.reference) << " | "
        << Fixed(r.trema / r.reference, 3) << " | " << Band(r.low) << " - " << Band(r.high) << " | "
        << r.source << " | " << r.verdict << " |\n";
  }
  return out.str();
}

// The tables replace what lies between the two markers of the page at
// `path`; a file without them is written with the tables alone.
bool WriteTables(const std::string& path, const std::string& tables) {
  const std::string begin = "<!-- tables: begin -->";
  const std::string end = "<!-- tables: end -->";
  std::string page;
  {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    page = text.str();
  }
  const std::size_t b = page.find(begin);
  const std::size_t e = page.find(end);
  std::string written;
  if (b != std::string::npos && e != std::string::npos && b < e) {
    written = page.substr(0, b + begin.size()) + "\n" + tables + "\n" + page.substr(e);
  } else {
    written = begin + "\n" + tables + "\n" + end + "\n";
  }
  std::ofstream out(path);
  out << written;
  return out.good();
}

TEST(Validation, RatiosStayInTheirDocumentedBands) {
  const std::vector<Row> rows = AllRows();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.table + ": " + r.item);
    ASSERT_TRUE(std::isfinite(r.trema));
    ASSERT_TRUE(std::isfinite(r.reference));
    const double ratio = r.trema / r.reference;
    EXPECT_GE(ratio, r.low);
    EXPECT_LE(ratio, r.high);
  }
  const char* path = std::getenv("TREMA_WRITE_VALIDATION");
  if (path != nullptr && path[0] != '\0') {
    EXPECT_TRUE(WriteTables(path, Markdown(rows))) << "could not write " << path;
  }
}

}  // namespace
}  // namespace trema
