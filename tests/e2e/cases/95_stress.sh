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

  wine net start "$TW_SERVICE" >/dev/null 2>&1 || true
  driver service-wait $SERVICE_RUNNING 10000 >/dev/null || fail "service did not start"
  out=$(driver service-control-repeat $TW_CONTROL_RELOAD 1000)
  expect_eq "$(field accepted <<<"$out")" 1000 "reload controls accepted"
  expect_eq "$(field state <<<"$out")" 4 "running after 1000 reloads"
  out=$(driver service-control $SERVICE_CONTROL_STOP)
  [ "$(field stopped_after_ms <<<"$out")" -le 1000 ] || fail "stop after the reloads: $out"
  tw_wine twsrv -remove >/dev/null
}

test_stress_two_processes_never_squeeze_at_once() {
  driver squeeze-wait 0 20000 >/dev/null || fail "a squeeze of another program is still running"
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
  on_exit tray_cleanup
  driver wait-window "$TRAY_TITLE" 10000 || fail "twtray did not start with foreign types"
  driver close "$TRAY_TITLE" || true
  wait $tray || true

  # Values of a foreign type are read as 0 and never replaced.
  expect_eq "$(reg_value "$TW_SETTINGS_KEY" Settings)" "REG_SZ 12345" "Settings left as it was"
  expect_eq "$(reg_value "$TW_SETTINGS_KEY" DataSafe | cut -d' ' -f1)" "REG_BINARY" "DataSafe left as it was"
  reg_delete_key "$TW_SETTINGS_KEY"
  reg_delete_key "$TW_USER_SETTINGS_KEY"
}

stress_settings_cleanup() {
  tw_wine twsrv -remove >/dev/null 2>&1 || true
  reg_delete_key "$TW_SETTINGS_KEY"
  return 0
}

# Deletes the settings key; fails unless it is gone.
stress_delete_settings() {
  wine reg delete "$TW_SETTINGS_KEY" /f >/dev/null 2>&1 || true
  ! wine reg query "$TW_SETTINGS_KEY" >/dev/null 2>&1 || fail "the settings key is still there: $(wine reg query "$TW_SETTINGS_KEY")"
}

# Every setting written with a type of its own, none of them a 4-byte
# REG_DWORD; in one import, so that the programs meet them all at once.
stress_foreign_settings() {
  local file="$TW_ARTIFACTS/foreign-settings.reg"
  printf '%s\r\n' 'Windows Registry Editor Version 5.00' '' \
    '[HKEY_LOCAL_MACHINE\Software\Quenvolt\Tidewarden]' \
    '"Settings"="3"' \
    '"MemoryFurlexPlus"=hex:01,00' \
    '"RamAvailable"=hex(b):40,00,00,00,00,00,00,00' \
    '"AutoOptHour"=hex(7):32,00,00,00,00,00' \
    '"IsAutoOptHour"=hex(2):31,00,00,00' \
    '"DataSafe"=hex:01,00,00,00,00,00,00,00' \
    '"CacheUsage"=hex(0):' \
    '"MaxCacheSize"=""' \
    '"BasedOnRam"=hex:48,00,00,00' \
    '"CacheCheck"="1"' '' >"$file"
  wine reg import "$(winepath -w "$file")" >/dev/null 2>&1 || fail "the foreign settings could not be imported"
}

