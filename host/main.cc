// trema: the command-line host of the engine library.
#include "host_app.h"

int main(int argc, char** argv) { return trema::host::Main(argc, argv); }
