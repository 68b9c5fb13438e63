// What the processor runs, found once from its feature flags (the compiler's CPU
// detection also checks that the system saves the wider registers).
#include "colorfilters/vector_dispatch.h"

#if KELV_VECTOR_KERNELS

#include <atomic>

namespace kelv::vector {
namespace {

// The features Highway's code for each target is compiled to use.
bool RunsSsse3() {
  return __builtin_cpu_supports("sse3") && __builtin_cpu_supports("ssse3");
}
// Each level requires the one below it, so a processor that passes a higher test also gets every
// lower target bit.
bool RunsSse4() {
  return RunsSsse3() && __builtin_cpu_supports("sse4.1") && __builtin_cpu_supports("sse4.2") &&
         __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("aes");
}
bool RunsAvx2() {
  return RunsSse4() && __builtin_cpu_supports("avx") && __builtin_cpu_supports("avx2") &&
         __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
         __builtin_cpu_supports("fma") && __builtin_cpu_supports("f16c") &&
         __builtin_cpu_supports("lzcnt");
}
bool RunsAvx3() {
  return RunsAvx2() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
         __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw");
}

int64_t Runnable() {
  // The static is initialised once, even when threads arrive together; later calls only read the
  // stored mask.
  static const int64_t targets = [] {
    // These two targets need no feature test, so the mask is never zero.
    int64_t t = HWY_SCALAR | HWY_EMU128;
    if (RunsSsse3()) t |= HWY_SSSE3;
    if (RunsSse4()) t |= HWY_SSE4;
    if (RunsAvx2()) t |= HWY_AVX2;
    if (RunsAvx3()) t |= HWY_AVX3;
    return t;
  }();
  return targets;
}

// Zero means that no test has chosen a target.
std::atomic<int64_t> g_forTest{0};

}  // namespace

bool Runs(int64_t target) {
  return (Runnable() & target) == target;
}

int64_t AllowedTargets() {
  const int64_t chosen = g_forTest.load(std::memory_order_relaxed);
  // A chosen target replaces the whole mask and is not checked against Runnable(), so a test must
  // pass one that this processor runs, such as an element of RunnableTargets().
  return chosen ? chosen : Runnable();
}

void ChooseTargetForTest(int64_t target) {
  g_forTest = target;
}

std::vector<int64_t> RunnableTargets() {
  std::vector<int64_t> out;
  for (int64_t t : {HWY_AVX3, HWY_AVX2, HWY_SSE4, HWY_SSSE3, HWY_EMU128, HWY_SCALAR}) {
    // HWY_TARGETS drops the targets that the kernels were not compiled for, which the processor
    // check alone would let through.
    if ((HWY_TARGETS & t) && Runs(t)) out.push_back(t);
  }
  return out;
}

const char* TargetName(int64_t target) {
  switch (target) {
    case HWY_AVX3:
      return "AVX3";
    case HWY_AVX2:
      return "AVX2";
    case HWY_SSE4:
      return "SSE4";
    case HWY_SSSE3:
      return "SSSE3";
    case HWY_EMU128:
      return "EMU128";
    case HWY_SCALAR:
      return "SCALAR";
    default:
      return "?";
  }
}

}  // namespace kelv::vector

#endif  // KELV_VECTOR_KERNELS
