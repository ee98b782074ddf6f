# The Tidewarden Service driven by the service manager's own tools, as an
# administrator would: `net start`, `sc query`, `sc stop`, `sc start`,
# `net stop`. With the settings' defaults: the first tick runs the
# auto-optimisation, a squeeze of 7/9 of this machine's memory held to the
# largest squeeze, and pauses the service thread for 8 s.

# The state `sc query` reports (RUNNING, STOPPED ...) once the service has
# reached the wanted one (service-manager numbers: 4 running, 1 stopped).
sc_state_after() {  # STATE SECONDS
  driver service-wait "$1" $(($2 * 1000)) >/dev/null || true
  wine sc query "$TW_SERVICE" 2>/dev/null | tr -d '\r' | awk '$1 == "STATE" { print $4; exit }'
}

test_service_lifecycle_through_sc_and_net() {
  tw_wine twsrv -remove >/dev/null 2>&1 || true
  # The auto-optimisation's settings as a fresh installation has them.
  wine reg delete "$TW_SETTINGS_KEY" /v IsAutoOptHour /f >/dev/null 2>&1 || true
  wine reg delete "$TW_SETTINGS_KEY" /v AutoOptHour /f >/dev/null 2>&1 || true
  driver squeeze-wait 0 60000 >/dev/null || fail "a squeeze of another program is still running"
  tw_wine twsrv -install >/dev/null
  expect_eq "$(sc_state_after 1 0)" STOPPED "registered and not started"

  wine net start "$TW_SERVICE" >/dev/null 2>&1 || true
  expect_eq "$(sc_state_after 4 10)" RUNNING "after net start"
  expect_eq "$(driver mutex service | field exists)" 1 "service-running mutex while it runs"
  expect_eq "$(reg_dword "$TW_SETTINGS_KEY" IsAutoOptHour)" 1 "auto-optimisation on, as by default"

  wine sc stop "$TW_SERVICE" >/dev/null 2>&1 || true
  expect_eq "$(sc_state_after 1 20)" STOPPED "after sc stop"
  expect_eq "$(driver mutex service | field exists)" 0 "no service-running mutex once stopped"
  # The service's squeeze ends with it or on its own; either way the mutex goes.
  driver squeeze-wait 0 60000 >/dev/null || fail "the service's squeeze did not end"

  wine sc start "$TW_SERVICE" >/dev/null 2>&1 || true
  expect_eq "$(sc_state_after 4 10)" RUNNING "after sc start"
  wine net stop "$TW_SERVICE" >/dev/null 2>&1 || true
  expect_eq "$(sc_state_after 1 20)" STOPPED "after net stop"
  driver squeeze-wait 0 60000 >/dev/null || fail "the service's squeeze did not end"

  expect_eq "$(tw_wine twsrv -remove)" "Sucessfully uninstalled the Service..." "remove"
  if wine sc query "$TW_SERVICE" >/dev/null 2>&1; then fail "the service is still registered"; fi
}
