#include "freedmemory.h"

#include <cstdlib>

#ifdef __GLIBC__
#include <malloc.h>
#endif

void returnFreedMemory()
{
#ifdef __GLIBC__
    // glibc gives back only the top of the heap by itself, not the free pages below it.
    malloc_trim(0);
#endif
}
