# What the Windows benchmarks run alone share (source it from the checkout's
# root): the build, the benchmarks' own Wine prefix, and `programs`, the
# directory of the build that this machine's Wine runs.
# shellcheck source=../scripts/build.sh
. scripts/build.sh
export TW_WINE_HOME="$BUILD_ROOT/wine-bench"
# shellcheck source=../tests/e2e/wine_env.sh
. tests/e2e/wine_env.sh
tw_wine_select
programs="$BUILD_ROOT/$TW_WINE_ARCH"

# The display of bench/run.sh (TW_BENCH_DISPLAY) when called from there, an
# Xvfb of its own otherwise; then the prefix, ready and kept up.
bench_display_start() {
  if [ -n "${TW_BENCH_DISPLAY:-}" ]; then
    export DISPLAY="$TW_BENCH_DISPLAY"
  else
    # A Wine desktop bound to another display would hold the program's window.
    wineserver -k 2>/dev/null || true
    TW_FORCE_XVFB=1 tw_display_start
  fi
  tw_prefix_ready
}
