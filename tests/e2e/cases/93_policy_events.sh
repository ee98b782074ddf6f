# Group Policy and the event source on the real programs. A policy value
# written with reg, as Group Policy writes it, pins the mode: the running
# service takes it at its next reading of the settings and the control panel
# shows the mode buttons disabled, on the policy's mode. twsrv -install
# registers the service's event source and -remove takes it away again.

POLICY_KEY='HKLM\Software\Policies\Quenvolt\Tidewarden'
POLICY_EVENT_SOURCE_KEY='HKLM\System\CurrentControlSet\Services\EventLog\Application\Tidewarden'
MODE_PAGE="page:$IDD_SETTINGS"

policy_cleanup() {
  reg_delete_key "$POLICY_KEY"
  tw_wine twsrv -remove >/dev/null 2>&1 || true
}

policy_button_state() {  # id → "enabled checked"
  local out
  out=$(driver state "$MODE_PAGE" "$1")
  echo "$(field enabled <<<"$out") $(field checked <<<"$out")"
}

test_policy_pins_the_mode_in_the_panel_and_the_service_registers_its_event_source() {
  on_exit policy_cleanup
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
  local out
  out=$(driver service-control 144) || true
  expect_eq "$(field state <<<"$out")" 4 "running after the reload control ($(tr '\n' ' ' <<<"$out"))"

  # The control panel shows the policy's mode, its buttons disabled.
  xdotool mousemove 1000 750
  panel_open --as-is
  panel_show "$ID_PAGE_SETTINGS" "$IDD_SETTINGS"
  local id
  for id in "$IDC_MODE_AUTOMATIC" "$IDC_MODE_CUSTOM" "$IDC_MODE_WORKSTATION"; do
    expect_eq "$(policy_button_state "$id")" "0 0" "mode button $id"
  done
  expect_eq "$(policy_button_state "$IDC_MODE_SERVER")" "0 1" "server tune button"
  tw_screenshot "$TW_ARTIFACTS/policy-mode-page.png"
  expect_eq "$(reg_dword "$TW_SETTINGS_KEY" Settings)" 2 "the stored mode, kept for when the policy goes"

  # Lifted again: the buttons come back.
  panel_close
  reg_delete_key "$POLICY_KEY"
  panel_open --as-is
  panel_show "$ID_PAGE_SETTINGS" "$IDD_SETTINGS"
  expect_eq "$(policy_button_state "$IDC_MODE_WORKSTATION")" "1 1" "workstation button without the policy"
  panel_close

  # The event source goes with the service.
  expect_eq "$(driver service-control 1 | field state)" 1 "stopped"
  expect_eq "$(tw_wine twsrv -remove)" "Sucessfully uninstalled the Service..." "remove"
  if wine reg query "$POLICY_EVENT_SOURCE_KEY" >/dev/null 2>&1; then fail "the event source is still registered"; fi
}

# The number the message compiler gives a message of the service's message
# table (service/twsrv_events.mc): its severity in the top two bits, its
# MessageId below; as Wine prints it ("0x4000000a").
message_table_id() {  # symbolic-name
  local severity id
  read -r severity id < <(awk -v want="$1" '
    /^MessageId=/ { split($0, a, "="); id = a[2] }
    /^Severity=/ { split($0, a, "="); severity = a[2] }
    /^SymbolicName=/ { split($0, a, "="); if (a[2] == want) { print severity, id; exit } }' \
    "$TW_E2E_DIR/../../service/twsrv_events.mc")
  case "$severity" in
    Informational) severity=1 ;;
    Warning) severity=2 ;;
    Error) severity=3 ;;
    *) fail "no message $1 in the message table" ;;
  esac
  printf '0x%08x\n' $(((severity << 30) | id))
}

