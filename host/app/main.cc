// trema: the command-line host of the engine library.
#include "app/host_app.h"
#include "app/process_memory.h"

int main(int argc, char** argv) {
  trema::host::TuneProcessMemory();
  return trema::host::Main(argc, argv);
}
