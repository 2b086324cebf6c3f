#include "engine_call/plot_data.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace trema::host {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Record widths of the blocks (leading blank columns included).
constexpr std::size_t kConstantsWidth = 9 * 16;         // 9(1X,E15.8)
constexpr std::size_t kCurveWidth = 1 + 10 + 2 + 6 * 15;  // 1X,F10.4,2X,6(1X,E14.7)
constexpr std::size_t kSpectrumWidth = 12 + 10 + 3 * 19;  // 12X,F10.4,3(5X,E14.7)

std::string_view Field(std::string_view line, std::size_t begin, std::size_t width) {
  if (begin >= line.size()) return {};
  return line.substr(begin, width);
}

// Exact powers of ten (every one up to 1e22 is a double).
constexpr std::array<double, 23> kPowersOfTen = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The usual field, -?d+.d+E[+-]dd between blanks (what the engine writes),
// read as std::from_chars reads it, which rounds exactly as strtod does;
// false for anything else, which the general reading below handles.
// When the digits, read as a whole number, are below 2^53 and the decimal
// exponent is at most 22 either way, the number is that whole number times
// or divided by an exact power of ten: one correctly rounded operation on
// exact operands, hence the very value std::from_chars gives, found here
// without it.
bool ParsePlainField(std::string_view field, double& value) {
  std::size_t begin = 0;
  std::size_t end = field.size();
  while (begin < end && field[begin] == ' ') ++begin;
  while (end > begin && field[end - 1] == ' ') --end;
  const std::string_view text = field.substr(begin, end - begin);
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  const bool negative = !text.empty() && text[0] == '-';
  std::size_t i = negative ? 1 : 0;
  std::uint64_t digits = 0;
  int significant = 0;  // digits after the leading zeros
  int exponent = 0;
  // Reads the digits from i on; false when there are none.
  const auto readDigits = [&](bool fraction) {
    const std::size_t first = i;
    for (; i < text.size() && isDigit(text[i]); ++i) {
      const auto digit = static_cast<std::uint64_t>(text[i] - '0');
      if (digits != 0 || digit != 0) ++significant;
      if (significant <= 15) {  // below 2^53 for certain
        digits = digits * 10 + digit;
        if (fraction) --exponent;
      }
    }
    return i > first;
  };
  if (!readDigits(false) || i >= text.size() || text[i] != '.') return false;
  ++i;
  if (!readDigits(true)) return false;
  if (i < text.size()) {
    if (text[i] != 'E' || i + 2 >= text.size() || (text[i + 1] != '+' && text[i + 1] != '-')) return false;
    int written = 0;
    for (std::size_t k = i + 2; k < text.size(); ++k) {
      if (!isDigit(text[k])) return false;
      if (written < 1000) written = written * 10 + (text[k] - '0');
    }
    exponent += text[i + 1] == '-' ? -written : written;
  }
  if (significant <= 15 && exponent >= -22 && exponent <= 22) {
    const double whole = static_cast<double>(digits);
    const double result = exponent < 0 ? whole / kPowersOfTen[static_cast<std::size_t>(-exponent)]
                                       : whole * kPowersOfTen[static_cast<std::size_t>(exponent)];
    value = negative ? -result : result;
    return true;
  }
  const std::from_chars_result r = std::from_chars(text.data(), text.data() + text.size(), value);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

}  // namespace

double ParseField(std::string_view field) {
  if (double value = 0.0; ParsePlainField(field, value)) return value;
  std::string text;
  for (char c : field) {
    if (c != ' ') text.push_back(c);
  }
  if (text.empty()) return kNaN;
  bool allStars = true;
  for (char c : text) allStars = allStars && c == '*';
  if (allStars) return kNaN;
  // A three-digit exponent is written without its letter: 1.2345678+103.
  if (text.find_first_of("EeDd") == std::string::npos) {
    const std::size_t sign = text.find_first_of("+-", 1);
    if (sign != std::string::npos) text.insert(sign, "E");
  }
  for (char& c : text) {
    if (c == 'D' || c == 'd') c = 'E';
  }
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end == nullptr || *end != '\0') return kNaN;
  return value;
}

PlotData ParsePlotData(std::string_view text) {
  PlotData data;
  std::vector<ResponseRow> spectrumRows;
  bool pendingDamping = false;
  std::size_t start = 0;
  int lineNumber = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string_view trimmed = line;
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.remove_suffix(1);
    if (trimmed.empty()) continue;

    if (trimmed.size() == kConstantsWidth && data.response.empty()) {
      // Constants come in pairs: stiffness record, then damping record.
      std::array<double, 9> v{};
      for (std::size_t k = 0; k < 9; ++k) v[k] = ParseField(Field(trimmed, 16 * k, 16));
      if (!pendingDamping) {
        ConstantsRow row;
        row.omega = v[0];
        for (std::size_t k = 0; k < 8; ++k) row.stiffness[k] = v[k + 1];
        row.damping.fill(kNaN);
        data.constants.push_back(row);
        pendingDamping = true;
      } else {
        for (std::size_t k = 0; k < 8; ++k) data.constants.back().damping[k] = v[k + 1];
        pendingDamping = false;
      }
      continue;
    }
    if (trimmed.size() == kCurveWidth) {
      ResponseRow row;
      row.x = ParseField(Field(trimmed, 1, 10));
      for (std::size_t k = 0; k < 6; ++k) row.y[k] = ParseField(Field(trimmed, 13 + 15 * k, 15));
      if (data.kind == LoadKind::kUnknown) data.kind = LoadKind::kHarmonic;
      data.response.push_back(row);
      continue;
    }
    if (trimmed.size() == kSpectrumWidth) {
      ResponseRow row;
      row.x = ParseField(Field(trimmed, 12, 10));
      for (std::size_t k = 0; k < 3; ++k) row.y[k] = ParseField(Field(trimmed, 22 + 19 * k, 19));
      data.kind = LoadKind::kRandom;
      spectrumRows.push_back(row);
      continue;
    }
    // A free-form integer: the frequency count first, then (transient) the
    // number of time points.
    char* endp = nullptr;
    const std::string number(trimmed);
    const long value = std::strtol(number.c_str(), &endp, 10);
    if (endp != nullptr && *endp == '\0' && number.find_first_not_of(" +-0123456789") == std::string::npos) {
      if (!data.hasCount) {
        data.hasCount = true;
        data.frequencyCount = static_cast<int>(value);
      } else {
        data.kind = LoadKind::kTransient;
        data.timePointCount = static_cast<int>(value);
      }
      continue;
    }
    data.problems.push_back("record " + std::to_string(lineNumber) + " not understood");
  }
  if (data.kind == LoadKind::kRandom) {
    // All rows of DOF 1-3 come first, then the rows of DOF 4-6.
    const std::size_t half = spectrumRows.size() / 2;
    for (std::size_t k = 0; k < half; ++k) {
      ResponseRow row = spectrumRows[k];
      for (std::size_t d = 0; d < 3; ++d) row.y[d + 3] = spectrumRows[half + k].y[d];
      data.response.push_back(row);
    }
    if (spectrumRows.size() % 2 != 0) data.problems.push_back("odd number of spectrum records");
  }
  return data;
}

const char* LoadKindName(LoadKind kind) {
  switch (kind) {
    case LoadKind::kHarmonic:
      return "harmonic";
    case LoadKind::kTransient:
      return "transient";
    case LoadKind::kRandom:
      return "random";
    case LoadKind::kUnknown:
      return "unknown";
  }
  return "unknown";
}

}  // namespace trema::host
