// The command-line host: writes names.dat and the deck into a run folder,
// loads the engine library at run time, calls its entry and tells the user
// where the results are and how the run ended.
#ifndef TREMA_HOST_HOST_APP_H_
#define TREMA_HOST_HOST_APP_H_

namespace trema::host {

// Exit statuses of a run; one run gives one, the first that applies:
// 128 + the signal number when SIGINT or SIGTERM ended it, then these.
inline constexpr int kExitHostFailure = 2;     // deck missing or too large, library, files, folder, options
inline constexpr int kExitInputFailure = 1;    // fatal input error, data refused, or nothing analysed
inline constexpr int kExitLimitFailed = 3;     // a --limit-amplitude or --limit-velocity check failed
inline constexpr int kExitInputIgnored = 4;    // completed, but input was ignored or misread
inline constexpr int kExitClean = 0;

int Main(int argc, char** argv);

}  // namespace trema::host

#endif  // TREMA_HOST_HOST_APP_H_
