// The page of a soil study (report.html in the study's run folder): the
// variants with their outcome, the worst case of every check and the variant
// that gives it, the response curves of all variants overlaid and the natural
// frequencies of each variant against the operating speed. Self-contained:
// inline SVG, no network.
#ifndef TREMA_HOST_STUDY_PAGE_H_
#define TREMA_HOST_STUDY_PAGE_H_

#include <optional>
#include <string>
#include <vector>

#include "study/study.h"

namespace trema::host {

struct StudyPageInput {
  std::string title;
  std::string deck;
  std::vector<VariantResult> variants;
  std::vector<EnvelopeCheck> envelope;
  std::optional<double> operatingHz;
  int exitStatus = 0;
};

std::string StudyPage(const StudyPageInput& input);

// The chart of natural frequencies: one row per variant, a dot per natural
// frequency on a common Hz axis, the operating speed and its +-20 % band.
std::string NaturalFrequencyChart(const std::vector<VariantResult>& variants, std::optional<double> operatingHz);

// "G x0.67, D x1.00": a variant as legends and tables name it.
std::string VariantLabel(const StudyVariant& variant);

}  // namespace trema::host

#endif  // TREMA_HOST_STUDY_PAGE_H_
