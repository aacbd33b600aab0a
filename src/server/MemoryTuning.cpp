#include "server/MemoryTuning.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace velnor::server {

void tuneAllocator() noexcept {
#ifdef __GLIBC__
  // A read document is a great many small nodes, freed all at once when it
  // is dropped. By default glibc then trims its heaps and unmaps large
  // blocks, so the next read faults every page in afresh, and threads
  // reading side by side wait on each other's page faults and trims. Keeping
  // up to 64 MiB of free memory per heap, and serving blocks under 32 MiB
  // from the heaps rather than from their own mappings, lets the next
  // document reuse the pages. Both thresholds are fixed so glibc does not
  // move them on its own.
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
#endif
}

}  // namespace velnor::server
