# The memory engine on a real system: snapshots, the system cache calls, the
# fault guard and the RAM squeeze.

test_snapshot_agrees_with_the_system() {
  local out
  out=$(driver snapshot)
  expect_eq "$(field use_ex <<<"$out")" 1 "extended status call on this system"
  expect_eq "$(field total_kb <<<"$out")" "$(field direct_total_kb <<<"$out")" "total physical KB"
  expect_eq "$(field total_pagefile_kb <<<"$out")" "$(field direct_total_pagefile_kb <<<"$out")" "total page file KB"
  expect_eq "$(field total_mb <<<"$out")" "$(($(field total_kb <<<"$out") >> 10))" "total MB"
  local avail direct
  avail=$(field avail_kb <<<"$out")
  direct=$(field direct_avail_kb <<<"$out")
  local diff=$((avail > direct ? avail - direct : direct - avail))
  [ "$diff" -le $((direct / 20)) ] || fail "available KB $avail is far from the system's $direct"
}

test_cache_calls_answer_what_the_system_answers() {
  local out
  out=$(driver cache)
  expect_eq "$(field ready <<<"$out")" 1 "Init"
  expect_eq "$(field query <<<"$out")" "$(field direct_query_ok <<<"$out")" "Query against the native call"
  expect_eq "$(field set_limits <<<"$out")" "$(field direct_set_ok <<<"$out")" "SetLimits against the native call"
  expect_eq "$(field flush <<<"$out")" "$(field direct_flush_ok <<<"$out")" "Flush against the native call"
}

test_guard_recovers_from_an_access_violation() {
  local out
  out=$(driver guard)
  expect_eq "$(field recovered <<<"$out")" 1 "a write through a null pointer is caught"
  expect_eq "$(field normal <<<"$out")" 1 "a clean call afterwards"
  expect_eq "$(field nested <<<"$out")" 1 "a fault caught by the inner of two guards"
  expect_eq "$(field again <<<"$out")" 1 "a second fault on the same thread"
  [[ "$out" != *inner_guard_missed* ]] || fail "the inner guard did not see its fault"
}

test_squeeze_commits_and_touches_its_memory() {
  driver squeeze-wait 0 20000 >/dev/null || fail "a squeeze of another program is still running"
  local out
  out=$(driver squeeze 256)
  expect_eq "$(field saw_mutex <<<"$out")" 1 "squeeze mutex while the squeeze runs"
  [ "$(field peak_extra_mb <<<"$out")" -ge 192 ] || fail "peak commit of the squeeze: $out"
}

test_two_processes_never_squeeze_at_once() {
  driver squeeze-wait 0 20000 >/dev/null || fail "a squeeze of another program is still running"
  local first second
  driver squeeze 256 --wait-go >"$TW_ARTIFACTS/squeeze-1.txt" &
  first=$!
  driver squeeze 256 --wait-go >"$TW_ARTIFACTS/squeeze-2.txt" &
  second=$!
  sleep 1
  driver signal-go
  wait $first
  wait $second
  local a b
  a=$(cat "$TW_ARTIFACTS/squeeze-1.txt")
  b=$(cat "$TW_ARTIFACTS/squeeze-2.txt")
  echo "first: $a" && echo "second: $b"
  local ran=0
  # Sampled every millisecond or so: most of the 256 MB shows as the peak.
  [ "$(field peak_extra_mb <<<"$a")" -ge 192 ] && ran=$((ran + 1))
  [ "$(field peak_extra_mb <<<"$b")" -ge 192 ] && ran=$((ran + 1))
  [ "$ran" -ge 1 ] || fail "no squeeze ran"
  awk -v a1="$(field busy_from <<<"$a")" -v a2="$(field busy_to <<<"$a")" \
      -v b1="$(field busy_from <<<"$b")" -v b2="$(field busy_to <<<"$b")" \
      'BEGIN { if (a1 > 0 && b1 > 0 && a1 <= b2 && b1 <= a2) exit 1 }' ||
    fail "the two squeezes held their memory at the same time"
}

