/*
 * Prefixes the bundled chart script with a comment holding its version and licence text.
 */
#include "views/page_assets.h"

namespace trema::host::assets {

std::string UplotScriptWithLicence() {
  // The trailing newline is stripped so the version sits inline in the comment's sentence.
  std::string version(UplotVersion());
  while (!version.empty() && (version.back() == '\n' || version.back() == '\r')) version.pop_back();
  std::string text = "/* The charts of this page are drawn with uPlot " + version + ", under its licence:\n\n";
  text += UplotLicense();
  text += "*/\n";
  text += UplotScript();
  return text;
}

}  // namespace trema::host::assets
