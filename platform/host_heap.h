// How the process keeps its heap: in large pages where the host offers
// them.
#pragma once

namespace plat::host {

// Sets the C library's heap up for a run that builds megabytes of records,
// pages and printout and drops them again program after program: the heap
// grows in one large step and is never handed back while the process runs,
// big buffers come from it rather than from maps of their own, and the
// kernel is asked to back it with large pages. A posting then touches a few
// hundred pages instead of thousands, each first touch a trip into the
// kernel. Call it first thing in main; where the host has no large pages,
// or another allocator stands in (the sanitizers), it changes nothing.
void use_large_heap_pages();

}  // namespace plat::host
