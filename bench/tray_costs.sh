#!/usr/bin/env bash
# Where the tray monitor's CPU time goes: one program per piece of its tick
# (bench/tray_costs.cpp: nothing, the memory snapshot, the squeeze mutex probe,
# the service state, a new gauge as the monitor draws it, one with every drawing
# object made anew, a new gauge with the shell told of it), all
# run at the same time at the monitor's 512 ms cadence and read as
# bench/tray_cpu.sh reads the monitor: TW_BENCH_CPU_RUNS (3) windows of
# TW_BENCH_SECONDS (20). Prints each piece's median CPU time per window and
# what it adds to the piece that does nothing. Expects the programs built
# (bench/run.sh builds them).
set -euo pipefail
cd "$(dirname "$0")/.."
TW_BENCH_SECONDS="${TW_BENCH_SECONDS:-20}" TW_BENCH_CPU_RUNS="${TW_BENCH_CPU_RUNS:-3}"
. bench/cpu_env.sh

trap 'tw_wine_stop; tw_display_stop' EXIT
bench_display_start

pieces=(none snapshot probe service gauge fresh notify)
echo "== the tray monitor's tick piece by piece, $windows windows of $seconds s ($TW_WINE_ARCH Wine)"
pids=()
for piece in "${pieces[@]}"; do
  wine "$programs/bench/tray_costs.exe" "$piece" $((windows * seconds + 15)) >/dev/null 2>&1 &
  pids+=($!)
done
sleep 5
for pid in "${pids[@]}"; do
  [ -r "/proc/$pid/stat" ] || { echo "bench: a piece did not start" >&2; exit 1; }
done
cpu_windows "$windows" "$seconds" "${pids[@]}" | awk -v names="${pieces[*]}" -v seconds="$seconds" '
  { for (i = 1; i <= NF; i++) v[i, NR] = $i; n = NF; rows = NR }
  function median(i,   k, a, m, j, t) {
    m = 0; for (k = 1; k <= rows; k++) a[++m] = v[i, k]
    for (k = 1; k <= m; k++) for (j = k + 1; j <= m; j++) if (a[j] < a[k]) { t = a[k]; a[k] = a[j]; a[j] = t }
    return m % 2 ? a[(m + 1) / 2] : (a[m / 2] + a[m / 2 + 1]) / 2
  }
  END {
    split(names, name, " ")
    printf "%-10s %16s %16s %14s\n", "piece", "ms per window", "added ms", "added us/tick"
    floor = median(1)
    ticks = seconds * 1000 / 512
    for (i = 1; i <= n; i++) {
      m = median(i)
      printf "%-10s %16.2f %16.2f %14.1f\n", name[i], m / 1e6, (m - floor) / 1e6, (m - floor) / 1e3 / ticks
    }
  }'
