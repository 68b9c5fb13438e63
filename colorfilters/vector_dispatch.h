// The choice of instruction set for the vector kernels. Each kernel file is compiled once
// per instruction set (Highway's foreach_target) and lists its versions with
// KELV_VECTOR_EXPORT; KELV_VECTOR_DISPATCH calls the best one the processor runs. The
// choice is made here rather than by Highway's own library, whose loading measures the
// processor's timer and so adds milliseconds to every process that loads the module.
#pragma once

#if KELV_VECTOR_KERNELS

#include <hwy/highway.h>

#include <array>
#include <cstdint>
#include <vector>

namespace kelv::vector {

// One compiled version of a kernel: the Highway target bit and the function.
template <class F>
struct Entry {
  int64_t target;
  F function;
};

// True when this processor (and its system) runs code built for the target.
bool Runs(int64_t target);

// The target bits a kernel may use now: those the processor runs, or the one a test
// chose. Tests: ChooseTargetForTest(t) for one target, 0 to go back to the best.
int64_t AllowedTargets();
void ChooseTargetForTest(int64_t target);
// Every target the kernels are built for that the processor runs, best first.
std::vector<int64_t> RunnableTargets();
const char* TargetName(int64_t target);

// The best allowed version of a kernel; versions are listed best first and the last, the
// portable one, is always allowed.
template <class F, size_t N>
F Choose(const std::array<Entry<F>, N>& versions) {
  const int64_t allowed = AllowedTargets();
  for (const Entry<F>& e : versions) {
    if (e.target & allowed) return e.function;
  }
  return versions[N - 1].function;
}

}  // namespace kelv::vector

// The versions compiled for each x86 target (Highway's namespace names), best first.
#if HWY_TARGETS & HWY_AVX3
#define KELV_VECTOR_AVX3(fn) ::kelv::vector::Entry{HWY_AVX3, &N_AVX3::fn},
#else
#define KELV_VECTOR_AVX3(fn)
#endif
#if HWY_TARGETS & HWY_AVX2
#define KELV_VECTOR_AVX2(fn) ::kelv::vector::Entry{HWY_AVX2, &N_AVX2::fn},
#else
#define KELV_VECTOR_AVX2(fn)
#endif
#if HWY_TARGETS & HWY_SSE4
#define KELV_VECTOR_SSE4(fn) ::kelv::vector::Entry{HWY_SSE4, &N_SSE4::fn},
#else
#define KELV_VECTOR_SSE4(fn)
#endif
#if HWY_TARGETS & HWY_SSSE3
#define KELV_VECTOR_SSSE3(fn) ::kelv::vector::Entry{HWY_SSSE3, &N_SSSE3::fn},
#else
#define KELV_VECTOR_SSSE3(fn)
#endif
#if HWY_TARGETS & HWY_EMU128
#define KELV_VECTOR_PORTABLE(fn) ::kelv::vector::Entry{HWY_EMU128, &N_EMU128::fn},
#else
#define KELV_VECTOR_PORTABLE(fn) ::kelv::vector::Entry{HWY_SCALAR, &N_SCALAR::fn},
#endif

// Lists the versions of kernel fn (declared in HWY_NAMESPACE of the enclosing namespace).
#define KELV_VECTOR_EXPORT(fn)                                                               \
  static const std::array kelv_vector_##fn {                                                 \
    KELV_VECTOR_AVX3(fn)                                                                     \
    KELV_VECTOR_AVX2(fn) KELV_VECTOR_SSE4(fn) KELV_VECTOR_SSSE3(fn) KELV_VECTOR_PORTABLE(fn) \
  }
// The best version of kernel fn for this processor.
#define KELV_VECTOR_DISPATCH(fn) (::kelv::vector::Choose(kelv_vector_##fn))

#endif  // KELV_VECTOR_KERNELS
