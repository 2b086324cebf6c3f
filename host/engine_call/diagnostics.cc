/*
 * Turns the engine's diagnostics file, one JSON object per line, into Diagnostic records and
 * renders them for the terminal or as JSON. ParseDiagnostics builds a vector, and Digest reduces
 * it to pointers to the messages worth showing plus counts. DiagnosticsText walks that digest and
 * prints, for each message, Position, the cleaned Headline, the deck line from DeckLine made
 * printable by Shown, a caret and any hint, then one summary line for the follow-on messages.
 * DiagnosticsJson instead lists every diagnostic, follow-ons included, with the same headline
 * cleaning.
 */
#include "engine_call/diagnostics.h"

#include <algorithm>
#include <string>

namespace trema::host {

namespace {

// Line `number` (from 1) of a text, without its line end; empty when the
// text has fewer lines.
std::string_view DeckLine(std::string_view text, int number) {
  std::size_t start = 0;
  // Skips number-1 line ends; a text with too few lines returns empty here, and a number below 1
  // skips the loop and is rejected just after.
  for (int k = 1; k < number; ++k) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) return {};
    start = end + 1;
  }
  if (number < 1 || start > text.size()) return {};
  std::size_t end = text.find('\n', start);
  if (end == std::string_view::npos) end = text.size();
  std::string_view line = text.substr(start, end - start);
  // Drops a carriage return so that a CRLF deck prints and measures like an LF deck.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// A deck line as the terminal shows it: control bytes as blanks, a line
// above 160 characters cut.
std::string Shown(std::string_view line) {
  std::string out;
  for (char c : line.substr(0, 160)) {
    // Tabs stay so that the caret line, which copies tabs, lines up; each other control byte
    // becomes one blank, which keeps the column count.
    out.push_back(static_cast<unsigned char>(c) < 0x20 && c != '\t' ? ' ' : c);
  }
  if (line.size() > 160) out += " ...";
  return out;
}

}  // namespace

std::vector<Diagnostic> ParseDiagnostics(std::string_view jsonLines) {
  std::vector<Diagnostic> diagnostics;
  std::size_t start = 0;
  while (start < jsonLines.size()) {
    std::size_t end = jsonLines.find('\n', start);
    if (end == std::string_view::npos) end = jsonLines.size();
    const std::string_view line = jsonLines.substr(start, end - start);
    start = end + 1;
    // Parsing without exceptions: a malformed or truncated line, or the empty piece after a final
    // line end, yields a non-object and is skipped.
    const nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
    if (!object.is_object()) continue;
    Diagnostic d;
    d.error = object.value("severity", std::string()) == "error";
    d.line = object.value("line", 0);
    d.column = object.value("column", 0);
    d.item = object.value("item", std::string());
    d.message = object.value("message", std::string());
    d.hint = object.value("hint", std::string());
    d.followOn = object.value("followOn", false);
    diagnostics.push_back(std::move(d));
  }
  return diagnostics;
}

std::string Headline(std::string_view message) {
  // The asterisk frames go; blanks (also those padding a quoted field) are
  // collapsed; a closing comma of the report's layout is dropped.
  std::string text;
  bool quoted = false;
  for (char c : message) {
    if (c == '*') continue;
    // For `"LAYE      ",` the first blank after E is kept while quoted and later ones collapse;
    // the closing quote pops the kept blank, and the final comma goes, giving `"LAYE"`.
    if (c == '"') {
      quoted = !quoted;
      while (!quoted && !text.empty() && text.back() == ' ') text.pop_back();
      text.push_back(c);
      continue;
    }
    if (c == ' ' && (text.empty() || text.back() == ' ' || (quoted && text.back() == '"'))) continue;
    text.push_back(c);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == ',')) text.pop_back();
  return text;
}

DiagnosticsDigest Digest(const std::vector<Diagnostic>& diagnostics) {
  DiagnosticsDigest digest;
  for (const Diagnostic& d : diagnostics) {
    (d.error ? digest.errors : digest.warnings) += 1;
    if (d.followOn) {
      ++digest.followOn;
    } else {
      // The pointers point into `diagnostics`, so the digest is valid only while that vector lives
      // unchanged.
      digest.shown.push_back(&d);
    }
  }
  // Nothing but follow-on messages (the engine marks them so): the first one.
  if (digest.shown.empty() && !diagnostics.empty()) {
    digest.shown.push_back(&diagnostics.front());
    // The promoted message no longer counts as follow-on, so shown plus followOn still equals the
    // number of messages.
    --digest.followOn;
  }
  return digest;
}

std::string Position(const Diagnostic& d, std::string_view deckName) {
  std::string text(deckName);
  if (d.line > 0) text += ":" + std::to_string(d.line);
  // A column is written only with a line, so a diagnostic with a column but no line gives just the
  // deck name.
  if (d.line > 0 && d.column > 0) text += ":" + std::to_string(d.column);
  return text;
}

std::string DiagnosticsText(const std::vector<Diagnostic>& diagnostics, std::string_view deckName,
                            std::string_view deckText, std::string_view reportName) {
  const DiagnosticsDigest digest = Digest(diagnostics);
  std::string out;
  for (const Diagnostic* d : digest.shown) {
    out += Position(*d, deckName) + ": " + (d->error ? "error" : "warning") + ": " + Headline(d->message) + "\n";
    const std::string_view line = DeckLine(deckText, d->line);
    if (d->line > 0 && !line.empty()) {
      const std::string number = std::to_string(d->line);
      const std::string margin(std::max<std::size_t>(number.size(), 4), ' ');
      out += margin.substr(number.size()) + number + " | " + Shown(line) + "\n";
      if (d->column > 0) {
        // The caret keeps the line's tabs so that it stands under the column.
        std::string pad;
        // Column 1 gives no padding; the 160 cap matches the cut that Shown applies to the line.
        const std::size_t width = static_cast<std::size_t>(d->column - 1);
        for (std::size_t k = 0; k < width && k < 160; ++k) pad.push_back(k < line.size() && line[k] == '\t' ? '\t' : ' ');
        out += margin + " | " + pad + "^\n";
      }
    }
    if (!d->hint.empty()) out += "  help: " + d->hint + "\n";
  }
  if (digest.followOn > 0) {
    // One follow-on takes the singular; an empty report name means the report is not kept, so the
    // text says how to keep it.
    out += "  ... and " + std::to_string(digest.followOn) + " follow-on message" + (digest.followOn == 1 ? "" : "s") +
           (reportName.empty() ? std::string(" in the report (trema check --out DIR keeps it)")
                               : " in " + std::string(reportName)) +
           "\n";
  }
  return out;
}

nlohmann::ordered_json DiagnosticsJson(const std::vector<Diagnostic>& diagnostics) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const Diagnostic& d : diagnostics) {
    nlohmann::ordered_json entry;
    entry["severity"] = d.error ? "error" : "warning";
    entry["line"] = d.line;
    entry["column"] = d.column;
    // Unlike the terminal text, every diagnostic is listed, follow-ons included.
    entry["message"] = Headline(d.message);
    entry["hint"] = d.hint;
    entry["item"] = d.item;
    entry["followOn"] = d.followOn;
    list.push_back(std::move(entry));
  }
  return list;
}

}  // namespace trema::host
