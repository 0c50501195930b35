#include "platform/host_heap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace plat::host {
namespace {

constexpr std::size_t large_page = std::size_t{2} << 20;
// Room for the biggest company's posting several times over. Only what is
// touched is ever backed by memory.
constexpr std::size_t heap_step = std::size_t{64} << 20;
// The most the C library lets a buffer take from the heap before it gets a
// map of its own.
constexpr int largest_from_heap = 32 << 20;

}  // namespace

void use_large_heap_pages() {
  // Buffers up to the step's size come from the heap; freed memory stays
  // for the next program instead of going back to the kernel, to be
  // cleared and faulted in again.
  if (mallopt(M_MMAP_THRESHOLD, largest_from_heap) == 0) return;
  mallopt(M_TRIM_THRESHOLD, int(2 * heap_step));
  mallopt(M_TOP_PAD, int(heap_step));
  // Grow the heap now, by the whole step, so the advice below covers the
  // heap every program will use.
  auto* const before = static_cast<char*>(sbrk(0));
  // (Kept where the compiler cannot drop the malloc and free as a pair.)
  void* volatile grow = std::malloc(256 << 10);
  auto* const after = static_cast<char*>(sbrk(0));
  std::free(grow);
  if (before == reinterpret_cast<char*>(-1) || after <= before) return;
  const auto from = (reinterpret_cast<std::uintptr_t>(before) + large_page - 1) & ~(large_page - 1);
  const auto to = reinterpret_cast<std::uintptr_t>(after) & ~(large_page - 1);
  // Advice only: without large pages the heap is used as it is.
  if (to > from) (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

}  // namespace plat::host
