# CPU time of Linux processes in nanoseconds, sourced by the CPU benchmarks.
#
# A process's time is the scheduler's run time of each of its threads (the first
# field of /proc/<pid>/task/<tid>/schedstat, in ns), summed over every thread.
# The threads are read every quarter second and each one's last reading is
# kept, so a thread that ends inside a window loses at most its last quarter
# second; a thread born inside a window counts from zero.
#
# A Windows program under Wine is one Linux process (the loader that ran the
# .exe); its threads are its Windows threads plus Wine's own. wineserver serves
# every process of the prefix at once and cannot be split between them, so it is
# counted in no figure; cpu_windows reads it beside them (pid given as "server").

# "tid ns" for every thread of a process.
cpu_tasks_ns() {  # pid
  local file ns rest
  for file in /proc/"$1"/task/*/schedstat; do
    read -r ns rest 2>/dev/null <"$file" || continue
    file=${file%/schedstat}
    echo "${file##*/} $ns"
  done
}

# The wineserver of this prefix (WINEPREFIX in its environment), if it runs.
cpu_wineserver_pid() {
  local pid
  for pid in $(pgrep -x 'wineserver(64)?'); do
    if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX"; then
      echo "$pid"
      return
    fi
  done
}

# Reads the processes for `windows` consecutive windows of `seconds` each and
# prints one line per window: the CPU nanoseconds of each process in that
# window, in the order given (0 for one that has ended).
cpu_windows() {  # windows seconds pid...
  local windows=$1 seconds=$2
  shift 2
  local -A base=() last=()
  local pid tid ns key window end line
  # base: each live thread's reading at the window's start.
  for pid in "$@"; do
    while read -r tid ns; do base[$pid:$tid]=$ns last[$pid:$tid]=$ns; done < <(cpu_tasks_ns "$pid")
  done
  for ((window = 0; window < windows; ++window)); do
    end=$(($(date +%s%N) + seconds * 1000000000))
    while [ "$(date +%s%N)" -lt "$end" ]; do
      sleep 0.25
      for pid in "$@"; do
        while read -r tid ns; do
          [ -n "${base[$pid:$tid]+x}" ] || base[$pid:$tid]=0  # born inside the window
          last[$pid:$tid]=$ns
        done < <(cpu_tasks_ns "$pid")
      done
    done
    line=""
    for pid in "$@"; do
      ns=0
      for key in "${!last[@]}"; do
        [ "${key%%:*}" = "$pid" ] && ns=$((ns + last[$key] - base[$key]))
      done
      line+="$ns "
    done
    echo "${line% }"
    # The next window starts from this one's readings; ended threads drop out.
    base=()
    for key in "${!last[@]}"; do base[$key]=${last[$key]}; done
    local -A live=()
    for pid in "$@"; do
      while read -r tid ns; do live[$pid:$tid]=1; done < <(cpu_tasks_ns "$pid")
    done
    for key in "${!base[@]}"; do
      [ -n "${live[$key]+x}" ] || unset "base[$key]" "last[$key]"
    done
    unset live
  done
}

# Median, lowest and highest of the numbers on stdin, as seconds with 4 decimals
# ("median min max"); the numbers are nanoseconds.
cpu_spread() {
  sort -n | awk '{ v[NR] = $1 } END {
    if (NR == 0) { print "0 0 0"; exit }
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.4f %.4f %.4f\n", m / 1e9, v[1] / 1e9, v[NR] / 1e9 }'
}

# Reads the lines of cpu_windows for (program, floor, wineserver) on stdin,
# prints them as a table with each column's median and range, and ends with
# one line for the summary: "median-program median-floor ratio range-program
# range-floor" (seconds).
cpu_report() {  # program-name floor-name
  local lines program floor server ratio
  lines=$(cat)
  printf '%-8s %16s %16s %8s %16s\n' "window" "$1 s" "$2 s" "ratio" "wineserver s"
  awk '{ printf "%-8d %16.4f %16.4f %8s %16.4f\n", NR, $1 / 1e9, $2 / 1e9,
         ($2 > 0 ? sprintf("%.2f", $1 / $2) : "-"), $3 / 1e9 }' <<<"$lines"
  read -r -a program <<<"$(awk '{ print $1 }' <<<"$lines" | cpu_spread)"
  read -r -a floor <<<"$(awk '{ print $2 }' <<<"$lines" | cpu_spread)"
  read -r -a server <<<"$(awk '{ print $3 }' <<<"$lines" | cpu_spread)"
  ratio=$(awk -v a="${program[0]}" -v b="${floor[0]}" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }')
  printf '%-8s %16s %16s %8s %16s\n' "median" "${program[0]}" "${floor[0]}" "$ratio" "${server[0]}"
  printf '%-8s %16s %16s %8s %16s\n' "range" "${program[1]}..${program[2]}" "${floor[1]}..${floor[2]}" "" \
    "${server[1]}..${server[2]}"
  echo "${program[0]} ${floor[0]} $ratio ${program[1]}..${program[2]} ${floor[1]}..${floor[2]}"
}
