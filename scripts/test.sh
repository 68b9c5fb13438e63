#!/usr/bin/env bash
# The test job: installs what is missing, builds the Release and the ASan+UBSan
# configurations and runs the tests in both, then checks that the module compiles
# against the real Win32 headers.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
jobs=$(nproc)
for config in release asan; do
  "$root/scripts/build.sh" "$config"
  dir="$root/build"
  [ "$config" = asan ] && dir="$root/build-asan"
  echo "== tests ($config)" >&2
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS=suppressions="$root/scripts/lsan.supp" \
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600
done
echo "== Win32 compile check" >&2
"$root/scripts/check-win32.sh"
echo "== fault injection" >&2
"$root/scripts/fault-injection.sh"
