/*
 * Builds the verdict section at the top of the run page: the engine outcome, then a headline
 * classed fail, warn or pass, then supporting rows. It scans the design's limit checks for
 * failures, the first unevaluated check and the one of largest utilisation, and scans the
 * operating-speed checks for in-band modes and the smallest separation.
 */
#include "views/page_verdict.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "views/html_report.h"

namespace trema::host {

namespace {

// Non-finite values such as an infinite separation print as "n/a" instead of "inf" or "nan".
std::string Fmt(double v, const char* format = "%.4g") {
  if (!std::isfinite(v)) return "n/a";
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, v);
  return buffer;
}

// Only the text is escaped; the term and id must be markup-safe literals.
void Row(std::string& out, const char* term, const std::string& text, const char* id) {
  out += std::string("<dt>") + term + "</dt><dd id=\"" + id + "\">";
  AppendHtmlEscaped(out, text);
  out += "</dd>\n";
}

}  // namespace

std::string VerdictHtml(const std::string& outcome, const std::string& detail, bool ok, bool completed,
                        const DesignResults* design) {
  // Without available design results, only the outcome and the headline rows are written.
  const DesignResults* d = design != nullptr && design->available ? design : nullptr;
  // The governing check: the evaluated limit check of the largest
  // utilisation; a check that could not be evaluated is named first.
  const LimitEntry* governing = nullptr;
  const LimitEntry* notEvaluated = nullptr;
  int failed = 0;
  if (d != nullptr) {
    // A check with no value counts neither as failed nor for utilisation; only the first such
    // check is remembered for display. Among the rest, the governing check is the largest
    // utilisation; a governing check lacking one is replaced by the next check that has one.
    for (const LimitEntry& c : d->limitChecks) {
      if (!c.value) {
        if (notEvaluated == nullptr) notEvaluated = &c;
        continue;
      }
      if (!c.ok) ++failed;
      if (c.utilisation &&
          (governing == nullptr || !governing->utilisation || *c.utilisation > *governing->utilisation)) {
        governing = &c;
      }
    }
  }
  // The natural frequency nearest to the operating speed.
  const results::OperatingSpeedCheck* nearest = nullptr;
  double separation = std::numeric_limits<double>::infinity();
  int inside = 0;
  if (d != nullptr) {
    for (const results::OperatingSpeedCheck& c : d->operating) {
      if (c.withinBand) ++inside;
      // Skips entries with a zero, negative or NaN operating speed, yet still counts them when
      // they are within the band.
      if (!(c.operatingHz > 0.0)) continue;
      const double s = c.separation;  // the design model's own separation, one definition
      if (s < separation) {
        separation = s;
        nearest = &c;
      }
    }
  }
  const bool wrapped = d != nullptr && d->loadType == results::LoadType::kTransient && d->wrapAround.wrapped;
  std::string headline;
  std::string cls;
  // Precedence: incomplete run, then failures, then warnings, then pass. Example: 2 failed checks
  // and 1 mode inside the band give "FAIL: 2 limit checks failed, 1 natural frequency within the
  // band around the operating speed".
  if (!completed) {
    headline = "no design verdict: the analysis did not complete";
    cls = "fail";
  } else if (failed > 0 || inside > 0) {
    headline = "FAIL: " + (failed > 0 ? std::to_string(failed) + " limit check" + (failed == 1 ? "" : "s") + " failed" : "") +
               (failed > 0 && inside > 0 ? ", " : "") +
               (inside > 0 ? std::to_string(inside) + " natural frequenc" + (inside == 1 ? "y" : "ies") +
                                 " within the band around the operating speed"
                           : "");
    cls = "fail";
  } else if (notEvaluated != nullptr || wrapped) {
    headline = notEvaluated != nullptr ? "not every check could be evaluated" : "the record is too short";
    cls = "warn";
  } else if (governing != nullptr || nearest != nullptr) {
    headline = "pass: every check asked for is met";
    cls = "pass";
  } else {
    headline = "no design checks asked for (operating speed, amplitude or velocity limits)";
    cls = "pass";
  }

  std::string out = "<section class=\"verdict " + cls + "\" id=\"verdict\">\n<p class=\"outcome " +
                    (ok ? "ok" : "bad") + "\" id=\"outcome\">";
  AppendHtmlEscaped(out, outcome + (detail.empty() ? "" : ": " + detail));
  out += "</p>\n<dl>\n";
  Row(out, "verdict", headline, "verdict-headline");
  if (d != nullptr) {
    const std::string& len = d->units.length;
    if (governing != nullptr) {
      const std::string unit = governing->quantity == "velocity" ? len + "/s" : len;
      Row(out, "governing check",
          governing->quantity + " " + DirectionName(governing->direction) + " at " + governing->location + " (" +
              governing->basis + "): " + Fmt(*governing->value) + " " + unit + " against the limit " +
              Fmt(governing->limit) + " " + unit + (governing->ok ? ", pass" : ", FAIL"),
          "verdict-governing");
      // A utilisation of 0.834 prints as "83 %".
      Row(out, "worst utilisation", governing->utilisation ? Fmt(100.0 * *governing->utilisation, "%.0f") + " %" : "n/a",
          "verdict-utilisation");
    } else if (notEvaluated == nullptr) {
      Row(out, "governing check", "no amplitude or velocity limit was asked for", "verdict-governing");
    }
    if (notEvaluated != nullptr) {
      Row(out, "not evaluated",
          notEvaluated->quantity + " " + DirectionName(notEvaluated->direction) + " at " + notEvaluated->location +
              (notEvaluated->note.empty() ? "" : ": " + notEvaluated->note),
          "verdict-not-evaluated");
    }
    if (nearest != nullptr) {
      Row(out, "nearest mode",
          Fmt(nearest->naturalHz) + " Hz, " + Fmt(100.0 * separation, "%.1f") + " % from the operating speed " +
              Fmt(nearest->operatingHz) + " Hz (" + (nearest->withinBand ? "inside" : "outside") +
              " the band of +-" + Fmt(100.0 * nearest->band, "%g") + " %)",
          "verdict-separation");
    } else if (d->operatingHz) {
      Row(out, "nearest mode", "no natural frequency was found to compare with the operating speed",
          "verdict-separation");
    } else if (!d->modes.empty()) {
      Row(out, "nearest mode", "no operating speed was given (--operating-speed)", "verdict-separation");
    }
    if (wrapped) {
      Row(out, "record", "the motion at the end of the record is " + Fmt(100.0 * d->wrapAround.endRatio, "%.1f") +
                             " % of its peak: the response wraps around",
          "verdict-record");
    }
    if (!d->modelLimits.empty()) {
      Row(out, "model limits", std::to_string(d->modelLimits.size()) + " met by this run (listed below)",
          "verdict-model-limits");
    }
  }
  out += "</dl>\n</section>\n";
  return out;
}

}  // namespace trema::host
