# The control panel's memory status and optimise pages on the real program: the
# figures against GlobalMemoryStatusEx, the service line and button against the
# real service, the tips, and Optimize Now starting a squeeze.

STATUS_PAGE="page:$IDD_MEMORY_STATUS"
OPTIMIZE_PAGE="page:$IDD_OPTIMIZE"

# A size text ("512 MB", "1.50 GB", "0 Bytes") in bytes.
status_size_bytes() {
  awk '{ n = $1; u = $2
         if (u == "KB") n *= 1024; else if (u == "MB") n *= 1048576; else if (u == "GB") n *= 1073741824
         printf "%.0f\n", n }' <<<"$1"
}

# Fails unless two numbers differ by at most the allowance.
status_expect_near() {  # actual expected allowance what
  awk -v a="$1" -v e="$2" -v d="$3" 'BEGIN { x = a - e; if (x < 0) x = -x; exit !(x <= d) }' ||
    fail "$4: expected $2 (within $3), got $1"
}

# The control panel in front of a registered, stopped service, the pointer out
# of the way (a tip over the page would cover it).
status_open_panel() {
  service_present
  service_stop
  # No auto-optimisation on the service's first tick: its pause would hold up a stop.
  reg_set "$TW_SETTINGS_KEY" IsAutoOptHour 0
  xdotool mousemove 1000 750
  panel_open "$@"
}

test_status_page_layout_and_figures_follow_the_system() {
  status_open_panel
  local children row
  children=$(driver children "$STATUS_PAGE")
  # Layout placement of the template's controls, the button where the service
  # state put it, the hidden caption.
  for row in "$IDC_STATUS_CHART 1 LINE_CHART_CTRL 95 171 449 88" "$IDC_STATUS_SERVICE_BUTTON 1 Button 405 35 139 32" \
    "$IDC_STATUS_CAPTION 0 Static 25 137 188 17" "$IDC_STATUS_METER_CAPTION 1 Static 25 153 151 17" \
    "$IDC_STATUS_HISTORY_CAPTION 1 Static 95 153 151 17" "$IDC_STATUS_TOTAL_LABEL 1 Static 22 273 121 15" \
    "$IDC_STATUS_PEAK_LABEL 1 Static 22 371 121 15" "$IDC_STATUS_TOTAL_BAR 1 Static 143 277 331 13" \
    "$IDC_STATUS_AVAILABLE_BAR 1 Static 143 301 331 12" "$IDC_STATUS_PEAK_BAR 1 Static 143 374 331 12" \
    "$IDC_STATUS_TOTAL_TEXT 1 Static 477 275 67 13" "$IDC_STATUS_PEAK_TEXT 1 Static 477 372 67 13" \
    "$IDC_STATUS_SERVICE_TEXT 1 Static 25 49 241 17" "$IDC_STATUS_LAST_OPTIMISATION 1 Static 25 67 520 17"; do
    grep -q "^child $row " <<<"$children" || fail "control $row: $(grep "^child ${row%% *} " <<<"$children")"
  done

  # Every text fits its control in the font the main window gives them.
  expect_texts_fit "$STATUS_PAGE" Tahoma 13 $IDC_STATUS_SERVICE_TEXT $IDC_STATUS_TOTAL_LABEL \
    $IDC_STATUS_AVAILABLE_LABEL $IDC_STATUS_USED_LABEL $IDC_STATUS_CACHE_LABEL $IDC_STATUS_PEAK_LABEL \
    $IDC_STATUS_METER_CAPTION $IDC_STATUS_HISTORY_CAPTION $IDC_STATUS_TOTAL_TEXT $IDC_STATUS_AVAILABLE_TEXT \
    $IDC_STATUS_IN_USE_TEXT $IDC_STATUS_CACHE_TEXT $IDC_STATUS_PEAK_TEXT

  # A sample or two after start-up: what the page shows against what the
  # system reports now (available memory moves a little between the two).
  sleep 2.5
  local out total avail shown expected percent
  out=$(driver status-figures)
  echo "$out"
  total=$(field total_bytes <<<"$out")
  avail=$(field avail_bytes <<<"$out")
  expect_eq "$(field total_text <<<"$out")" "$(awk -v t="$total" 'BEGIN { printf "%.2f GB", t / 1073741824 }')" "total memory text"
  shown=$(status_size_bytes "$(field available_text <<<"$out")")
  status_expect_near "$shown" "$avail" 268435456 "available memory text"
  shown=$(status_size_bytes "$(field in_use_text <<<"$out")")
  status_expect_near "$shown" $((total - avail)) 268435456 "used memory text"
  # Wine reports no system cache: both cache texts and bars stay empty.
  expect_eq "$(field cache_text <<<"$out")" "0 Bytes" "cache size text"
  expect_eq "$(field peak_text <<<"$out")" "0 Bytes" "peak cache text"
  status_expect_near "$(field total_bar <<<"$out")" 100 1 "total memory bar"
  # The bars show positions on their range 1..100 (0 % shows as 1).
  percent=$(awk -v a="$avail" -v t="$total" 'BEGIN { printf "%d", a * 100 / t }')
  status_expect_near "$(field available_bar <<<"$out")" "$percent" 3 "available memory bar"
  percent=$(awk -v a="$avail" -v t="$total" 'BEGIN { printf "%d", (t - a) * 100 / t }')
  status_expect_near "$(field used_bar <<<"$out")" "$percent" 3 "used memory bar"
  expect_eq "$(field cache_bar <<<"$out")" 1 "cache bar"
  expect_eq "$(field peak_bar <<<"$out")" 1 "peak cache bar"
  # The meter and the available text come from the page's own sample; the
  # driver's reading above is a later one, and a busy machine moves by more
  # than a segment in between.
  shown=$(status_size_bytes "$(field available_text <<<"$out")")
  expected=$(awk -v a="$shown" -v t="$total" 'BEGIN { printf "%d", a * 20 / t }')
  status_expect_near "$(field meter <<<"$out")" "$expected" 1 "lit meter segments"
  expect_eq "$(field service_text <<<"$out")" "Tidewarden Service is stopped." "service line"

  # The next samples follow the system: the text is rewritten as memory moves.
  driver wait-text "$STATUS_PAGE" $IDC_STATUS_AVAILABLE_TEXT " " 3000 >/dev/null || fail "no available memory text"
  window_shot "$PANEL_TITLE" tw-status-page.png
}

