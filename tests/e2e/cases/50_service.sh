# twsrv as a real service under Wine's service manager, driven by its own
# console commands and by controls from outside.

# Removes any service left by an earlier case.
service_clean() {
  tw_wine twsrv -remove >/dev/null 2>&1 || true
}

test_service_console_without_arguments_explains() {
  local out
  out=$(tw_wine twsrv)
  expect_eq "$out" "$(printf '\nUnable to connect with Service Controller.')" "twsrv run from a console"
}

test_service_lifecycle_through_its_commands() {
  service_clean
  # No auto-optimisation on the first tick: its 8 s pause would hold up the stop.
  wine reg add "$TW_SETTINGS_KEY" /v IsAutoOptHour /t REG_DWORD /d 0 /f >/dev/null
  local out own
  own=$(winepath -w "$(tw_exe twsrv)")

  # Byte for byte, carriage return included.
  wine "$(tw_exe twsrv)" /INSTALL >"$TW_ARTIFACTS/install.out"
  expect_eq "$(od -An -c "$TW_ARTIFACTS/install.out" | tr -s ' ')" \
    "$(printf 'Service installed now verifying the installation...\r\nService sucessfully installed...\n' | od -An -c | tr -s ' ')" "install"
  expect_eq "$(reg_value "$TW_SERVICE_KEY" ImagePath | cut -d' ' -f2-)" "\"$own\"" "registered binary path"
  expect_eq "$(reg_dword "$TW_SERVICE_KEY" Start)" 2 "automatic start"

  out=$(tw_wine twsrv -start -info)
  [[ "$out" == *"Service sucessfully installed and running..."* ]] || fail "start: $out"
  [[ "$out" != *"Service installed now verifying"* ]] || fail "start reinstalled a service registered from here: $out"
  [[ "$out" == *"Tidewarden Service is installed."* ]] || fail "info: $out"
  [[ "$out" == *"Service display name is Tidewarden Performance Optimizer and Tuner Service"* ]] || fail "info: $out"
  [[ "$out" == *"Tidewarden Service is running."* ]] || fail "info: $out"
  expect_eq "$(driver mutex service | field exists)" 1 "service-running mutex while the service runs"

  out=$(driver service-control $TW_CONTROL_STATUS)
  expect_eq "$(field ok <<<"$out")" 1 "status control accepted"
  expect_eq "$(field state <<<"$out")" 4 "running after the status control"
  out=$(driver service-control $TW_CONTROL_RELOAD)
  expect_eq "$(field ok <<<"$out")" 1 "reload control accepted"
  expect_eq "$(field state <<<"$out")" 4 "running after the reload control"

  out=$(driver service-control $SERVICE_CONTROL_STOP)
  expect_eq "$(field ok <<<"$out")" 1 "stop control accepted"
  expect_eq "$(field state <<<"$out")" 1 "stopped"
  [ "$(field stopped_after_ms <<<"$out")" -le 1000 ] || fail "stop took $(field stopped_after_ms <<<"$out") ms"
  expect_eq "$(driver mutex service | field exists)" 0 "no service-running mutex once stopped"

  out=$(tw_wine twsrv -remove)
  expect_eq "$out" "Sucessfully uninstalled the Service..." "remove"
  expect_eq "$(reg_value "$TW_SERVICE_KEY" ImagePath)" "" "service key gone"
}

test_service_start_reinstalls_from_its_own_path() {
  service_clean
  wine reg add "$TW_SETTINGS_KEY" /v IsAutoOptHour /t REG_DWORD /d 0 /f >/dev/null
  driver service-register 'C:\old\twsrv.exe' >/dev/null
  local out
  out=$(tw_wine twsrv -start)
  [[ "$out" == *"Deleted the old installed Service."* ]] || fail "start: $out"
  [[ "$out" == *"Service sucessfully installed and running..."* ]] || fail "start: $out"
  expect_eq "$(reg_value "$TW_SERVICE_KEY" ImagePath | cut -d' ' -f2-)" "\"$(winepath -w "$(tw_exe twsrv)")\"" "path after start"
  out=$(tw_wine twsrv -stop -remove)
  [[ "$out" == *"Service Stopped successfully."* ]] || fail "stop: $out"
  [[ "$out" == *"Sucessfully uninstalled the Service..."* ]] || fail "remove: $out"
}

