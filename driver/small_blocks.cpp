// small_blocks.cpp - the program's own operator new and operator delete.
//
// The analysis keeps a few small heap blocks for every program line: the
// line itself, its token vector and its category vector. General-purpose
// malloc puts an 8-byte header before each block and rounds it up to the
// next 16 bytes, which on a typical program costs more than a tenth of all
// the memory the program needs, and takes a few hundred instructions per
// allocation and release.
//
// Here every request of up to 256 bytes gets a block of exactly its size
// rounded up to 16 bytes, cut in order from a region of address space of
// its own size class, with no header: the class of a block is known from
// its address. A released block goes on its class's free list and is the
// next one handed out. Larger requests, and every request once a class's
// region is used up or if the address space cannot be reserved at all, go
// to malloc. Memory given back is kept for reuse, not returned to the
// system, which suits a program whose memory only grows until it ends.
//
// The over-aligned forms of operator new are left to the standard library,
// which serves them from aligned_alloc and frees them itself.
#include <sys/mman.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr std::size_t kGranule = 16;  // __STDCPP_DEFAULT_NEW_ALIGNMENT__
constexpr std::size_t kLargestSmallBlock = 256;
constexpr std::size_t kClassCount = kLargestSmallBlock / kGranule;
// Address space reserved for each class; pages are only given memory when
// first written.
constexpr std::size_t kClassRegionBytes = std::size_t{1} << 32;

static_assert(kGranule >= sizeof(void*), "a free block holds a pointer");

struct sizeClass {
  char* next;      // the first block never handed out
  char* end;       // the end of the class's region
  void* freeList;  // released blocks, each holding the next one's address
};

// Plain data, zero before any constructor runs: operator new may be called
// before static initialisation is over.
struct smallBlockHeap {
  std::atomic_flag lock;
  bool reserved;      // a reservation was tried
  char* regionBegin;  // nullptr when it failed
  char* regionEnd;
  sizeClass classes[kClassCount];
};

smallBlockHeap gHeap;

class heapLock {
 public:
  heapLock() {
    while (gHeap.lock.test_and_set(std::memory_order_acquire)) {
    }
  }
  ~heapLock() { gHeap.lock.clear(std::memory_order_release); }
  heapLock(const heapLock&) = delete;
  heapLock& operator=(const heapLock&) = delete;
};

// Reserves the regions on first use. Runs with the lock held.
void reserveRegions() {
  gHeap.reserved = true;
  const std::size_t bytes = kClassCount * kClassRegionBytes;
  void* const region =
      ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
             MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (region == MAP_FAILED) return;  // every request goes to malloc
  gHeap.regionBegin = static_cast<char*>(region);
  gHeap.regionEnd = gHeap.regionBegin + bytes;
  for (std::size_t k = 0; k < kClassCount; ++k) {
    gHeap.classes[k].next = gHeap.regionBegin + k * kClassRegionBytes;
    gHeap.classes[k].end = gHeap.classes[k].next + kClassRegionBytes;
    gHeap.classes[k].freeList = nullptr;
  }
}

// A block of at least `bytes` bytes from the small-block regions, or nullptr
// when the request is too large or its class has no room.
void* takeSmallBlock(std::size_t bytes) {
  if (bytes > kLargestSmallBlock) return nullptr;
  const heapLock held;
  if (!gHeap.reserved) reserveRegions();
  if (gHeap.regionBegin == nullptr) return nullptr;
  const std::size_t index = bytes == 0 ? 0 : (bytes - 1) / kGranule;
  sizeClass& sizes = gHeap.classes[index];
  if (sizes.freeList != nullptr) {
    void* const block = sizes.freeList;
    std::memcpy(&sizes.freeList, block, sizeof(void*));
    return block;
  }
  const std::size_t blockBytes = (index + 1) * kGranule;
  if (static_cast<std::size_t>(sizes.end - sizes.next) < blockBytes) {
    return nullptr;
  }
  void* const block = sizes.next;
  sizes.next += blockBytes;
  return block;
}

// Gives a block back; false if it did not come from the regions.
bool returnSmallBlock(void* block) {
  const heapLock held;
  char* const address = static_cast<char*>(block);
  if (gHeap.regionBegin == nullptr || address < gHeap.regionBegin ||
      address >= gHeap.regionEnd) {
    return false;
  }
  const auto index =
      static_cast<std::size_t>(address - gHeap.regionBegin) / kClassRegionBytes;
  sizeClass& sizes = gHeap.classes[index];
  std::memcpy(block, &sizes.freeList, sizeof(void*));
  sizes.freeList = block;
  return true;
}

// operator new's contract: a block, or else the new-handler is called and
// the allocation tried again, or std::bad_alloc when there is no handler.
void* allocate(std::size_t bytes) {
  for (;;) {
    if (void* const block = takeSmallBlock(bytes)) return block;
    if (void* const block = std::malloc(bytes == 0 ? 1 : bytes)) return block;
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

void* allocateOrNull(std::size_t bytes) noexcept {
  try {
    return allocate(bytes);
  } catch (...) {
    return nullptr;
  }
}

void release(void* block) noexcept {
  if (block == nullptr) return;
  if (!returnSmallBlock(block)) std::free(block);
}

}  // namespace

void* operator new(std::size_t bytes) { return allocate(bytes); }
void* operator new[](std::size_t bytes) { return allocate(bytes); }
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
  return allocateOrNull(bytes);
}
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept {
  return allocateOrNull(bytes);
}
void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept {
  release(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  release(block);
}
