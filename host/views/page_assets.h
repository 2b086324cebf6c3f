// The run page's own script and style and the chart library the page carries
// inline (uPlot, MIT licence), compiled into the host from host/assets.
#ifndef TREMA_HOST_PAGE_ASSETS_H_
#define TREMA_HOST_PAGE_ASSETS_H_

#include <string>
#include <string_view>

namespace trema::host::assets {

std::string_view UplotScript();
std::string_view UplotStyle();
std::string_view UplotVersion();  // "1.6.32\n"
std::string_view UplotLicense();  // its MIT licence, which goes with every copy
std::string_view PageScript();
std::string_view PageStyle();

// The chart library as a page carries it: its licence in a comment, then
// the library.
std::string UplotScriptWithLicence();

}  // namespace trema::host::assets

#endif  // TREMA_HOST_PAGE_ASSETS_H_
