#!/usr/bin/env bash
# Builds every libFuzzer harness in fuzz/ (fuzz/*_fuzzer.cpp) with clang and the
# sanitizers, then runs each in turn for SECONDS (default 30), seeded with the fixture
# files of its format (../shared/fixtures/<format>, the word before the first "_" of the
# harness's name) and the regression inputs under tests/fuzz/<harness>/.
#
#   fuzz.sh [SECONDS] [HARNESS...]
#
# KELV_FUZZ_BUILD names the build folder (default build-fuzz), KELV_FUZZ_JOBS the
# parallel compile jobs, KELV_FUZZ_SEED libFuzzer's random seed (default 0: a new one
# each run; a fixed seed makes a run repeatable, as CI wants). Each harness keeps its growing corpus in
# <build>/corpus/<harness>/ and writes crashing inputs to <build>/artifacts/. The exit
# status is non-zero when a harness found a crash, a leak, a timeout or an input that
# allocates more than 400 MB.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
[ $# -gt 0 ] && shift
build=${KELV_FUZZ_BUILD:-$root/build-fuzz}
jobs=${KELV_FUZZ_JOBS:-$(nproc)}
seed=${KELV_FUZZ_SEED:-0}
fixtures="$root/../shared/fixtures"

if [ $# -gt 0 ]; then
  harnesses=("$@")
else
  harnesses=()
  for source in "$root"/fuzz/*_fuzzer.cpp; do
    harnesses+=("$(basename "$source" .cpp)")
  done
fi

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKELV_SANITIZE=ON -DKELV_BUILD_TESTS=OFF -DKELV_BUILD_BENCH=OFF >/dev/null
ninja -C "$build" -j "$jobs" "${harnesses[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
failed=()
for harness in "${harnesses[@]}"; do
  format=${harness%%_*}
  corpus="$build/corpus/$harness"
  mkdir -p "$corpus" "$build/artifacts"
  seeds=()
  [ -d "$fixtures/$format" ] && seeds+=("$fixtures/$format")
  [ -d "$root/tests/fuzz/$harness" ] && seeds+=("$root/tests/fuzz/$harness")
  echo "== $harness: ${seconds}s, seeds: ${seeds[*]:-none}" >&2
  if ! "$build/bin/$harness" "$corpus" "${seeds[@]}" -max_total_time="$seconds" \
    -malloc_limit_mb=400 -rss_limit_mb=2048 -use_value_profile=1 -timeout=60 \
    -max_len=1048576 -seed="$seed" -print_final_stats=1 -artifact_prefix="$build/artifacts/$harness-" \
    2>"$build/$harness.log"; then
    failed+=("$harness")
    tail -n 40 "$build/$harness.log" >&2
  fi
  grep -E '^stat::number_of_executed_units' "$build/$harness.log" | sed "s/^/$harness /" >&2 || true
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: findings in ${failed[*]} (inputs in $build/artifacts)" >&2
  exit 1
fi
echo "fuzz: ${#harnesses[@]} harnesses clean" >&2
