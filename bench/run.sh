#!/usr/bin/env bash
# Runs every benchmark and prints its figures. Builds first when needed.
#   bash bench/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup
. scripts/build.sh
tw_build_host
tw_build_windows
export TW_WINE_HOME="$BUILD_ROOT/wine"
. tests/e2e/wine_env.sh
tw_wine_select
trap tw_wine_stop EXIT
tw_prefix_ready
programs="$BUILD_ROOT/$TW_WINE_ARCH"

echo "== service tick (host, simulated machine)"
"$BUILD_ROOT/host/bench/tick_bench" 100000
echo
echo "== squeeze throughput ($TW_WINE_ARCH Wine)"
wine "$programs/bench/squeeze_bench.exe" 256 7 | tr -d '\r'
