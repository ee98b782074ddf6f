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
  driver squeeze-idle || fail "a squeeze of another program is still running"
  local out
  out=$(driver squeeze 256)
  expect_eq "$(field saw_mutex <<<"$out")" 1 "squeeze mutex while the squeeze runs"
  [ "$(field peak_extra_mb <<<"$out")" -ge 192 ] || fail "peak commit of the squeeze: $out"
}

test_two_processes_never_squeeze_at_once() {
  driver squeeze-idle || fail "a squeeze of another program is still running"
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
