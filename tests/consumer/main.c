/* Calls the entry of the installed engine library with wrong guard values:
 * each call must be refused with its own result, before any file is touched. */
#include <stdio.h>

#include "trema/trema.h"
#include "trema/version.h"

int main(void) {
  int failures = 0;
  const int32_t badKey = _ITREMA(TREMA_ENTRY_KEY + 1, TREMA_ENTRY_REVISION);
  const int32_t badRevision = _ITREMA(TREMA_ENTRY_KEY, TREMA_ENTRY_REVISION - 1);
  if (badKey != TREMA_RESULT_BAD_KEY) {
    printf("a wrong key gave %d, expected %d\n", (int)badKey, TREMA_RESULT_BAD_KEY);
    failures = 1;
  }
  if (badRevision != TREMA_RESULT_BAD_REVISION) {
    printf("a wrong revision gave %d, expected %d\n", (int)badRevision, TREMA_RESULT_BAD_REVISION);
    failures = 1;
  }
  if (failures == 0) printf("Trema %s: both wrong guards refused\n", TREMA_VERSION);
  return failures;
}
