/*
 * Decodes the engine's results JSON into EngineResults. FromJson reads the shared members and the
 * frequency sweep, then only the section named by loadType, then the optional refinement list.
 * Small helpers turn [re, im] pairs, 6x6 row arrays and per-motion histories into Eigen types and
 * throw std::runtime_error on a wrong shape, while nlohmann's at() and get() throw on missing or
 * mistyped members. EngineResultsOf is the one place those exceptions are caught and turned into
 * an error text; ParseEngineResults and ReadEngineResults only add JSON parsing and file reading
 * in front of it.
 */
#include "engine_call/engine_results.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>


namespace trema::results {
namespace {

using json = nlohmann::ordered_json;

std::complex<double> ComplexOf(const json& pair) {
  if (!pair.is_array() || pair.size() != 2) throw std::runtime_error("a complex number is not a [re, im] pair");
  // get<double> throws on a non-number, so [1, "x"] fails the whole file just as a wrong length
  // does.
  return {pair[0].get<double>(), pair[1].get<double>()};
}

void CheckSize(const json& a, std::size_t n, const char* what) {
  if (!a.is_array() || a.size() != n) throw std::runtime_error(std::string(what) + " has not " + std::to_string(n) + " entries");
}

// A 6x6 matrix of rows, each entry read by `entry`.
template <typename Matrix, typename Entry>
Matrix Matrix6Of(const json& rows, Entry entry) {
  CheckSize(rows, 6, "a 6x6 matrix");
  Matrix m;
  for (int i = 0; i < 6; ++i) {
    const json& row = rows[static_cast<std::size_t>(i)];
    CheckSize(row, 6, "a matrix row");
    // Rows are the outer array: rows[i][j] becomes m(i, j).
    for (int j = 0; j < 6; ++j) m(i, j) = entry(row[static_cast<std::size_t>(j)]);
  }
  return m;
}

Matrix6d RealMatrix(const json& rows) {
  return Matrix6Of<Matrix6d>(rows, [](const json& v) { return v.get<double>(); });
}

Matrix6cd ComplexMatrix(const json& rows) { return Matrix6Of<Matrix6cd>(rows, ComplexOf); }

Vector6cd ComplexVector(const json& v) {
  CheckSize(v, 6, "a complex vector");
  Vector6cd x;
  for (int i = 0; i < 6; ++i) x(i) = ComplexOf(v[static_cast<std::size_t>(i)]);
  return x;
}

// Six histories of `rows` values each, as rows of six motions.
std::vector<Vector6d> Histories(const json& h, std::size_t rows) {
  // The file holds one array per motion and the result one six-vector per time row, so h[2][5], Z
  // at row 5, lands in out[5](2); each history must have exactly `rows` values.
  CheckSize(h, 6, "the histories");
  std::vector<Vector6d> out(rows);
  for (std::size_t d = 0; d < 6; ++d) {
    CheckSize(h[d], rows, "a history");
    for (std::size_t m = 0; m < rows; ++m) out[m](static_cast<Eigen::Index>(d)) = h[d][m].get<double>();
  }
  return out;
}

template <typename T, typename F>
std::vector<T> ListOf(const json& a, F each) {
  if (!a.is_array()) throw std::runtime_error("a list is expected");
  std::vector<T> out;
  out.reserve(a.size());
  for (const json& e : a) out.push_back(each(e));
  return out;
}

// A missing key gives an empty string rather than an error.
std::string Text(const json& o, const char* key) { return o.value(key, std::string()); }

EngineResults FromJson(const json& doc) {
  EngineResults r;
  // at() throws when schemaVersion is missing, which rejects the file.
  r.schemaVersion = doc.at("schemaVersion").get<int>();
  // 1: the engine's file; 2: results.json, which holds the same members.
  if (r.schemaVersion != 1 && r.schemaVersion != 2) throw std::runtime_error("schema version " + std::to_string(r.schemaVersion) + " is not known");
  if (doc.contains("producer")) r.engineVersion = Text(doc["producer"], "version");
  const json& u = doc.at("units");
  r.units = {Text(u, "system"), Text(u, "length"), Text(u, "force"), Text(u, "moment"), Text(u, "mass"),
             Text(u, "massInertia")};
  const std::string type = doc.at("loadType").get<std::string>();
  // An unrecognised load type becomes kNone, and then no load section is read.
  r.loadType = type == "harmonic"    ? LoadType::kHarmonic
               : type == "transient" ? LoadType::kTransient
               : type == "random"    ? LoadType::kRandom
                                     : LoadType::kNone;
  r.complete = doc.value("complete", false);
  // Without this member the centre of gravity stays at zero.
  if (doc.contains("centreOfGravity")) {
    const json& cg = doc["centreOfGravity"];
    CheckSize(cg, 3, "the centre of gravity");
    r.centreOfGravity = Vector3d(cg[0].get<double>(), cg[1].get<double>(), cg[2].get<double>());
  }
  r.mass = RealMatrix(doc.at("mass"));
  // omega, hz and stiffness grow together, so all three share the length n that the load sections
  // are checked against.
  for (const json& f : doc.at("frequencies")) {
    r.omega.push_back(f.at("omega").get<double>());
    r.hz.push_back(f.at("hz").get<double>());
    r.stiffness.push_back(ComplexMatrix(f.at("stiffness")));
  }
  const std::size_t n = r.omega.size();
  switch (r.loadType) {
    case LoadType::kHarmonic: {
      const json& h = doc.at("harmonic");
      r.harmonic.loadKind = Text(h, "loadKind");
      const json& load = h.at("load");
      CheckSize(load, 6, "the harmonic load");
      for (std::size_t i = 0; i < 6; ++i) r.harmonic.load[i] = load[i].get<double>();
      r.harmonic.appliedLoad = ListOf<Vector6cd>(h.at("appliedLoad"), ComplexVector);
      r.harmonic.response = ListOf<Vector6cd>(h.at("response"), ComplexVector);
      // Lengths are checked after the lists are read, so a malformed entry is reported before a
      // count mismatch; both lists need one vector per analysed frequency.
      CheckSize(h.at("response"), n, "the harmonic response");
      CheckSize(h.at("appliedLoad"), n, "the harmonic load vectors");
      break;
    }
    case LoadType::kTransient: {
      const json& t = doc.at("transient");
      r.transient.timeStep = t.at("timeStep").get<double>();
      r.transient.time = t.at("time").get<std::vector<double>>();
      // The time column sets the row count that each load and response history must match.
      const std::size_t rows = r.transient.time.size();
      r.transient.load = Histories(t.at("load"), rows);
      r.transient.response = Histories(t.at("response"), rows);
      r.transient.loadSpectrum = ListOf<Vector6cd>(t.at("loadSpectrum"), ComplexVector);
      r.transient.responseSpectrum = ListOf<Vector6cd>(t.at("responseSpectrum"), ComplexVector);
      // The response spectrum must hold one vector per analysed frequency.
      CheckSize(t.at("responseSpectrum"), n, "the response spectrum");
      break;
    }
    case LoadType::kRandom: {
      const json& q = doc.at("random");
      r.random.duration = q.at("duration").get<double>();
      r.random.frequencyStep = q.at("frequencyStep").get<double>();
      const json& stats = q.at("statistics");
      CheckSize(stats, 6, "the statistics");
      for (std::size_t d = 0; d < 6; ++d) {
        const json& s = stats[d];
        // The braced values fill RandomStatistics in member order, so this sequence must stay
        // apparentHz, peakFactor, deviation, peak.
        r.random.statistics[d] = {s.at("apparentHz").get<double>(), s.at("peakFactor").get<double>(),
                                  s.at("deviation").get<double>(), s.at("peak").get<double>()};
      }
      r.random.load = ListOf<Matrix6cd>(q.at("load"), ComplexMatrix);
      r.random.response = ListOf<Matrix6cd>(q.at("response"), ComplexMatrix);
      CheckSize(q.at("response"), n, "the response spectra");
      break;
    }
    case LoadType::kNone:
      break;
  }
  if (doc.contains("refinement")) {
    for (const json& f : doc["refinement"].at("frequencies")) {
      RefinementFrequency e;
      e.omega = f.at("omega").get<double>();
      e.hz = f.at("hz").get<double>();
      e.label = Text(f, "label");
      e.status = Text(f, "status");
      // The stiffness member must be present but may be null; appliedLoad may be absent; response
      // may be absent or null, and then the optional stays empty.
      if (!f.at("stiffness").is_null()) e.stiffness = ComplexMatrix(f["stiffness"]);
      if (f.contains("appliedLoad")) e.appliedLoad = ComplexVector(f["appliedLoad"]);
      if (f.contains("response") && !f["response"].is_null()) e.response = ComplexVector(f["response"]);
      r.refinement.push_back(std::move(e));
    }
  }
  return r;
}



}  // namespace

std::optional<EngineResults> EngineResultsOf(const nlohmann::ordered_json& doc, std::string& error) {
  try {
    return FromJson(doc);
  } catch (const std::exception& e) {
    error = std::string("not a results file: ") + e.what();
    return std::nullopt;
  }
}

std::optional<EngineResults> ParseEngineResults(std::string_view text, std::string& error) {
  json doc;
  try {
    // Parsing with exceptions lets the parser's own message reach `error`.
    doc = json::parse(text.begin(), text.end());
  } catch (const std::exception& e) {
    error = std::string("not a results file: ") + e.what();
    return std::nullopt;
  }
  return EngineResultsOf(doc, error);
}

std::optional<EngineResults> ReadEngineResults(const std::string& path, std::string& error) {
  // Binary mode reads the bytes unchanged, and the whole text is buffered before parsing.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return ParseEngineResults(text.str(), error);
}

}  // namespace trema::results
