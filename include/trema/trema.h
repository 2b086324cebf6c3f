/* Trema: dynamic response of shallow and deep machine foundations.
 *
 * The engine library TREMA2026-COMP exports one function. A host writes
 * names.dat (14 lines naming the run files) and the input deck into the
 * working directory, then calls _ITREMA with the two guard values below.
 * The outcome of the analysis is reported only in the report and the progress
 * file; the result of the call says only whether the guards were accepted.
 */
#ifndef TREMA_TREMA_H_
#define TREMA_TREMA_H_

#include <stdint.h>

/* First guard value: identifies a host that speaks this entry's protocol. */
#define TREMA_ENTRY_KEY 73019
/* Second guard value: the interface revision of the entry. */
#define TREMA_ENTRY_REVISION 2026

/* Result of _ITREMA. */
#define TREMA_RESULT_RUN 0          /* the run took place (see the report for its outcome) */
#define TREMA_RESULT_BAD_KEY 1      /* first argument was not TREMA_ENTRY_KEY; nothing was touched */
#define TREMA_RESULT_BAD_REVISION 2 /* second argument was not TREMA_ENTRY_REVISION; nothing was touched */

#ifdef __cplusplus
extern "C" {
#endif

/* Runs one complete analysis in the current working directory. Not re-entrant:
 * a host must not call it again before the previous call has returned. */
int32_t _ITREMA(int32_t key, int32_t revision);

#ifdef __cplusplus
}
#endif

#endif /* TREMA_TREMA_H_ */