# The first lines of what the event log's reader shows for a report ("SOURCE
# TYPE ID STRINGS" as service_events prints it): the message of the registered
# source's message file, with the report's strings put in.
event_report_text() {  # report lines
  local source id strings file inserts=()
  read -r source _ id strings <<<"$1"
  file=$(reg_value "HKLM\\System\\CurrentControlSet\\Services\\EventLog\\Application\\$source" EventMessageFile)
  [ -n "$file" ] || fail "no event source $source"
  [ -n "$strings" ] && IFS='|' read -r -a inserts <<<"$strings"
  driver event-message "${file#REG_EXPAND_SZ }" "$id" "${inserts[@]}" | sed -n 's/^line //p' | head -n "$2"
}

# A number from a report's strings, checked to be one.
report_number() {  # strings index
  local value
  value=$(cut -d'|' -f"$2" <<<"$1")
  [[ "$value" =~ ^[0-9]+$ ]] || fail "string $2 of '$1' is not a number"
  echo "$value"
}

settings_saved() {
  SETTINGS_SAVED="$TW_ARTIFACTS/${FUNCNAME[1]}-settings.reg"
  rm -f "$SETTINGS_SAVED"
  wine reg export "$TW_SETTINGS_KEY" "$(winepath -w "$SETTINGS_SAVED")" >/dev/null 2>&1 || true
  on_exit settings_restored
}
settings_restored() {
  reg_delete_key "$TW_SETTINGS_KEY"
  [ -s "$SETTINGS_SAVED" ] && wine reg import "$(winepath -w "$SETTINGS_SAVED")" >/dev/null 2>&1 || true
}

# The service installed and started as a fresh machine has it (no settings
# yet) reports, under its source: started, with the settings it works with; the
# settings read again when the control panel asks after a change; its first
# automatic optimisation, with the memory before and after; stopped. The
# reports' numbers are the message table's, and the table turns each into the
# text the event log's reader shows.
test_service_reports_start_reload_optimisation_and_stop_to_the_event_log() {
  # Undone last first: the watched session ends, the service goes, the
  # settings come back.
  settings_saved
  on_exit policy_cleanup
  tw_wine twsrv -remove >/dev/null 2>&1 || true
  reg_delete_key "$POLICY_KEY"
  reg_delete_key "$TW_SETTINGS_KEY"
  service_events_watch

  tw_wine twsrv -install >/dev/null
  wine net start "$TW_SERVICE" >/dev/null 2>&1 || fail "the service did not start"
  local started
  started=$(service_event_wait "$(message_table_id MSG_SERVICE_STARTED)" 10)
  # Its defaults: automatic mode, no squeeze, Data Safe on, the machine's floor
  # and ceiling, 72 % of the available memory; no policy.
  expect_eq "$started" "Tidewarden information $(message_table_id MSG_SERVICE_STARTED) automatic|off|$(reg_dword \
    "$TW_SETTINGS_KEY" RamAvailable)|$(reg_dword "$TW_SETTINGS_KEY" MaxCacheSize)|72|on|nothing" "the started report"
  expect_eq "$(event_report_text "$started" 3)" "The Tidewarden Service started.
Mode: automatic
RAM squeeze (Memory Furlex Plus): off, floor $(reg_dword "$TW_SETTINGS_KEY" RamAvailable) MB" "the started report's text"

  # The control panel stores a setting and asks the service to read them again.
  reg_set "$TW_SETTINGS_KEY" Settings 1
  expect_eq "$(driver service-control $TW_CONTROL_RELOAD | field state)" $SERVICE_RUNNING "running after the reload"
  local reloaded
  reloaded=$(service_event_wait "$(message_table_id MSG_SETTINGS_RELOADED_ON_REQUEST)" 10)
  [[ "$reloaded" == "Tidewarden information "*" custom|"* ]] || fail "the reload report: '$reloaded'"
  expect_eq "$(event_report_text "$reloaded" 2 | tail -n 1)" "Mode: custom" "the reload report's mode"

  # The first tick optimises (every 2 hours by default): the amount asked and
  # the memory before and after, once the squeeze has ended (touching 4 GB
  # takes Wine up to a minute on a busy machine).
  local optimised strings total asked
  optimised=$(service_event_wait "$(message_table_id MSG_AUTO_OPTIMISATION)" 150)
  echo "$optimised"
  strings=${optimised#Tidewarden information $(message_table_id MSG_AUTO_OPTIMISATION) }
  [ "$strings" != "$optimised" ] || fail "the optimisation report: '$optimised'"
  total=$(driver snapshot | field total_mb)
  asked=$(report_number "$strings" 1)
  # A lightly loaded machine is asked for seven ninths of its memory, held to
  # the largest squeeze (4095 MB).
  if [ "$(report_number "$strings" 3)" -le 26 ]; then
    expect_eq "$asked" "$(( total / 9 * 7 < 4095 ? total / 9 * 7 : 4095 ))" "the amount asked"
  fi
  local field
  for field in 2 4; do
    [ "$(report_number "$strings" $field)" -gt 0 ] && [ "$(report_number "$strings" $field)" -le "$total" ] ||
      fail "available memory in '$strings' is not within the machine's $total MB"
  done
  for field in 3 5; do
    [ "$(report_number "$strings" $field)" -le 100 ] || fail "memory load in '$strings' is not a share"
  done
  report_number "$strings" 6 >/dev/null
  expect_eq "$(event_report_text "$optimised" 1)" \
    "Automatic optimisation: the Tidewarden Service asked for $asked MB of memory to be freed." \
    "the optimisation report's text"

  wine net stop "$TW_SERVICE" >/dev/null 2>&1 || fail "the service did not stop"
  local stopped
  stopped=$(service_event_wait "$(message_table_id MSG_SERVICE_STOPPED)" 10)
  expect_eq "$stopped" "Tidewarden information $(message_table_id MSG_SERVICE_STOPPED) " "the stopped report"
  expect_eq "$(event_report_text "$stopped" 1)" \
    "The Tidewarden Service stopped and put back the file cache limits it found when it started." \
    "the stopped report's text"
  # Each once, in this order; nothing refused, no privilege missing.
  expect_eq "$(service_events | awk '{ print $3 }' | tr '\n' ' ')" "$(message_table_id MSG_SERVICE_STARTED) $(
    message_table_id MSG_SETTINGS_RELOADED_ON_REQUEST) $(message_table_id MSG_AUTO_OPTIMISATION) $(
    message_table_id MSG_SERVICE_STOPPED) " "the reports, in order"
}

