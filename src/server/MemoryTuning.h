#pragma once

namespace velnor::server {

// Sets up the process's allocator for a server that builds and drops large
// documents: freed memory is kept for the next document instead of going
// back to the system. Call once, at start, before any thread is started.
void tuneAllocator() noexcept;

}  // namespace velnor::server