test_status_page_service_button_follows_the_service() {
  status_open_panel
  local exe
  exe=$(panel_exe_path)
  expect_eq "$(driver state "$STATUS_PAGE" $IDC_STATUS_SERVICE_TEXT | field text)" "[Tidewarden Service is stopped.]" "line while stopped"
  [ "$(driver shows "$STATUS_PAGE" $IDC_STATUS_SERVICE_BUTTON "$exe" $IDB_START_NOW | field match)" -ge 95 ] || fail "no Start Now picture"

  # The page's button starts the service; the service manager agrees.
  on_exit 'wine net stop "$TW_SERVICE" >/dev/null 2>&1'
  driver click "$STATUS_PAGE" $IDC_STATUS_SERVICE_BUTTON
  driver service-wait $SERVICE_RUNNING 15000 >/dev/null || fail "the button did not start the service"
  wine sc query "$TW_SERVICE" | tr -d '\r' | grep -q "RUNNING" || fail "sc query: not running"
  driver wait-text "$STATUS_PAGE" $IDC_STATUS_SERVICE_TEXT "Tidewarden Service is running." 10000 >/dev/null ||
    fail "the line did not follow the start"
  sleep 0.3
  [ "$(driver shows "$STATUS_PAGE" $IDC_STATUS_SERVICE_BUTTON "$exe" $IDB_STOP_NOW | field match)" -ge 95 ] || fail "no Stop Now picture"
  # The countdown started again with the click.
  driver wait-text panel $IDC_AUTO_CLOSE "close in 1" 1000 >/dev/null || fail "the countdown did not start again"

  # ... and stops it again, blocking the page for about two seconds.
  driver click "$STATUS_PAGE" $IDC_STATUS_SERVICE_BUTTON
  driver service-wait $SERVICE_STOPPED 15000 >/dev/null || fail "the button did not stop the service"
  wine sc query "$TW_SERVICE" | tr -d '\r' | grep -q "STOPPED" || fail "sc query: not stopped"
  driver wait-text "$STATUS_PAGE" $IDC_STATUS_SERVICE_TEXT "Tidewarden Service is stopped." 10000 >/dev/null ||
    fail "the line did not follow the stop"

  # A start from outside shows within four samples (about 8 s).
  wine sc start "$TW_SERVICE" >/dev/null
  driver wait-text "$STATUS_PAGE" $IDC_STATUS_SERVICE_TEXT "Tidewarden Service is running." 12000 >/dev/null ||
    fail "the page did not notice a start from outside"
}

