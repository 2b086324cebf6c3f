#include "engine_call/engine_results.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "engine_call/json_tree.h"

namespace trema::results {
namespace {

using nlohmann::json;

std::complex<double> ComplexOf(const json& pair) {
  if (!pair.is_array() || pair.size() != 2) throw std::runtime_error("a complex number is not a [re, im] pair");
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

std::string Text(const json& o, const char* key) { return o.value(key, std::string()); }

EngineResults FromJson(const json& doc) {
  EngineResults r;
  r.schemaVersion = doc.at("schemaVersion").get<int>();
  if (r.schemaVersion != 1) throw std::runtime_error("schema version " + std::to_string(r.schemaVersion) + " is not known");
  if (doc.contains("producer")) r.engineVersion = Text(doc["producer"], "version");
  const json& u = doc.at("units");
  r.units = {Text(u, "system"), Text(u, "length"), Text(u, "force"), Text(u, "moment"), Text(u, "mass"),
             Text(u, "massInertia")};
  const std::string type = doc.at("loadType").get<std::string>();
  r.loadType = type == "harmonic"    ? LoadType::kHarmonic
               : type == "transient" ? LoadType::kTransient
               : type == "random"    ? LoadType::kRandom
                                     : LoadType::kNone;
  r.complete = doc.value("complete", false);
  if (doc.contains("centreOfGravity")) {
    const json& cg = doc["centreOfGravity"];
    CheckSize(cg, 3, "the centre of gravity");
    r.centreOfGravity = Vector3d(cg[0].get<double>(), cg[1].get<double>(), cg[2].get<double>());
  }
  r.mass = RealMatrix(doc.at("mass"));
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
      CheckSize(h.at("response"), n, "the harmonic response");
      CheckSize(h.at("appliedLoad"), n, "the harmonic load vectors");
      break;
    }
    case LoadType::kTransient: {
      const json& t = doc.at("transient");
      r.transient.timeStep = t.at("timeStep").get<double>();
      r.transient.time = t.at("time").get<std::vector<double>>();
      const std::size_t rows = r.transient.time.size();
      r.transient.load = Histories(t.at("load"), rows);
      r.transient.response = Histories(t.at("response"), rows);
      r.transient.loadSpectrum = ListOf<Vector6cd>(t.at("loadSpectrum"), ComplexVector);
      r.transient.responseSpectrum = ListOf<Vector6cd>(t.at("responseSpectrum"), ComplexVector);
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
      if (!f.at("stiffness").is_null()) e.stiffness = ComplexMatrix(f["stiffness"]);
      if (f.contains("appliedLoad")) e.appliedLoad = ComplexVector(f["appliedLoad"]);
      if (f.contains("response") && !f["response"].is_null()) e.response = ComplexVector(f["response"]);
      r.refinement.push_back(std::move(e));
    }
  }
  return r;
}


// The same reading over the plain tree; anything it does not take as the
// general reader would (a value of another type, a missing key, a size that
// does not agree) ends it, and the general reader then decides and reports.
struct NotPlain {};

class PlainReader {
 public:
  explicit PlainReader(const JsonTree& tree) : tree_(tree) {}

