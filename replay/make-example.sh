#!/usr/bin/env bash
# Makes docs/replay-example.svg, the replay shown in the README: a simulated
# trace of an 8 GB machine over twelve minutes (idle, a large file copy that
# fills the cache, a burst of memory demand up to 94 %, back to idle), replayed
# with the stored defaults by build/host/twreplay.
#   replay/make-example.sh [BUILD_ROOT]     (default: build/)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${1:-$root/build}
twreplay="$build/host/twreplay"
[ -x "$twreplay" ] || { echo "make-example: no $twreplay; build the host first (scripts/build.sh: tw_build_host)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One row per tick of 804 ms. Each phase moves the load and the cache the
# machine would like linearly from where the last one ended.
awk 'BEGIN {
  total = 8388608; pagefile = 2 * total
  # phase: ticks, load at its end (%), cache wanted at its end (KB)
  n = split("120 35 700000 | 240 58 3400000 | 90 62 3600000 | 150 94 500000 | 120 93 450000 | 100 50 900000 | 80 38 1100000", p, "|")
  print "ms,total_kb,avail_kb,pagefile_total_kb,pagefile_avail_kb,cache_kb"
  load = 35; cache = 700000; tick = 0
  for (i = 1; i <= n; i++) {
    split(p[i], f, " ")
    ticks = f[1]; fromLoad = load; fromCache = cache
    for (t = 1; t <= ticks; t++) {
      load = fromLoad + (f[2] - fromLoad) * t / ticks
      cache = int(fromCache + (f[3] - fromCache) * t / ticks)
      used = int(total * load / 100 + 0.999)
      printf "%d,%d,%d,%d,%d,%d\n", tick * 804, total, total - used, pagefile, pagefile - used / 2, cache
      tick++
    }
    load = f[2]; cache = f[3]
  }
}' >"$work/example-trace.csv"

"$twreplay" "$work/example-trace.csv" "$work/out"
cp "$work/out/replay.svg" "$root/docs/replay-example.svg"
echo "make-example: wrote docs/replay-example.svg"