# "ENABLED POSITION" of a slider of a page.
policy_slider_state() {  # page id
  local out
  out=$(driver children "$1")
  echo "$(child_field "$out" "$2" enabled) $(child_field "$out" "$2" pos)"
}

# Waits until the sliders' movement is stored, then checks that a value stayed.
policy_stored_after_move() {  # name value what kept-name kept-value
  wait_dword "$TW_SETTINGS_KEY" "$1" "$2" "$3"
  expect_eq "$(reg_dword "$TW_SETTINGS_KEY" "$4")" "$5" "$4 after $3"
}

# A policy pins one slider of the advanced page and one of the Memory Furlex
# page: each shows the policy's value, disabled. Moving another slider of the
# page stores that slider's value (and the page's other free ones, as always)
# but never the pinned one, not even once the policy has gone while the page
# still shows its value. Shown again, each page has the user's own value back.
test_policy_pinned_slider_value_never_becomes_the_users_setting() {
  local limit floor user_ceiling policy_ceiling
  limit=$(driver memory | field extended_total)
  limit=$(((limit / 102400 * 78) & ~511))
  [ "$limit" -gt 2095083 ] && limit=2095083
  floor=$(($(driver memory | field extended_total) / 1575936))
  [ "$floor" -gt 2045 ] && floor=2045
  user_ceiling=$((limit / 2)) policy_ceiling=$((limit / 4))
  on_exit "reg_delete_key '$POLICY_KEY'"
  reg_delete_key "$POLICY_KEY"
  reg_set "$TW_SETTINGS_KEY" Settings 1
  reg_set "$TW_SETTINGS_KEY" MaxCacheSize "$user_ceiling"
  reg_set "$TW_SETTINGS_KEY" BasedOnRam 72
  reg_set "$TW_SETTINGS_KEY" CacheCheck 5
  reg_set "$TW_SETTINGS_KEY" MemoryFurlexPlus 1
  reg_set "$TW_SETTINGS_KEY" IsAutoOptHour 1
  reg_set "$TW_SETTINGS_KEY" AutoOptHour 3
  reg_set "$TW_SETTINGS_KEY" RamAvailable 1000
  reg_set "$POLICY_KEY" MaxCacheSize "$policy_ceiling"
  reg_set "$POLICY_KEY" RamAvailable 500

  local advanced="page:$IDD_ADVANCED" furlex="page:$IDD_MEMORY_FURLEX"
  xdotool mousemove 1000 750
  panel_open --page $IDD_ADVANCED advsettings
  expect_eq "$(policy_slider_state "$advanced" $IDC_ADV_CEILING_SLIDER)" "0 $((policy_ceiling * 64 / limit))" \
    "the pinned ceiling slider"
  expect_eq "$(policy_slider_state "$advanced" $IDC_ADV_SHARE_SLIDER)" "1 72" "the share slider"
  driver slide "$advanced" $IDC_ADV_SHARE_SLIDER 90 >/dev/null
  policy_stored_after_move BasedOnRam 90 "the share moved" MaxCacheSize "$user_ceiling"
  expect_eq "$(reg_dword "$TW_SETTINGS_KEY" CacheCheck)" 5 "the interval, stored again"
  # Lifted while the page shows the policy's ceiling.
  reg_unset "$POLICY_KEY" MaxCacheSize
  driver slide "$advanced" $IDC_ADV_SHARE_SLIDER 95 >/dev/null
  policy_stored_after_move BasedOnRam 95 "the share moved after the policy went" MaxCacheSize "$user_ceiling"

  panel_show "$ID_PAGE_FURLEX" "$IDD_MEMORY_FURLEX"
  local floor_position=$((500 * 54 / floor))
  [ "$floor_position" -lt 11 ] && floor_position=11
  expect_eq "$(policy_slider_state "$furlex" $IDC_FURLEX_FLOOR_SLIDER)" "0 $floor_position" "the pinned floor slider"
  expect_eq "$(policy_slider_state "$furlex" $IDC_FURLEX_HOURS_SLIDER)" "1 3" "the hours slider"
  tw_screenshot "$TW_ARTIFACTS/policy-furlex-page.png"
  driver slide "$furlex" $IDC_FURLEX_HOURS_SLIDER 5 >/dev/null
  policy_stored_after_move AutoOptHour 5 "the hours moved" RamAvailable 1000
  reg_unset "$POLICY_KEY" RamAvailable
  driver slide "$furlex" $IDC_FURLEX_HOURS_SLIDER 6 >/dev/null
  policy_stored_after_move AutoOptHour 6 "the hours moved after the policy went" RamAvailable 1000

  # Shown again, the pages have the user's own values, free to move.
  panel_show "$ID_PAGE_ADVANCED" "$IDD_ADVANCED"
  expect_eq "$(policy_slider_state "$advanced" $IDC_ADV_CEILING_SLIDER)" "1 $((user_ceiling * 64 / limit))" \
    "the ceiling slider without the policy"
  # (Half the limit is under a gigabyte: shown in whole megabytes.)
  expect_eq "$(control_text "$advanced" $IDC_ADV_CEILING_LABEL)" "Maximum Cache Size : $((user_ceiling / 1024)) MB" \
    "the ceiling label without the policy"
  panel_show "$ID_PAGE_FURLEX" "$IDD_MEMORY_FURLEX"
  expect_eq "$(policy_slider_state "$furlex" $IDC_FURLEX_FLOOR_SLIDER)" "1 $((1000 * 54 / floor))" \
    "the floor slider without the policy"
  panel_close
  expect_eq "$(reg_dword "$TW_SETTINGS_KEY" MaxCacheSize) $(reg_dword "$TW_SETTINGS_KEY" RamAvailable)" \
    "$user_ceiling 1000" "the user's own ceiling and floor"
}
