# Group Policy and the event source on the real programs. A policy value
# written with reg, as Group Policy writes it, pins the mode: the running
# service takes it at its next reading of the settings and the control panel
# shows the mode buttons disabled, on the policy's mode. twsrv -install
# registers the service's event source and -remove takes it away again.

POLICY_KEY='HKLM\Software\Policies\Quenvolt\Tidewarden'
POLICY_EVENT_SOURCE_KEY='HKLM\System\CurrentControlSet\Services\EventLog\Application\Tidewarden'
POLICY_PANEL='Quenvolt Tidewarden'
POLICY_MODE_PAGE=130
POLICY_PANEL_PID=''

policy_cleanup() {
  if [ -n "$POLICY_PANEL_PID" ]; then
    kill "$POLICY_PANEL_PID" 2>/dev/null || true
    wait "$POLICY_PANEL_PID" 2>/dev/null || true
  fi
  reg_delete_key "$POLICY_KEY"
  tw_wine twsrv -remove >/dev/null 2>&1 || true
}

policy_button_state() {  # id → "enabled checked"
  local out
  out=$(driver ctl-state $POLICY_MODE_PAGE "$1")
  echo "$(field enabled <<<"$out") $(field checked <<<"$out")"
}

test_policy_pins_the_mode_in_the_panel_and_the_service_registers_its_event_source() {
  trap policy_cleanup EXIT
  tw_wine twsrv -remove >/dev/null 2>&1 || true
  reg_delete_key "$POLICY_KEY"
  # No auto-optimisation on the first tick: its 8 s pause would hold up the stop.
  wine reg add "$TW_SETTINGS_KEY" /v IsAutoOptHour /t REG_DWORD /d 0 /f >/dev/null
  wine reg add "$TW_SETTINGS_KEY" /v Settings /t REG_DWORD /d 2 /f >/dev/null

  # -install registers the event source for this program's message table.
  tw_wine twsrv -install >/dev/null
  expect_eq "$(reg_value "$POLICY_EVENT_SOURCE_KEY" EventMessageFile)" \
    "REG_EXPAND_SZ $(winepath -w "$(tw_exe twsrv)")" "message file of the event source"
  expect_eq "$(reg_dword "$POLICY_EVENT_SOURCE_KEY" TypesSupported)" 7 "event types of the event source"
  tw_wine twsrv -start >/dev/null

  # The administrator pins the mode; the service reads its settings again.
  wine reg add "$POLICY_KEY" /v Settings /t REG_DWORD /d 3 /f >/dev/null
  expect_eq "$(driver service-control 144 | field state)" 4 "running after the reload control"

  # The control panel shows the policy's mode, its buttons disabled.
  xdotool mousemove 1000 750
  wine "$(tw_exe tw)" &
  POLICY_PANEL_PID=$!
  driver panel-open 20000 >/dev/null || fail "the main window did not open"
  driver command "$POLICY_PANEL" 2103
  expect_eq "$(driver panel-open 2000 | field page)" $POLICY_MODE_PAGE "page in front"
  local id
  for id in 1029 1030 1036; do expect_eq "$(policy_button_state $id)" "0 0" "mode button $id"; done
  expect_eq "$(policy_button_state 1037)" "0 1" "server tune button"
  tw_screenshot "$TW_ARTIFACTS/policy-mode-page.png"
  expect_eq "$(reg_dword "$TW_SETTINGS_KEY" Settings)" 2 "the stored mode, kept for when the policy goes"

  # Lifted again: the buttons come back.
  kill "$POLICY_PANEL_PID" 2>/dev/null || true
  wait "$POLICY_PANEL_PID" 2>/dev/null || true
  driver wait-gone "$POLICY_PANEL" 5000 >/dev/null || true
  reg_delete_key "$POLICY_KEY"
  wine "$(tw_exe tw)" &
  POLICY_PANEL_PID=$!
  driver panel-open 20000 >/dev/null || fail "the main window did not open again"
  driver command "$POLICY_PANEL" 2103
  expect_eq "$(policy_button_state 1036)" "1 1" "workstation button without the policy"

  # The event source goes with the service.
  expect_eq "$(driver service-control 1 | field state)" 1 "stopped"
  expect_eq "$(tw_wine twsrv -remove)" "Sucessfully uninstalled the Service..." "remove"
  if wine reg query "$POLICY_EVENT_SOURCE_KEY" >/dev/null 2>&1; then fail "the event source is still registered"; fi
}