# The settings key deleted, and every value rewritten with a foreign type, again
# and again while the service, the tray monitor and the control panel run and
# read it: none of them ends; the next read makes a missing value with its
# default, and reads a value of a foreign type as 0 without replacing it.
test_stress_settings_key_deleted_and_retyped_while_all_three_run() {
  on_exit stress_settings_cleanup
  tw_wine twsrv -remove >/dev/null 2>&1 || true
  tw_wine twsrv -install >/dev/null
  wine net start "$TW_SERVICE" >/dev/null 2>&1 || true
  driver service-wait $SERVICE_RUNNING 10000 >/dev/null || fail "the service did not start"
  tray_start
  panel_open --as-is

  local round out
  for round in 1 2 3 4; do
    reg_delete_key "$TW_SETTINGS_KEY"
    out=$(driver service-control-repeat $TW_CONTROL_RELOAD 3)
    expect_eq "$(field accepted <<<"$out")" 3 "reloads after the key went (round $round)"
    driver command panel $ID_PAGE_FURLEX
    driver command panel $ID_PAGE_ADVANCED
    stress_foreign_settings
    out=$(driver service-control-repeat $TW_CONTROL_RELOAD 3)
    expect_eq "$(field accepted <<<"$out")" 3 "reloads of foreign types (round $round)"
    # The mode page reads the mode as it opens and stores a click.
    driver command panel $ID_PAGE_SETTINGS
    driver click "page:$IDD_SETTINGS" $IDC_MODE_WORKSTATION
    driver command panel $ID_PAGE_DATA_SAFE
    driver command "$TRAY_TITLE" $ID_TRAY_EMPTY_CACHE --wait >/dev/null || fail "the tray monitor does not answer (round $round)"
  done

  expect_eq "$(driver service-wait $SERVICE_RUNNING 1000 | field state)" 4 "the service runs"
  expect_eq "$(driver tray-entry "$TRAY_TITLE" | field entry)" 1 "the tray monitor's entry"
  driver panel-open 2000 >/dev/null || fail "the control panel's window is gone"

  # A missing value is made again by the next read: by the running service
  # with the value it holds (the mode the control panel stored last) ...
  driver close panel >/dev/null || fail "the control panel did not close"
  panel_wait_exit 30
  stress_delete_settings
  expect_eq "$(driver service-control $TW_CONTROL_RELOAD | field state)" 4 "running after the reload"
  local name
  for name in MemoryFurlexPlus RamAvailable MaxCacheSize BasedOnRam DataSafe; do
    reg_dword "$TW_SETTINGS_KEY" $name >/dev/null
  done
  expect_eq "$(reg_dword "$TW_SETTINGS_KEY" Settings)" 2 "Settings made again by the reload"
  # ... and by a service started afresh with the defaults.
  wine net stop "$TW_SERVICE" >/dev/null 2>&1 || true
  driver service-wait $SERVICE_STOPPED 10000 >/dev/null || fail "the service did not stop"
  stress_delete_settings
  wine net start "$TW_SERVICE" >/dev/null 2>&1 || true
  driver service-wait $SERVICE_RUNNING 10000 >/dev/null || fail "the service did not start again"
  expect_eq "$(reg_dword "$TW_SETTINGS_KEY" Settings)" 0 "Settings made by the start"
  expect_eq "$(reg_dword "$TW_SETTINGS_KEY" BasedOnRam)" 72 "BasedOnRam made by the start"
  expect_eq "$(reg_dword "$TW_SETTINGS_KEY" DataSafe)" 1 "DataSafe made by the start"
  expect_eq "$(reg_dword "$TW_SETTINGS_KEY" CacheUsage)" 12 "CacheUsage made by the start"
  expect_eq "$(reg_dword "$TW_SETTINGS_KEY" MemoryFurlexPlus)" 0 "MemoryFurlexPlus made by the service"

  # A value of a foreign type reads as 0 and stays as it was: a control panel
  # started now shows the automatic mode for a REG_SZ "3".
  stress_foreign_settings
  expect_eq "$(driver service-control $TW_CONTROL_RELOAD | field state)" 4 "running after reading foreign types"
  panel_open --as-is
  driver command panel $ID_PAGE_SETTINGS
  expect_eq "$(driver state "page:$IDD_SETTINGS" $IDC_MODE_AUTOMATIC | field checked)" 1 "automatic mode shown for a REG_SZ mode"
  expect_eq "$(reg_value "$TW_SETTINGS_KEY" Settings)" "REG_SZ 3" "Settings left as it was"
  expect_eq "$(reg_value "$TW_SETTINGS_KEY" BasedOnRam | cut -d' ' -f1)" REG_BINARY "BasedOnRam left as it was"
}