  EngineResults Read() const {
    const Node& doc = tree_.Root();
    EngineResults r;
    const Node& version = At(doc, "schemaVersion");
    if (version.kind != JsonTree::Kind::kInteger || version.integer != 1) throw NotPlain{};
    r.schemaVersion = 1;
    if (const Node* producer = tree_.Find(doc, "producer")) r.engineVersion = Text(*producer, "version");
    const Node& u = At(doc, "units");
    r.units = {Text(u, "system"), Text(u, "length"), Text(u, "force"), Text(u, "moment"), Text(u, "mass"),
               Text(u, "massInertia")};
    const std::string_view type = String(At(doc, "loadType"));
    r.loadType = type == "harmonic"    ? LoadType::kHarmonic
                 : type == "transient" ? LoadType::kTransient
                 : type == "random"    ? LoadType::kRandom
                                       : LoadType::kNone;
    if (const Node* complete = tree_.Find(doc, "complete")) {
      if (complete->kind == JsonTree::Kind::kTrue) {
        r.complete = true;
      } else if (complete->kind != JsonTree::Kind::kFalse) {
        throw NotPlain{};
      }
    }
    if (const Node* cg = tree_.Find(doc, "centreOfGravity")) {
      Sized(*cg, 3);
      r.centreOfGravity = Vector3d(Number(Element(*cg, 0)), Number(Element(*cg, 1)), Number(Element(*cg, 2)));
    }
    r.mass = RealMatrix(At(doc, "mass"));
    const Node& frequencies = Array(At(doc, "frequencies"));
    r.omega.reserve(frequencies.count);
    r.hz.reserve(frequencies.count);
    r.stiffness.reserve(frequencies.count);
    for (std::uint32_t k = 0; k < frequencies.count; ++k) {
      const Node& f = Element(frequencies, k);
      r.omega.push_back(Number(At(f, "omega")));
      r.hz.push_back(Number(At(f, "hz")));
      r.stiffness.push_back(ComplexMatrix(At(f, "stiffness")));
    }
    const std::size_t n = r.omega.size();
    switch (r.loadType) {
      case LoadType::kHarmonic: {
        const Node& h = At(doc, "harmonic");
        r.harmonic.loadKind = Text(h, "loadKind");
        const Node& load = At(h, "load");
        Sized(load, 6);
        for (std::uint32_t i = 0; i < 6; ++i) r.harmonic.load[i] = Number(Element(load, i));
        r.harmonic.appliedLoad = ComplexVectors(At(h, "appliedLoad"));
        r.harmonic.response = ComplexVectors(At(h, "response"));
        Sized(At(h, "response"), n);
        Sized(At(h, "appliedLoad"), n);
        break;
      }
      case LoadType::kTransient: {
        const Node& t = At(doc, "transient");
        r.transient.timeStep = Number(At(t, "timeStep"));
        const Node& time = Array(At(t, "time"));
        r.transient.time.reserve(time.count);
        for (std::uint32_t k = 0; k < time.count; ++k) r.transient.time.push_back(Number(Element(time, k)));
        const std::size_t rows = r.transient.time.size();
        r.transient.load = Histories(At(t, "load"), rows);
        r.transient.response = Histories(At(t, "response"), rows);
        r.transient.loadSpectrum = ComplexVectors(At(t, "loadSpectrum"));
        r.transient.responseSpectrum = ComplexVectors(At(t, "responseSpectrum"));
        Sized(At(t, "responseSpectrum"), n);
        break;
      }
      case LoadType::kRandom: {
        const Node& q = At(doc, "random");
        r.random.duration = Number(At(q, "duration"));
        r.random.frequencyStep = Number(At(q, "frequencyStep"));
        const Node& stats = At(q, "statistics");
        Sized(stats, 6);
        for (std::uint32_t d = 0; d < 6; ++d) {
          const Node& s = Element(stats, d);
          r.random.statistics[d] = {Number(At(s, "apparentHz")), Number(At(s, "peakFactor")),
                                    Number(At(s, "deviation")), Number(At(s, "peak"))};
        }
        r.random.load = ComplexMatrices(At(q, "load"));
        r.random.response = ComplexMatrices(At(q, "response"));
        Sized(At(q, "response"), n);
        break;
      }
      case LoadType::kNone:
        break;
    }
    if (const Node* refinement = tree_.Find(doc, "refinement")) {
      const Node& list = Array(At(*refinement, "frequencies"));
      r.refinement.reserve(list.count);
      for (std::uint32_t k = 0; k < list.count; ++k) {
        const Node& f = Element(list, k);
        RefinementFrequency e;
        e.omega = Number(At(f, "omega"));
        e.hz = Number(At(f, "hz"));
        e.label = Text(f, "label");
        e.status = Text(f, "status");
        const Node& stiffness = At(f, "stiffness");
        if (stiffness.kind != JsonTree::Kind::kNull) e.stiffness = ComplexMatrix(stiffness);
        if (const Node* load = tree_.Find(f, "appliedLoad")) e.appliedLoad = ComplexVector(*load);
        if (const Node* response = tree_.Find(f, "response")) {
          if (response->kind != JsonTree::Kind::kNull) e.response = ComplexVector(*response);
        }
        r.refinement.push_back(std::move(e));
      }
    }
    return r;
  }

 private:
  using Node = JsonTree::Node;