test_status_page_tips() {
  status_open_panel
  local tip
  tip=$(tip_at_page_point 470 50 | field tip)
  expect_eq "$tip" "Start and stops Tidewarden service. It is not advisable to stop the service and its only advisable use is for System Maintenance." "button tip"
  tip=$(tip_at_page_point 300 200 | field tip)
  [[ "$tip" == "Line Chart Shows Current Memory Status."*"Orange lines denotes System cache." ]] || fail "chart tip: '$tip'"
  tip=$(tip_at_page_point 200 306 | field tip)
  expect_eq "$tip" "Currently Available Memory. This progress bar shows free memory available for applications. The more the better." "available bar tip"
  tip=$(tip_at_page_point 200 330 | field tip)
  expect_eq "$tip" "This progress bar shows memory used by applications and operating system." "used bar tip"
  # No tip where none was added (the peak cache bar).
  tip=$(tip_at_page_point 200 380 6 | field tip)
  expect_eq "$tip" "" "tip over the peak cache bar"
}

test_optimize_page_buttons_and_optimize_now() {
  status_open_panel
  local optimize empty children
  optimize=$(driver registered-message MSG_OPTIMIZE_SYS_MEM | field id)
  empty=$(driver registered-message MSG_EMPTY_SYS_CACHE | field id)
  [ "$optimize" -ge 49152 ] && [ "$optimize" -le 65535 ] || fail "Optimize Now command $optimize"
  [ "$empty" -ge 49152 ] && [ "$empty" -le 65535 ] || fail "Empty System Cache command $empty"
  driver command panel $ID_PAGE_OPTIMIZE
  expect_eq "$(panel_page)" "$IDD_OPTIMIZE" "page in front"
  children=$(driver children "$OPTIMIZE_PAGE")
  local row
  for row in "$optimize 1 Button 106 143 133 21" "$empty 1 Button 106 305 169 21" \
    "$IDC_OPTIMIZE_TEXT 1 Static 106 65 436 52" "$IDC_OPTIMIZE_MANUAL_TEXT 1 Static 106 116 469 15" \
    "$IDC_OPTIMIZE_CACHE_TEXT 1 Static 106 238 436 65"; do
    grep -q "^child $row " <<<"$children" || fail "control $row: $children"
  done
  expect_texts_fit "$OPTIMIZE_PAGE" Tahoma 13 $IDC_OPTIMIZE_TEXT $IDC_OPTIMIZE_MANUAL_TEXT $IDC_OPTIMIZE_CACHE_TEXT
  sleep 0.3
  window_shot "$PANEL_TITLE" tw-optimize-page.png

  # Empty System Cache runs its 400-ms sequence and the page answers again.
  driver click "$OPTIMIZE_PAGE" "$empty"
  sleep 0.6
  driver panel-open 1000 >/dev/null || fail "the control panel stopped answering"

  # Optimize Now: a squeeze starts in the control panel's process.
  expect_eq "$(driver mutex squeeze | field exists)" 0 "no squeeze before the click"
  driver click "$OPTIMIZE_PAGE" "$optimize"
  driver squeeze-wait 1 5000 >/dev/null || fail "Optimize Now started no squeeze"
  # Ending the control panel ends its squeeze with it.
  panel_kill
  driver squeeze-wait 0 10000 >/dev/null || fail "the squeeze outlived the control panel"
}
