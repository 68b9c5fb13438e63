#!/usr/bin/env bash
# The main job: installs what is missing, builds the Release configuration and runs
# `kelvane demo` on generated images into demo-out/ (or the folder given).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-"$root/demo-out"}
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" release
export KELVANE_REGISTRY="$out/registry.db"
mkdir -p "$out"
"$root/build/bin/kelvane" demo "$out"
