/*
 * Reads the engine's work file as one trimmed item per line and builds a few labelled summary
 * lines from keyword items. A keyword is recognised by its first four characters, and its values
 * are taken from the items after it at fixed positions. FOUN, SOIL and LOAD set a current section,
 * which decides whether later pile, layer and soil items count. Nothing is returned unless a
 * foundation was read.
 */
#include "engine_call/model_summary.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace trema::host {

namespace {

std::string Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\r' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\t')) s.remove_suffix(1);
  return std::string(s);
}

std::vector<std::string> Items(std::string_view text) {
  std::vector<std::string> items;
  std::size_t start = 0;
  // A final newline adds no empty item, but a blank line in the middle does: "a\n\nb" gives "a",
  // "", "b".
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    items.push_back(Trimmed(text.substr(start, end - start)));
    start = end + 1;
  }
  return items;
}

bool IsNumber(const std::string& item) {
  if (item.empty()) return false;
  char* end = nullptr;
  std::strtod(item.c_str(), &end);
  // The item counts only when strtod uses all of it: "4.5" passes and "4.5x" fails. Other forms
  // strtod reads, such as "inf", pass too.
  return end != item.c_str() && *end == '\0';
}

double Value(const std::string& item) { return std::strtod(item.c_str(), nullptr); }

// A number as a person writes it: "4", "4.5", "1.2e+03".
std::string Plain(double v) {
  char buffer[32];
  // %g keeps six significant digits, so 1234567 prints as "1.23457e+06".
  std::snprintf(buffer, sizeof buffer, "%g", v);
  return buffer;
}

// An item shorter than four characters is returned whole; "FOUNDATION" gives "FOUN".
std::string Word(const std::string& item) { return item.substr(0, 4); }

}  // namespace

std::string ModelSummary(std::string_view workFile) {
  const std::vector<std::string> items = Items(workFile);
  std::string title;
  std::string units;
  std::string foundation;
  std::string soil;
  std::string load;
  std::vector<std::string> options;
  int piles = 0;
  int layers = 0;
  std::string section;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string word = Word(items[i]);
    const bool hasNext = i + 1 < items.size();
    if (word == "TITL" && hasNext) {
      title = items[i + 1];
      // Skipping the title item keeps a title such as "LOAD TEST" from being taken as a keyword.
      // Other branches do not skip their values, which are then checked again as words.
      ++i;
    } else if (word == "GRAV" && hasNext && IsNumber(items[i + 1])) {
      // The item is kept as written. "GRAV 32.2" gives "English (GRAV 32.2)", and "GRAV 9.81"
      // gives "SI (GRAV 9.81)".
      units = Value(items[i + 1]) > 10.0 ? "English (GRAV " + items[i + 1] + ")" : "SI (GRAV " + items[i + 1] + ")";
    } else if (word == "MATR" || word == "BATT" || word == "INTE" || word == "SIDE" || word == "EMBE") {
      // Options are listed in the order they appear, repeats included.
      options.push_back(word);
    } else if (word == "FOUN" || word == "SOIL" || word == "LOAD") {
      section = word;
      if (word == "FOUN" && i + 2 < items.size()) {
        // For the items FOUN PILE RECT 4.5 4.5 the result is "PILE, rectangular 4.5 x 4.5"; a
        // shape whose sizes are not numbers adds nothing after the type.
        foundation = Word(items[i + 1]);
        const std::string shape = Word(items[i + 2]);
        if (shape == "CIRC" && i + 3 < items.size() && IsNumber(items[i + 3])) {
          foundation += ", circular, radius " + Plain(Value(items[i + 3]));
        } else if (shape == "RECT" && i + 4 < items.size() && IsNumber(items[i + 3]) && IsNumber(items[i + 4])) {
          foundation += ", rectangular " + Plain(Value(items[i + 3])) + " x " + Plain(Value(items[i + 4]));
        }
      }
      if (word == "LOAD" && hasNext) {
        const std::string kind = Word(items[i + 1]);
        if (kind == "HARM") {
          load = "harmonic";
          // HARM CONS NONQ|QUAD, then the largest and smallest circular frequency and the step.
          if (i + 6 < items.size() && IsNumber(items[i + 4]) && IsNumber(items[i + 5]) && IsNumber(items[i + 6])) {
            // The analysis takes a step of 0 as 1.
            const double step = Value(items[i + 6]);
            // The smallest frequency is printed first: HARM CONS QUAD 100 1 0.5 gives "harmonic, 1
            // to 100 rad/s in steps of 0.5".
            load += ", " + Plain(Value(items[i + 5])) + " to " + Plain(Value(items[i + 4])) + " rad/s in steps of " +
                    (step == 0.0 ? std::string("1 (a step of 0 is taken as 1)") : Plain(step));
          }
        } else if (kind == "TRAN") {
          load = "transient";
          // The item after TRAN's kind is skipped; the count and the time step are the third and
          // fourth items.
          if (i + 4 < items.size() && IsNumber(items[i + 3]) && IsNumber(items[i + 4])) {
            load += ", " + Plain(Value(items[i + 3])) + " time points at " + Plain(Value(items[i + 4])) + " s";
          }
        } else if (kind == "RAND") {
          load = "random";
        }
      }
    } else if (section == "FOUN" && (word == "FIXE" || word == "PINN") && hasNext && IsNumber(items[i + 1])) {
      // Only FIXE and PINN items inside a FOUN section count, and a later one overwrites an
      // earlier one. The cast truncates, so 4.7 becomes 4 piles.
      piles = static_cast<int>(Value(items[i + 1]));
    } else if (section == "FOUN" && word == "LAYE" && hasNext && IsNumber(items[i + 1])) {
      layers = static_cast<int>(Value(items[i + 1]));
    } else if (section == "SOIL" && word == "BELO") {
      soil = "soil below the base";
      if (i + 1 < items.size() && IsNumber(items[i + 1])) soil += ", shear wave velocity " + items[i + 1];
    }
  }
  // The header promises an empty result when no foundation is given.
  if (foundation.empty()) return {};
  if (piles > 0) foundation += ", " + std::to_string(piles) + " pile" + (piles == 1 ? "" : "s");
  if (layers > 0) foundation += ", " + std::to_string(layers) + " layer" + (layers == 1 ? "" : "s");
  std::string out;
  if (!title.empty()) out += "  title       " + title + "\n";
  if (!units.empty()) out += "  units       " + units + "\n";
  out += "  foundation  " + foundation + "\n";
  if (!soil.empty()) out += "  soil        " + soil + "\n";
  // The load line always appears, so a deck whose LOAD was not understood shows "none read".
  out += "  load        " + (load.empty() ? std::string("none read") : load) + "\n";
  if (!options.empty()) {
    std::string list;
    for (const std::string& o : options) list += (list.empty() ? "" : ", ") + o;
    out += "  options     " + list + "\n";
  }
  return out;
}

}  // namespace trema::host
