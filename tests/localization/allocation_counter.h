#pragma once

// Counts heap allocations of the whole program (Qt's containers call malloc directly, so counting
// operator new would miss them). glibc lets a program interpose malloc; under AddressSanitizer,
// which owns malloc itself, counting is unavailable. Include in exactly one source file.

#include <atomic>
#include <cstddef>

namespace allocation_counter {
inline std::atomic<long long> count{0};
#if defined(__SANITIZE_ADDRESS__)
constexpr bool available = false;
#else
constexpr bool available = true;
#endif
} // namespace allocation_counter

#if !defined(__SANITIZE_ADDRESS__)
extern "C" {
void *__libc_malloc(std::size_t size);
void *__libc_calloc(std::size_t count, std::size_t size);
void *__libc_realloc(void *p, std::size_t size);

void *malloc(std::size_t size) noexcept
{
    allocation_counter::count.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void *calloc(std::size_t count, std::size_t size) noexcept
{
    allocation_counter::count.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
void *realloc(void *p, std::size_t size) noexcept
{
    allocation_counter::count.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}
}
#endif
