# Stress under Wine: many controls to the service, many start/stop cycles,
# squeeze requests from two processes at once, and foreign setting types.

test_stress_service_controls_and_cycles() {
  tw_wine twsrv -remove >/dev/null 2>&1 || true
  wine reg add "$TW_SETTINGS_KEY" /v IsAutoOptHour /t REG_DWORD /d 0 /f >/dev/null
  tw_wine twsrv -install >/dev/null
  local out
  out=$(driver service-cycles 50)
  echo "$out"
  expect_eq "$(field completed <<<"$out")" 50 "start/stop cycles completed"
  [ "$(field slowest_stop_ms <<<"$out")" -le 1000 ] || fail "slowest stop: $(field slowest_stop_ms <<<"$out") ms"

  wine net start "Tidewarden Service" >/dev/null 2>&1 || true
  driver service-wait 4 10000 >/dev/null || fail "service did not start"
  out=$(driver service-control-repeat 144 1000)
  expect_eq "$(field accepted <<<"$out")" 1000 "reload controls accepted"
  expect_eq "$(field state <<<"$out")" 4 "running after 1000 reloads"
  out=$(driver service-control 1)
  [ "$(field stopped_after_ms <<<"$out")" -le 1000 ] || fail "stop after the reloads: $out"
  tw_wine twsrv -remove >/dev/null
}

test_stress_two_processes_never_squeeze_at_once() {
  driver squeeze-idle || fail "a squeeze of another program is still running"
  local a b
  driver squeeze-storm 100 64 >"$TW_ARTIFACTS/storm-1.txt" &
  a=$!
  driver squeeze-storm 100 64 >"$TW_ARTIFACTS/storm-2.txt" &
  b=$!
  sleep 1
  driver signal-go
  wait $a
  wait $b
  echo "first ran $(field ran <"$TW_ARTIFACTS/storm-1.txt"), second ran $(field ran <"$TW_ARTIFACTS/storm-2.txt")"
  # A request made while the other process squeezes is dropped, so about half run.
  [ "$(field ran <"$TW_ARTIFACTS/storm-1.txt")" -ge 10 ] || fail "the first process hardly squeezed"
  [ "$(field ran <"$TW_ARTIFACTS/storm-2.txt")" -ge 10 ] || fail "the second process hardly squeezed"
  # Every interval of one process against every interval of the other.
  awk 'FNR == 1 { file++ } $1 == "busy" { from[file, ++n[file]] = $2; to[file, n[file]] = $3 }
       END {
         for (i = 1; i <= n[1]; i++) for (j = 1; j <= n[2]; j++)
           if (from[1, i] <= to[2, j] && from[2, j] <= to[1, i]) { print "overlap", from[1, i], from[2, j]; exit 1 }
       }' "$TW_ARTIFACTS/storm-1.txt" "$TW_ARTIFACTS/storm-2.txt" || fail "two squeezes held memory at once"
}

test_stress_foreign_setting_types_crash_no_program() {
  reg_delete_key "$TW_SETTINGS_KEY"
  local name
  for name in Settings MemoryFurlexPlus RamAvailable AutoOptHour IsAutoOptHour DataSafe CacheUsage MaxCacheSize \
              BasedOnRam CacheCheck; do
    wine reg add "$TW_SETTINGS_KEY" /v $name /t REG_SZ /d 12345 /f >/dev/null
  done
  wine reg add "$TW_SETTINGS_KEY" /v DataSafe /t REG_BINARY /d 0100000000000000 /f >/dev/null
  wine reg add "$TW_USER_SETTINGS_KEY" /v VistaCheckMsgBox /t REG_SZ /d 1 /f >/dev/null

  local out
  out=$(tw_wine twsrv -info)
  [[ "$out" == *"Tidewarden With Server Tune Technology."* ]] || fail "twsrv with foreign types: $out"
  expect_eq "$(driver settings service | field can_write)" 1 "service settings object"
  expect_eq "$(driver settings panel | field can_write)" 1 "control panel settings object"

  wine "$(tw_exe twtray)" &
  local tray=$!
  driver wait-window "Tidewarden Tray Icon" 10000 || fail "twtray did not start with foreign types"
  driver close-window "Tidewarden Tray Icon" || true
  wait $tray || true

  # Values of a foreign type are read as 0 and never replaced.
  expect_eq "$(reg_value "$TW_SETTINGS_KEY" Settings)" "REG_SZ 12345" "Settings left as it was"
  expect_eq "$(reg_value "$TW_SETTINGS_KEY" DataSafe | cut -d' ' -f1)" "REG_BINARY" "DataSafe left as it was"
  reg_delete_key "$TW_SETTINGS_KEY"
  reg_delete_key "$TW_USER_SETTINGS_KEY"
}