# With the settings' defaults the first tick resets the cache, runs the
# auto-optimisation and pauses 8 s: a stop in that pause ends it at once.
test_service_stops_at_once_right_after_its_start_with_the_defaults() {
  service_clean
  wine reg delete "$TW_SETTINGS_KEY" /v IsAutoOptHour /f >/dev/null 2>&1 || true
  wine reg delete "$TW_SETTINGS_KEY" /v AutoOptHour /f >/dev/null 2>&1 || true
  tw_wine twsrv -install >/dev/null
  on_exit 'tw_wine twsrv -remove >/dev/null 2>&1'

  # Timed inside one process: from the stop control to the stopped state.
  local out
  out=$(driver service-start-then-stop 300)
  echo "$out"
  # The first tick ran (it made the values it read) and fired: the stop came in
  # its pause. A service that cannot read the system cache never ticks.
  [ -n "$(reg_value "$TW_SETTINGS_KEY" IsAutoOptHour)" ] ||
    fail "the first tick did not run: the service cannot read the system cache under this Wine"
  expect_eq "$(reg_dword "$TW_SETTINGS_KEY" IsAutoOptHour)" 1 "IsAutoOptHour made by the first tick"
  expect_eq "$(reg_dword "$TW_SETTINGS_KEY" AutoOptHour)" 2 "AutoOptHour made by the first tick"
  expect_eq "$(field ok <<<"$out")" 1 "stop accepted in the pause"
  expect_eq "$(field state <<<"$out")" 1 "stopped"
  [ "$(field stopped_after_ms <<<"$out")" -lt 1000 ] || fail "the stop took $(field stopped_after_ms <<<"$out") ms"
  # Stop pending from the handler on (check point 1, a hint that covers the
  # rest), check points rising while it stays so, then stopped.
  # The stop control answers with the service's latest report: on a fast
  # machine the service's own first report after the handler's (check point
  # 2) can already be there. Either way it is stop pending, and the handler's
  # own, when it is the one seen, has check point 1 and the long hint.
  local first
  first=$(awk '$1 == "report" { print $3, $4, $5; exit }' <<<"$out")
  case $first in
    "3 1 "*) expect_eq "$first" "3 1 2048" "the handler's report" ;;
    "3 "*) ;;
    *) fail "the stop control's answer is not stop pending: $first" ;;
  esac
  awk '$1 == "report" { if (last == 1) bad = 1; if ($3 == 3 && $4 <= cp) bad = 1; cp = $4; last = $3 }
       END { exit (bad || last != 1) }' <<<"$out" || fail "the reports while stopping: $out"

  # As a user would: net start, and net stop at once. The figure beside the
  # floor of the same commands on the same service once its first tick and
  # pause are well over, so both stops do the same work and a busy machine
  # slows both alike.
  local t0 t1 floor took
  driver service-wait $SERVICE_STOPPED 20000 >/dev/null
  wine net start "$TW_SERVICE" >/dev/null 2>&1 || fail "net start failed"
  driver service-wait $SERVICE_RUNNING 10000 >/dev/null || fail "the service did not start"
  sleep 11
  t0=$(date +%s%N)
  wine net stop "$TW_SERVICE" >/dev/null 2>&1 || fail "net stop failed"
  driver service-wait $SERVICE_STOPPED 20000 >/dev/null || fail "the service did not stop"
  t1=$(date +%s%N)
  floor=$(( (t1 - t0) / 1000000 ))
  wine net start "$TW_SERVICE" >/dev/null 2>&1 || fail "net start failed"
  driver service-wait $SERVICE_RUNNING 10000 >/dev/null || fail "the service did not start"
  t0=$(date +%s%N)
  wine net stop "$TW_SERVICE" >"$TW_ARTIFACTS/net-stop.out" 2>&1 || fail "net stop failed: $(cat "$TW_ARTIFACTS/net-stop.out")"
  driver service-wait $SERVICE_STOPPED 20000 >/dev/null || fail "the service did not stop"
  t1=$(date +%s%N)
  took=$(( (t1 - t0) / 1000000 ))
  echo "net stop right after net start: $took ms (the same stop once the first pause is over: $floor ms)"
  [ $((took - floor)) -lt 1000 ] || fail "the stop took $((took - floor)) ms more than the commands themselves"
}

