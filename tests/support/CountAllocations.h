#pragma once
// Replaces the global operator new of a program with one that counts, so a benchmark or a test
// can tell how often its steady state reaches the heap. Include it in exactly one file of a
// program (a benchmark is one file; a test folder is one program).
#include <atomic>
#include <cstdlib>
#include <new>

inline std::atomic<long> g_allocations{0};

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// new and delete here are malloc / free pairs; GCC, seeing free inlined where a new-ed pointer
// goes, takes it for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
// The no-throw form too (std::stable_sort's buffer uses it): every form that ends in our
// operator delete must come from malloc, or a sanitizer sees a mismatched free.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size ? size : 1);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
#pragma GCC diagnostic pop
