// The command-line host: writes names.dat and the deck into a run folder,
// loads the engine library at run time, calls its entry and tells the user
// where the results are and how the run ended.
#ifndef TREMA_HOST_HOST_APP_H_
#define TREMA_HOST_HOST_APP_H_

namespace trema::host {

int Main(int argc, char** argv);

}  // namespace trema::host

#endif  // TREMA_HOST_HOST_APP_H_
