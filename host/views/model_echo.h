// The engine's engineering echo of the model a deck describes (the file the
// names-file record model=FILE asks for), as the host shows it: in full by
// `trema check`, in short at the top of a run's summary, as a table on the
// page and as the object `model` of results.json.
#ifndef TREMA_HOST_MODEL_ECHO_H_
#define TREMA_HOST_MODEL_ECHO_H_

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine_call/diagnostics.h"

namespace trema::host {

// The echo file's name in the run's private folder (not published:
// results.json carries it) and the names-file record that asks for it.
inline constexpr const char* kEngineModelFile = "engine-model.json";
std::string ModelNamesRecord();

// The echo as read; null when the file is absent or not a JSON object.
nlohmann::ordered_json ParseModelEcho(std::string_view text);

// The full echo for `trema check`: one line per figure, the operating speed
// (Hz) placed in the sweep when given. Empty for a null echo.
std::string ModelEchoText(const nlohmann::ordered_json& model, std::optional<double> operatingHz);

// Two to four lines for the top of a run's summary.
std::string ModelEchoShortText(const nlohmann::ordered_json& model);

// The echo as an HTML section of the page (empty for a null echo).
std::string ModelEchoHtml(const nlohmann::ordered_json& model, std::optional<double> operatingHz);

// A warning when an operating speed is given and the sweep of a harmonic or
// random load does not reach it, at the deck position of the sweep.
std::optional<Diagnostic> SweepMissesOperatingSpeed(const nlohmann::ordered_json& model,
                                                    std::optional<double> operatingHz);

}  // namespace trema::host

#endif  // TREMA_HOST_MODEL_ECHO_H_
