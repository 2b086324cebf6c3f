// The verdict at the top of the run page: the run's outcome, the governing
// limit check with its utilisation, and the separation of the natural
// frequency nearest to the operating speed, read from the design results.
#ifndef TREMA_HOST_PAGE_VERDICT_H_
#define TREMA_HOST_PAGE_VERDICT_H_

#include <string>

#include "design/design_results.h"

namespace trema::host {

// `outcome` and `detail` as the page states them (shown as good news when
// `ok`); `completed` when the analysis ran to its end; `design` null when
// there are no design results.
std::string VerdictHtml(const std::string& outcome, const std::string& detail, bool ok, bool completed,
                        const DesignResults* design);

}  // namespace trema::host

#endif  // TREMA_HOST_PAGE_VERDICT_H_
