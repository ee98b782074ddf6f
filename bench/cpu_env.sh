# The set-up the two CPU benchmarks share, sourced from the checkout's root by
# bench/service_cpu.sh and bench/tray_cpu.sh: the benchmark prefix and its
# Wine, the build's programs (programs), the window length and count (seconds,
# windows) and the readers of bench/cpu_ns.sh.
. scripts/build.sh
export TW_WINE_HOME="$BUILD_ROOT/wine-bench"
. tests/e2e/wine_env.sh
tw_wine_select
programs="$BUILD_ROOT/$TW_WINE_ARCH"
seconds="${TW_BENCH_SECONDS:-60}"
windows="${TW_BENCH_CPU_RUNS:-5}"
. bench/cpu_ns.sh
