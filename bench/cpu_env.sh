# The set-up the two CPU benchmarks share, sourced from the checkout's root by
# bench/service_cpu.sh and bench/tray_cpu.sh: what every Windows benchmark run
# alone shares (bench/wine_bench.sh), the window length and count (seconds,
# windows) and the readers of bench/cpu_ns.sh.
. bench/wine_bench.sh
seconds="${TW_BENCH_SECONDS:-60}"
windows="${TW_BENCH_CPU_RUNS:-5}"
. bench/cpu_ns.sh
