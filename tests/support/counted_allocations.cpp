/*
 * Replaces the global operator new and delete so that a test can measure and limit the memory its
 * code asks for. The new forms go through allocate(), which updates shared atomic counters, and
 * the delete forms through release(), which reads the block's size back from its header. A test
 * calls restart() first, then optionally fail_after(), runs its code and reads peak() and made().
 * In address or thread sanitizer builds the replacements are left out, so the counters stay at
 * zero and counting() returns false.
 */
#include "support/counted_allocations.h"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define BWT_SANITIZER_OWNS_NEW 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define BWT_SANITIZER_OWNS_NEW 1
#endif

namespace {

// Bytes requested and not yet released, without headers or padding.
std::atomic<std::int64_t> live{0};
std::atomic<std::int64_t> base{0};
std::atomic<std::int64_t> highest{0};
std::atomic<std::uint64_t> count{0};
std::atomic<std::uint64_t> failing_from{std::numeric_limits<std::uint64_t>::max()};

#ifndef BWT_SANITIZER_OWNS_NEW

// Each block keeps its size just before the bytes handed out, in a header as large as the
// alignment asked for.
void* allocate(std::size_t size, std::size_t alignment)
{
    // The attempt is counted even when it throws, so made() includes failed requests.
    if (count.fetch_add(1) >= failing_from.load()) {
        throw std::bad_alloc();
    }
    const std::size_t header =
        alignment < sizeof(std::max_align_t) ? sizeof(std::max_align_t) : alignment;
    // The size is rounded up to a multiple of the alignment: with a header of 64, 100 bytes
    // aligned to 64 take 192.
    void* const block = std::aligned_alloc(
        alignment < alignof(std::max_align_t) ? alignof(std::max_align_t) : alignment,
        (header + size + alignment - 1) / alignment * alignment);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    auto* const bytes = static_cast<unsigned char*>(block) + header;
    reinterpret_cast<std::size_t*>(bytes)[-1] = size;
    // Kept because a plain delete isn't told the alignment, and release() needs the header's
    // length to find the block's start.
    reinterpret_cast<std::size_t*>(bytes)[-2] = header;
    const std::int64_t now =
        live.fetch_add(static_cast<std::int64_t>(size)) + static_cast<std::int64_t>(size);
    std::int64_t high = highest.load();
    // A failed exchange reloads `high`, so the loop ends once another thread has recorded a higher
    // peak.
    while (now > high && !highest.compare_exchange_weak(high, now)) {
    }
    return bytes;
}

void release(void* pointer) noexcept
{
    if (pointer == nullptr) {
        return;
    }
    auto* const bytes = static_cast<unsigned char*>(pointer);
    const std::size_t size = reinterpret_cast<std::size_t*>(bytes)[-1];
    const std::size_t header = reinterpret_cast<std::size_t*>(bytes)[-2];
    live.fetch_sub(static_cast<std::int64_t>(size));
    std::free(bytes - header);
}

#endif

} // namespace

namespace counted_allocations {

bool counting()
{
#ifdef BWT_SANITIZER_OWNS_NEW
    return false;
#else
    return true;
#endif
}

void restart()
{
    failing_from = std::numeric_limits<std::uint64_t>::max();
    count = 0;
    // Blocks still held stay in `live`, so the peak is measured from here: with 1000 bytes held,
    // allocating 300 more gives a peak of 300.
    base = live.load();
    highest = live.load();
}

std::uint64_t peak()
{
    return static_cast<std::uint64_t>(highest.load() - base.load());
}

std::uint64_t made()
{
    return count.load();
}

void fail_after(std::uint64_t allowed)
{
    // After fail_after(2) on a fresh count, two requests succeed, then every later one throws
    // until restart().
    failing_from = count.load() + allowed;
}

} // namespace counted_allocations

#ifndef BWT_SANITIZER_OWNS_NEW

void* operator new(std::size_t size)
{
    return allocate(size, alignof(std::max_align_t));
}

void* operator new[](std::size_t size)
{
    return allocate(size, alignof(std::max_align_t));
}

void* operator new(std::size_t size, std::align_val_t alignment)
{
    return allocate(size, static_cast<std::size_t>(alignment));
}

void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return allocate(size, static_cast<std::size_t>(alignment));
}

void operator delete(void* pointer) noexcept
{
    release(pointer);
}

void operator delete[](void* pointer) noexcept
{
    release(pointer);
}

// The size passed in is ignored, as the header holds it.
void operator delete(void* pointer, std::size_t) noexcept
{
    release(pointer);
}

void operator delete[](void* pointer, std::size_t) noexcept
{
    release(pointer);
}

void operator delete(void* pointer, std::align_val_t) noexcept
{
    release(pointer);
}

void operator delete[](void* pointer, std::align_val_t) noexcept
{
    release(pointer);
}

void operator delete(void* pointer, std::size_t, std::align_val_t) noexcept
{
    release(pointer);
}

void operator delete[](void* pointer, std::size_t, std::align_val_t) noexcept
{
    release(pointer);
}

#endif
