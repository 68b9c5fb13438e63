#!/usr/bin/env bash
# Builds the fault-injection configuration (ASan+UBSan with KELV_FAULT_INJECTION) in
# build-fault and fails every allocation and file call that an import, an export and an
# apply reach, one run each: fault-injection.sh [--max-runs N] [--jobs J].
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir="$root/build-fault"
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELV_SANITIZE=ON \
  -DKELV_FAULT_INJECTION=ON -DKELV_BUILD_TESTS=OFF -DKELV_BUILD_BENCH=OFF >/dev/null
ninja -C "$dir" kelvane kelvmain
python3 "$root/scripts/fault_injection.py" "$dir/bin/kelvane" "$@"