  const Node& At(const Node& object, std::string_view key) const {
    const Node* value = tree_.Find(object, key);
    if (value == nullptr) throw NotPlain{};
    return *value;
  }
  static const Node& Array(const Node& node) {
    if (node.kind != JsonTree::Kind::kArray) throw NotPlain{};
    return node;
  }
  static void Sized(const Node& node, std::size_t n) {
    if (node.kind != JsonTree::Kind::kArray || node.count != n) throw NotPlain{};
  }
  const Node& Element(const Node& array, std::uint32_t k) const { return tree_.Element(array, k); }
  static double Number(const Node& node) {
    if (node.kind != JsonTree::Kind::kInteger && node.kind != JsonTree::Kind::kFloat) throw NotPlain{};
    return JsonTree::Number(node);
  }
  std::string_view String(const Node& node) const {
    if (node.kind != JsonTree::Kind::kString) throw NotPlain{};
    return tree_.Text(node);
  }
  // A string member of an object, empty when absent.
  std::string Text(const Node& object, const char* key) const {
    if (object.kind != JsonTree::Kind::kObject) throw NotPlain{};
    const Node* value = tree_.Find(object, key);
    return value == nullptr ? std::string() : std::string(String(*value));
  }
  std::complex<double> Complex(const Node& pair) const {
    Sized(pair, 2);
    return {Number(Element(pair, 0)), Number(Element(pair, 1))};
  }
  // A 6x6 matrix of rows, each entry read by `entry`.
  template <typename Matrix, typename Entry>
  Matrix Matrix6(const Node& rows, Entry entry) const {
    Sized(rows, 6);
    Matrix m;
    for (std::uint32_t i = 0; i < 6; ++i) {
      const Node& row = Element(rows, i);
      Sized(row, 6);
      for (std::uint32_t j = 0; j < 6; ++j) m(i, j) = entry(Element(row, j));
    }
    return m;
  }
  Matrix6d RealMatrix(const Node& rows) const {
    return Matrix6<Matrix6d>(rows, [this](const Node& v) { return Number(v); });
  }
  Matrix6cd ComplexMatrix(const Node& rows) const {
    return Matrix6<Matrix6cd>(rows, [this](const Node& v) { return Complex(v); });
  }
  Vector6cd ComplexVector(const Node& v) const {
    Sized(v, 6);
    Vector6cd x;
    for (std::uint32_t i = 0; i < 6; ++i) x(i) = Complex(Element(v, i));
    return x;
  }
  // Every element of an array, read by `item`.
  template <typename T, typename Item>
  std::vector<T> ListOf(const Node& list, Item item) const {
    Array(list);
    std::vector<T> out;
    out.reserve(list.count);
    for (std::uint32_t k = 0; k < list.count; ++k) out.push_back(item(Element(list, k)));
    return out;
  }
  std::vector<Vector6cd> ComplexVectors(const Node& list) const {
    return ListOf<Vector6cd>(list, [this](const Node& v) { return ComplexVector(v); });
  }
  std::vector<Matrix6cd> ComplexMatrices(const Node& list) const {
    return ListOf<Matrix6cd>(list, [this](const Node& m) { return ComplexMatrix(m); });
  }
  std::vector<Vector6d> Histories(const Node& h, std::size_t rows) const {
    Sized(h, 6);
    std::vector<Vector6d> out(rows);
    for (std::uint32_t d = 0; d < 6; ++d) {
      const Node& history = Element(h, d);
      Sized(history, rows);
      for (std::uint32_t m = 0; m < rows; ++m) out[m](static_cast<Eigen::Index>(d)) = Number(Element(history, m));
    }
    return out;
  }

  const JsonTree& tree_;
};

}  // namespace

std::optional<EngineResults> ReadPlainResults(const JsonTree& tree) {
  if (tree.Root().kind != JsonTree::Kind::kObject) return std::nullopt;
  try {
    return PlainReader(tree).Read();
  } catch (const NotPlain&) {
    return std::nullopt;
  }
}

std::optional<EngineResults> ParseEngineResults(std::string_view text, std::string& error) {
  // The plain form the engine writes is read in one pass; anything else by
  // the general reader, which reports what is wrong.
  JsonTree tree;
  if (tree.Parse(text)) {
    if (std::optional<EngineResults> plain = ReadPlainResults(tree)) return plain;
  }
  return ParseEngineResultsThroughDocument(text, error);
}

std::optional<EngineResults> ParseEngineResultsThroughDocument(std::string_view text, std::string& error) {
  try {
    return FromJson(json::parse(text.begin(), text.end()));
  } catch (const std::exception& e) {
    error = std::string("not a results file: ") + e.what();
    return std::nullopt;
  }
}

std::optional<EngineResults> ReadEngineResults(const std::string& path, std::string& error) {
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