# The record the programs hand the system with every cache call is their own
# width: 36 bytes (0x24) from the 32-bit programs, 64 (0x40) from the 64-bit
# ones, whose sizes and limits are pointer-sized. Seen in a relay trace of the
# service's start-up, which queries the cache (information class 21, 0x15) and
# sets its first limits.
test_cache_record_length_in_a_relay_trace() {
  local want trace lengths
  case $TW_WINE_ARCH in win32) want=00000024 ;; *) want=00000040 ;; esac
  # The session's own processes (the service manager, devices) start without
  # the trace first: started by the traced program they would inherit it.
  wine sc query "$TW_SERVICE" >/dev/null 2>&1 || true
  expect_eq "$(driver cache | field record_bytes)" "$((16#$want))" "the record CSystemCache exchanges"
  WINEDEBUG=+relay wine "$(tw_exe twsrv)" -info >/dev/null 2>"$TW_ARTIFACTS/twsrv-relay.txt"
  trace=$(tr -d '\r' <"$TW_ARTIFACTS/twsrv-relay.txt" | grep -a 'Call ntdll\.Nt[A-Za-z]*SystemInformation(00000015,' || true)
  rm -f "$TW_ARTIFACTS/twsrv-relay.txt"
  echo "$trace"
  grep -q 'NtQuerySystemInformation(00000015,' <<<"$trace" || fail "no cache query in the trace"
  grep -q 'NtSetSystemInformation(00000015,' <<<"$trace" || fail "no limit change in the trace"
  lengths=$(sed -E 's/.*SystemInformation\(00000015,[0-9a-f]+,([0-9a-f]+).*/\1/' <<<"$trace" | sort -u)
  expect_eq "$lengths" "$want" "record length of every cache call ($TW_WINE_ARCH programs)"
}

# What Wine maps for a program before it does anything (KB of address space).
wine_baseline_kb() {
  wine "$(tw_exe twdriver)" squeeze-wait 1 1500 >/dev/null 2>&1 &
  local pid=$! size=""
  sleep 1
  size=$(awk '$1 == "VmSize:" { print $2 }' "/proc/$pid/status" 2>/dev/null)
  wait "$pid" 2>/dev/null || true
  [ -n "$size" ] || fail "could not read the address space of a running program"
  echo "$size"
}

# A squeeze of more than the process can commit: 4095 MB in blocks of 512 MB. A
# 32-bit process has 2 GB of address space for it; a 64-bit one is held by an
# address-space limit (ulimit -v) 256 MB above what Wine maps at its start (part
# of what Wine reserved at its start takes commits too: three blocks fit here).
# The worker stops at the block it cannot commit, releases what it committed and
# the squeeze mutex, and the process carries on; the next squeeze runs whole.
test_squeeze_beyond_what_the_process_can_commit_ends_cleanly() {
  driver squeeze-wait 0 20000 >/dev/null || fail "a squeeze of another program is still running"
  local limit="" out err="$TW_ARTIFACTS/squeeze-beyond.err" attempt
  [ "$TW_WINE_ARCH" = win64 ] && limit=$(($(wine_baseline_kb) + 262144))
  # Wine's own start-up sometimes cannot lay out its address space under the
  # limit (what its loader reserves differs from run to run) and stops with an
  # assertion before the program runs: tried again then, three times at most.
  for attempt in 1 2 3; do
    out=$(
      [ -z "$limit" ] || ulimit -v "$limit"
      driver squeeze-to-end 4095 2>"$err"
    ) && break
    grep -q 'virtual_init' "$err" && [ -z "$(field started <<<"$out")" ] ||
      fail "the program ended with an error: $out $(cat "$err")"
    echo "attempt $attempt: Wine did not start under the limit: $(cat "$err")"
    [ "$attempt" -lt 3 ] || fail "Wine did not start under the limit three times"
  done
  echo "limit ${limit:-none}"
  echo "$out"
  expect_eq "$(field started <<<"$out")" 1 "the squeeze started"
  expect_eq "$(field ended <<<"$out")" 1 "the squeeze ended"
  expect_eq "$(field mutex_after <<<"$out")" 0 "squeeze mutex after the squeeze"
  [ "$(field peak_extra_mb <<<"$out")" -ge 400 ] || fail "not one block was committed: $out"
  [ "$(field peak_extra_mb <<<"$out")" -lt 3584 ] || fail "every block was committed: the process could commit it all"
  [ "$(field left_extra_mb <<<"$out")" -le 16 ] || fail "the committed blocks were not released: $out"
  driver squeeze-wait 0 1000 >/dev/null || fail "the squeeze mutex is still held"
  out=$(driver squeeze-to-end 64)
  [ "$(field peak_extra_mb <<<"$out")" -ge 48 ] || fail "the next squeeze did not run: $out"
}
