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
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
