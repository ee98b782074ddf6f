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

echo
echo "== twsrv CPU over ${TW_BENCH_SECONDS:-60} s ($TW_WINE_ARCH Wine)"
seconds="${TW_BENCH_SECONDS:-60}"
# CPU seconds (user + system) of the Linux process running a Windows program.
cpu_of() { awk '{ printf "%.2f", ($14 + $15) / '"$(getconf CLK_TCK)"' }' "/proc/$1/stat"; }
# The process of a service of this build (Wine shows it by its Windows path).
pid_of() { pgrep -f "^$(winepath -w "$programs/$1" | sed 's/[\\.]/\\&/g')" | head -n 1; }
wine "$programs/twsrv.exe" -start | tr -d '\r' | tail -n 1
wine "$programs/bench/idle_loop.exe" $((seconds + 15)) &
floor_pid=$!
# The first tick's auto-optimisation squeezes RAM for a few seconds: measure after it.
sleep 10
service_pid=$(pid_of twsrv.exe)
[ -n "$service_pid" ] && [ -n "$floor_pid" ] || { echo "bench: the service or the idle loop is not running" >&2; exit 1; }
service_start=$(cpu_of "$service_pid")
floor_start=$(cpu_of "$floor_pid")
sleep "$seconds"
service_cpu=$(awk -v a="$(cpu_of "$service_pid")" -v b="$service_start" 'BEGIN { printf "%.2f", a - b }')
floor_cpu=$(awk -v a="$(cpu_of "$floor_pid")" -v b="$floor_start" 'BEGIN { printf "%.2f", a - b }')
printf '%-34s %10s %10s %8s\n' "benchmark" "cpu s" "floor s" "ratio"
awk -v s="$service_cpu" -v f="$floor_cpu" -v n="$seconds" \
  'BEGIN { printf "%-34s %10.2f %10.2f %8.2f\n", "twsrv " n " s vs 201 ms idle loop", s, f, (f > 0 ? s / f : 0) }'
wine "$programs/twsrv.exe" -remove >/dev/null 2>&1 || true
wait

echo
# The tray monitor needs a display; it ends this run's Wine processes first.
bash bench/tray_cpu.sh

echo
echo "== executable sizes (32-bit programs)"
for program in twsrv twtray tw; do
  printf '%-10s %10d bytes\n' "$program.exe" "$(stat -c %s "$BUILD_ROOT/win32/$program.exe")"
done
