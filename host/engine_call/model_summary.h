// A short account of the model a deck describes, read from the engine's
// work file (one item per line): what `trema check` prints.
#ifndef TREMA_HOST_MODEL_SUMMARY_H_
#define TREMA_HOST_MODEL_SUMMARY_H_

#include <string>
#include <string_view>

namespace trema::host {

// Lines such as "foundation  PILE, RECT 4.5 x 4.5, 4 piles, 3 layers";
// empty when the work file holds no foundation.
std::string ModelSummary(std::string_view workFile);

}  // namespace trema::host

#endif  // TREMA_HOST_MODEL_SUMMARY_H_
