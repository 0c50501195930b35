#include "platform/host_heap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>

namespace plat::host {
namespace {

constexpr std::uintptr_t large_page = std::uintptr_t{2} << 20;
// Room for the biggest company's posting several times over. Only what is
// touched is ever backed by memory.
constexpr std::size_t heap_step = std::size_t{64} << 20;
// The most the C library lets a buffer take from the heap before it gets a
// map of its own.
constexpr int largest_from_heap = 32 << 20;
// Below a limit of this much address space or heap, the step is not taken:
// it alone would use most of what the process may have.
constexpr std::size_t least_limit_for_large_heap = 4 * heap_step;
// The C library's own settings, as its manual gives them.
constexpr int default_top_pad = 128 << 10;
constexpr int default_trim_threshold = 128 << 10;
constexpr int default_mmap_threshold = 128 << 10;

std::uintptr_t address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }
std::uintptr_t round_up(std::uintptr_t a) { return (a + large_page - 1) & ~(large_page - 1); }

// The heap below the first large-page boundary: held for the process and
// never touched, so every block handed out later lies in large pages.
// (Kept where the compiler and leak checkers see them in use.)
void* volatile heap_below_boundary = nullptr;
void* volatile heap_probe = nullptr;

// Whether the process may take this much more address space and heap: a
// limit set on it (ulimit -v or -d) leaves the C library's own heap,
// which grows only as far as it must, as the one that fits.
bool room_for_large_heap() {
  for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    struct rlimit limit {};
    if (::getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        limit.rlim_cur < rlim_t{least_limit_for_large_heap})
      return false;
  }
  return true;
}

// The C library's heap as it was: its own step and thresholds.
void default_heap() {
  mallopt(M_TOP_PAD, default_top_pad);
  mallopt(M_TRIM_THRESHOLD, default_trim_threshold);
  mallopt(M_MMAP_THRESHOLD, default_mmap_threshold);
}

}  // namespace

void use_large_heap_pages() {
  if (!room_for_large_heap()) return;
  // Buffers up to the step's size come from the heap; freed memory stays
  // for the next program instead of going back to the kernel, to be
  // cleared and faulted in again.
  if (mallopt(M_MMAP_THRESHOLD, largest_from_heap) == 0) return;
  mallopt(M_TRIM_THRESHOLD, int(2 * heap_step));
  mallopt(M_TOP_PAD, int(heap_step));
  // Where the free top of the heap begins, and the first large-page
  // boundary above the heap's end: the pages below it are in small pages
  // already.
  heap_probe = std::malloc(1);
  if (heap_probe == nullptr) {
    default_heap();
    return;
  }
  constexpr std::uintptr_t headers = 64;
  const std::uintptr_t top = address(heap_probe) + 32;
  const std::uintptr_t boundary = round_up(address(sbrk(0)) + headers);
  if (boundary < top + headers) return;
  // Taking the heap up to the boundary is more than its free top holds, so
  // it grows now by the whole step, and no byte above the boundary is
  // touched before the advice (a page touched before it would keep its
  // stretch in small pages).
  heap_below_boundary = std::malloc(boundary - top - headers);
  // The step could not be had (the host is short of memory, or limits it
  // some other way): the C library's heap as it was, which grows as it may.
  if (heap_below_boundary == nullptr) {
    default_heap();
    return;
  }
  const std::uintptr_t end = address(sbrk(0)) & ~(large_page - 1);
  // Advice only: without large pages the heap is used as it is.
  if (heap_below_boundary != nullptr && end > boundary)
    (void)madvise(reinterpret_cast<void*>(boundary), end - boundary, MADV_HUGEPAGE);
}

}  // namespace plat::host
