# twsrv as a real service under Wine's service manager, driven by its own
# console commands and by controls from outside.

TW_SERVICE_KEY='HKLM\System\CurrentControlSet\Services\Tidewarden Service'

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
  expect_eq "$(driver service-mutex | field exists)" 1 "service-running mutex while the service runs"

  out=$(driver service-control 128)
  expect_eq "$(field ok <<<"$out")" 1 "status control accepted"
  expect_eq "$(field state <<<"$out")" 4 "running after the status control"
  out=$(driver service-control 144)
  expect_eq "$(field ok <<<"$out")" 1 "reload control accepted"
  expect_eq "$(field state <<<"$out")" 4 "running after the reload control"

  out=$(driver service-control 1)
  expect_eq "$(field ok <<<"$out")" 1 "stop control accepted"
  expect_eq "$(field state <<<"$out")" 1 "stopped"
  [ "$(field stopped_after_ms <<<"$out")" -le 1000 ] || fail "stop took $(field stopped_after_ms <<<"$out") ms"
  expect_eq "$(driver service-mutex | field exists)" 0 "no service-running mutex once stopped"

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
