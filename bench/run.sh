#!/usr/bin/env bash
# Runs every benchmark, prints its figures, and ends with one summary table:
# benchmark, figure, floor (measured in the same run) and their ratio.
# Builds first when needed.
#   bash bench/run.sh
# TW_BENCH_SECONDS (60) sets the length of one window of the two CPU benchmarks,
# TW_BENCH_CPU_RUNS (5) their number of windows, TW_BENCH_RUNS (9) the number of
# measured starts of tw and of its floor.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup
. scripts/build.sh
tw_build_host
tw_build_windows
# Its own prefix and display, apart from those of the end-to-end suite.
export TW_WINE_HOME="$BUILD_ROOT/wine-bench"
. tests/e2e/wine_env.sh
tw_wine_select
programs="$BUILD_ROOT/$TW_WINE_ARCH"
seconds="${TW_BENCH_SECONDS:-60}"
windows="${TW_BENCH_CPU_RUNS:-5}"
. bench/cpu_ns.sh
summary=$(mktemp)

cleanup() {
  wine "$programs/twsrv.exe" -remove >/dev/null 2>&1 || true
  tw_wine_stop
  tw_display_stop
  rm -f "$summary"
}
trap cleanup EXIT
TW_FORCE_XVFB=1 tw_display_start
export TW_BENCH_DISPLAY="$DISPLAY"  # bench/first_paint.sh and bench/tray_cpu.sh run on it too
tw_prefix_ready

row() { printf '%s|%s|%s|%s\n' "$1" "$2" "$3" "$4" >>"$summary"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
# The figure, floor and ratio of a benchmark's last table line ("name... figure floor ratio").
row_from_line() {  # name unit line
  local figure floor r
  read -r figure floor r <<<"$(awk '{ print $(NF-2), $(NF-1), $NF }' <<<"$3")"
  row "$1" "$figure $2" "$floor $2" "$r"
}

# A CPU benchmark's summary line ("median floor ratio range floor-range", seconds).
cpu_row() {  # name line
  local figure floor r range floor_range
  read -r figure floor r range floor_range <<<"$2"
  row "$1, median [range] of $windows" "$figure s [$range]" "$floor s [$floor_range]" "$r"
}

echo "== service tick (host, simulated machine)"
# It exits non-zero when a tick allocated; the figures say so too.
tick=$("$BUILD_ROOT/host/bench/tick_bench" 100000) || true
echo "$tick"
field() { awk -v k="$1" 'index($0, k) == 1 { print $NF; exit }' <<<"$tick"; }
row "service tick, us per tick" "$(field "microseconds per tick")" "$(field "floor microseconds per tick")" \
  "$(ratio "$(field "microseconds per tick")" "$(field "floor microseconds per tick")")"
row "service tick, heap allocations per tick" "$(field "heap allocations per tick")" "0" "-"
# Each routine's most snapshots/queries/limit changes in one call against their bounds.
while read -r name s sb q qb c cb; do
  row "$name calls (snap/query/change)" "$s/$q/$c" "$sb/$qb/$cb" \
    "$(ratio "$s" "$sb")/$(ratio "$q" "$qb")/$(ratio "$c" "$cb")"
done < <(awk '/^Tune/ { gsub(/[()]/, " "); print $1, $2, $3, $4, $5, $6, $7 }' <<<"$tick")

echo
echo "== squeeze throughput ($TW_WINE_ARCH Wine)"
squeeze=$(wine "$programs/bench/squeeze_bench.exe" 256 7 | tr -d '\r')
echo "$squeeze"
row_from_line "squeeze 256 MB, median" ms "$(tail -n 1 <<<"$squeeze")"

echo
# The service runs on this run's prefix and wineserver.
service=$(bash bench/service_cpu.sh)
echo "$service"
cpu_row "twsrv CPU per $seconds s" "$(tail -n 1 <<<"$service")"

echo
# On this run's display, like the tray benchmark.
paint=$(bash bench/first_paint.sh)
echo "$paint"
row_from_line "tw start to first paint, median" ms "$(sed -n 3p <<<"$paint")"

echo
# The tray monitor runs on this run's display.
tray=$(bash bench/tray_cpu.sh)
echo "$tray"
cpu_row "twtray CPU per $seconds s" "$(tail -n 1 <<<"$tray")"

echo
# Where the monitor's time goes, piece by piece (a breakdown, not a summary row).
bash bench/tray_costs.sh

echo
echo "== executable sizes (32-bit programs; floor: the minimal dialog, same toolchain and flags)"
# Bytes of the resource section (icons, bitmaps, dialogs, version), for the detail.
resources_of() {
  i686-w64-mingw32-objdump -h "$1" | awk '$2 == ".rsrc" { print $3 }' | { read -r hex && echo $((16#$hex)) || echo 0; }
}
size_floor=$(stat -c %s "$BUILD_ROOT/win32/bench/min_dialog.exe")
printf '%-12s %10s %10s %10s %8s\n' "program" "bytes" "resources" "floor" "ratio"
for program in twsrv twtray tw; do
  exe="$BUILD_ROOT/win32/$program.exe"
  size=$(stat -c %s "$exe")
  printf '%-12s %10d %10d %10d %8s\n' "$program.exe" "$size" "$(resources_of "$exe")" "$size_floor" \
    "$(ratio "$size" "$size_floor")"
  row "$program.exe size" "$size B" "$size_floor B" "$(ratio "$size" "$size_floor")"
done
# tw.exe must stay within 1 MiB in both builds: the 64-bit one too.
size64=$(stat -c %s "$BUILD_ROOT/win64/tw.exe")
size64_floor=$(stat -c %s "$BUILD_ROOT/win64/bench/min_dialog.exe")
printf '%-12s %10d %10s %10d %8s\n' "tw.exe (64)" "$size64" "-" "$size64_floor" "$(ratio "$size64" "$size64_floor")"
row "tw.exe size (64-bit)" "$size64 B" "$size64_floor B" "$(ratio "$size64" "$size64_floor")"

echo
echo "== summary (host g++ -O2 and $TW_WINE_ARCH Wine $(wine --version 2>/dev/null | sed 's/^wine-//'), $(nproc) cores)"
awk -F'|' 'BEGIN { printf "%-46s %30s %30s %16s\n", "benchmark", "figure", "floor", "ratio" }
  { printf "%-46s %30s %30s %16s\n", $1, $2, $3, $4 }' "$summary"
