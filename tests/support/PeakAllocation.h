// The peak of heap bytes in use while a piece of work runs, above what was in use when it began,
// and the wall time it took. Counted through the sanitizer allocator's hooks, so only in a build
// with AddressSanitizer; elsewhere Available() is false and only the time is measured.
//
//   const testalloc::Measure m = testalloc::Run([&] { frames.Load(path); });
//   if (testalloc::Available()) { EXPECT_LT(m.peakBytes, 100u << 20); }
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESSEL_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TESSEL_TEST_ASAN 1
#endif

#ifdef TESSEL_TEST_ASAN
// The sanitizer runtime's allocator interface (not every compiler ships its header).
extern "C" {
size_t __sanitizer_get_allocated_size(const volatile void* p);
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*));
}
#endif

namespace testalloc {

struct Measure {
  size_t peakBytes = 0;
  double seconds = 0;
};

namespace detail {

inline std::atomic<int64_t>& InUse() {
  static std::atomic<int64_t> bytes{0};
  return bytes;
}
inline std::atomic<int64_t>& Peak() {
  static std::atomic<int64_t> bytes{0};
  return bytes;
}

#ifdef TESSEL_TEST_ASAN
inline void OnMalloc(const volatile void*, size_t size) {
  const int64_t now =
      InUse().fetch_add(static_cast<int64_t>(size), std::memory_order_relaxed) + static_cast<int64_t>(size);
  int64_t peak = Peak().load(std::memory_order_relaxed);
  while (now > peak && !Peak().compare_exchange_weak(peak, now, std::memory_order_relaxed)) {}
}
inline void OnFree(const volatile void* p) {
  if (!p) return;
  const size_t size = __sanitizer_get_allocated_size(p);
  InUse().fetch_sub(static_cast<int64_t>(size), std::memory_order_relaxed);
}
inline bool Install() { return __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0; }
#else
inline bool Install() { return false; }
#endif

}  // namespace detail

inline bool Available() {
  static const bool installed = detail::Install();
  return installed;
}

template <class F>
Measure Run(F&& work) {
  Available();
  const int64_t base = detail::InUse().load();
  detail::Peak().store(base);
  const auto start = std::chrono::steady_clock::now();
  work();
  Measure m;
  m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const int64_t peak = detail::Peak().load() - base;
  m.peakBytes = peak > 0 ? static_cast<size_t>(peak) : 0;
  return m;
}

}  // namespace testalloc
