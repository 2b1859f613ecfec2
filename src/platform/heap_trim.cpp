/*
 * With glibc, trims the heap and answers true even when nothing was released; elsewhere does
 * nothing and answers false.
 */
#include "platform/heap_trim.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace hz::platform {

bool returnFreeHeapToSystem() {
#if defined(__GLIBC__)
  malloc_trim(0);
  return true;
#else
  return false;
#endif
}

}  // namespace hz::platform