# Every run of twsrv sets first cache limits as it starts; a console run puts
# them back before its commands. Wine answers the cache query with zeros and
# keeps no limits, so what the system is handed is read from a relay trace:
# the start-up's change and the change back, nothing more.
test_service_console_runs_put_the_cache_limits_back() {
  service_clean
  wine sc query "$TW_SERVICE" >/dev/null 2>&1 || true  # the session's processes start untraced
  relay_include 'NtQuerySystemInformation;NtSetSystemInformation'
  local command trace
  for command in -info -remove; do
    WINEDEBUG=+relay wine "$(tw_exe twsrv)" $command >/dev/null 2>"$TW_ARTIFACTS/twsrv$command-relay.txt"
    trace=$(tr -d '\r' <"$TW_ARTIFACTS/twsrv$command-relay.txt" |
      grep -a 'Call ntdll\.Nt[A-Za-z]*SystemInformation(00000015,' | sed 's/^[0-9a-f]*://' || true)
    echo "twsrv $command:"
    echo "$trace"
    grep -q 'NtQuerySystemInformation(00000015,' <<<"$trace" || fail "no cache query in the trace"
    tr -d '\r' <"$TW_ARTIFACTS/twsrv$command-relay.txt" |
      awk '/Call ntdll\.NtQuerySystemInformation\(00000015,/ { asked = 1; next }
           asked && /Ret  ntdll\.NtQuerySystemInformation\(\)/ { if ($0 ~ /retval=00000000 /) read = 1; asked = 0 }
           END { exit !read }' ||
      fail "twsrv $command could not read the cache's limits under this Wine: there is nothing to put back"
    expect_eq "$(grep -a -c 'Call ntdll.NtSetSystemInformation(00000015,' <<<"$trace")" 2 \
      "cache limit changes of twsrv $command: the first limits and the change back"
  done
}

# Wine reports a folder that every user may write (mode 0777) with a write
# right for Everyone: twsrv there registers nothing, by either command.
SERVICE_OPEN_DIR=""
test_service_refuses_to_register_from_a_folder_others_can_change() {
  service_clean
  SERVICE_OPEN_DIR="$WINEPREFIX/drive_c/tw-open-service"
  on_exit 'tw_wine twsrv -remove >/dev/null 2>&1'
  on_exit 'rm -rf "$SERVICE_OPEN_DIR"'
  rm -rf "$SERVICE_OPEN_DIR"
  mkdir -p "$SERVICE_OPEN_DIR"
  cp "$(tw_exe twsrv)" "$SERVICE_OPEN_DIR/twsrv.exe"
  chmod 0777 "$SERVICE_OPEN_DIR"
  local expected out command
  expected=$(printf '%s\n' \
    'The service is not registered from "C:\tw-open-service\twsrv.exe": users other than administrators can change it or its folder.' \
    'Install Tidewarden in a folder only administrators can change, such as Program Files.')
  for command in -install -start; do
    out=$(wine 'C:\tw-open-service\twsrv.exe' $command | tr -d '\r')
    expect_eq "$out" "$expected" "twsrv $command from a folder everyone may write"
    expect_eq "$(reg_value "$TW_SERVICE_KEY" ImagePath)" "" "no service after twsrv $command"
  done
  # The same folder, writable by its owner alone, is fine.
  chmod 0755 "$SERVICE_OPEN_DIR"
  out=$(wine 'C:\tw-open-service\twsrv.exe' -install | tr -d '\r')
  [[ "$out" == *"Service sucessfully installed..."* ]] || fail "install from a folder only its owner may write: $out"
  expect_eq "$(reg_value "$TW_SERVICE_KEY" ImagePath | cut -d' ' -f2-)" '"C:\tw-open-service\twsrv.exe"' "registered path"
}
