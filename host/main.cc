// trema: the command-line host of the engine library.
#include "host_app.h"
#include "process_memory.h"

int main(int argc, char** argv) {
  trema::host::TuneProcessMemory();
  return trema::host::Main(argc, argv);
}
