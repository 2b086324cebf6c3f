#include "host_app.h"

#include <cstdio>

namespace trema::host {

int Main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  std::fprintf(stderr, "trema: host under construction\n");
  return 2;
}

}  // namespace trema::host
