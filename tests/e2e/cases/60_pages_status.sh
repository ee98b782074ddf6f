# The control panel's memory status and optimise pages on the real program: the
# figures against GlobalMemoryStatusEx, the service line and button against the
# real service, the tips, and Optimize Now starting a squeeze.

STATUS_PAGE=129
OPTIMIZE_PAGE=220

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
  panel_service_present
  wine net stop "Tidewarden Service" >/dev/null 2>&1 || true
  driver service-wait 1 10000 >/dev/null || fail "the service did not stop"
  # No auto-optimisation on the service's first tick: its pause would hold up a stop.
  wine reg add "$TW_SETTINGS_KEY" /v IsAutoOptHour /t REG_DWORD /d 0 /f >/dev/null
  xdotool mousemove 1000 750
  panel_start "$@"
  driver panel-open 20000 >/dev/null || fail "the main window did not open"
}

# Stops the service the case started (the registration goes with panel_cleanup).
status_stop_service() {
  wine net stop "Tidewarden Service" >/dev/null 2>&1 || true
}

test_status_page_layout_and_figures_follow_the_system() {
  status_open_panel
  local children row
  children=$(driver ctl-list $STATUS_PAGE)
  # Layout placement of the template's controls, the button where the service
  # state put it, the hidden caption.
  for row in "1006 1 LINE_CHART_CTRL 95 171 449 88" "1071 1 Button 405 35 139 32" "1188 0 Static 25 137 188 17" \
    "1186 1 Static 25 153 151 17" "1187 1 Static 95 153 151 17" "1134 1 Static 22 273 121 15" \
    "1138 1 Static 22 371 121 15" "1058 1 Static 143 277 331 13" "1054 1 Static 143 301 331 12" \
    "1057 1 Static 143 374 331 12" "1008 1 Static 477 275 67 13" "1012 1 Static 477 372 67 13" \
    "1002 1 Static 25 49 241 17"; do
    grep -q "^child $row$" <<<"$children" || fail "control $row: $(grep "^child ${row%% *} " <<<"$children")"
  done

  # Every text fits its control in the font the main window gives them.
  driver page-fits $STATUS_PAGE Tahoma 13 1002 1134 1135 1136 1137 1138 1186 1187 1008 1009 1010 1011 1012 >/dev/null ||
    fail "texts that do not fit: $(driver page-fits $STATUS_PAGE Tahoma 13 1002 1134 1135 1136 1137 1138 1186 1187 1008 1009 1010 1011 1012 | grep '^fit [0-9]* 0')"

  # A sample or two after start-up: what the page shows against what the
  # system reports now (available memory moves a little between the two).
  sleep 2.5
  local out total avail shown expected percent
  out=$(driver status-figures)
  echo "$out"
  total=$(field total_bytes <<<"$out")
  avail=$(field avail_bytes <<<"$out")
  expect_eq "$(field text_1008 <<<"$out")" "$(awk -v t="$total" 'BEGIN { printf "%.2f GB", t / 1073741824 }')" "total memory text"
  shown=$(status_size_bytes "$(field text_1009 <<<"$out")")
  status_expect_near "$shown" "$avail" 268435456 "available memory text"
  shown=$(status_size_bytes "$(field text_1010 <<<"$out")")
  status_expect_near "$shown" $((total - avail)) 268435456 "used memory text"
  # Wine reports no system cache: both cache texts and bars stay empty.
  expect_eq "$(field text_1011 <<<"$out")" "0 Bytes" "cache size text"
  expect_eq "$(field text_1012 <<<"$out")" "0 Bytes" "peak cache text"
  status_expect_near "$(field bar_1058 <<<"$out")" 100 1 "total memory bar"
  # The bars show positions on their range 1..100 (0 % shows as 1).
  percent=$(awk -v a="$avail" -v t="$total" 'BEGIN { printf "%d", a * 100 / t }')
  status_expect_near "$(field bar_1054 <<<"$out")" "$percent" 3 "available memory bar"
  percent=$(awk -v a="$avail" -v t="$total" 'BEGIN { printf "%d", (t - a) * 100 / t }')
  status_expect_near "$(field bar_1055 <<<"$out")" "$percent" 3 "used memory bar"
  expect_eq "$(field bar_1056 <<<"$out")" 1 "cache bar"
  expect_eq "$(field bar_1057 <<<"$out")" 1 "peak cache bar"
  expected=$(awk -v a="$avail" -v t="$total" 'BEGIN { printf "%d", a * 20 / t }')
  status_expect_near "$(field meter <<<"$out")" "$expected" 1 "lit meter segments"
  expect_eq "$(field text_1002 <<<"$out")" "Tidewarden Service is stopped." "service line"

  # The next samples follow the system: the text is rewritten as memory moves.
  driver ctl-wait-text $STATUS_PAGE 1009 " " 3000 >/dev/null || fail "no available memory text"
  panel_shot "$PANEL" tw-status-page.png
  panel_kill
}

test_status_page_service_button_follows_the_service() {
  status_open_panel
  local exe
  exe=$(panel_exe_path)
  expect_eq "$(driver ctl-state $STATUS_PAGE 1002 | field text)" "[Tidewarden Service is stopped.]" "line while stopped"
  [ "$(driver ctl-shows $STATUS_PAGE 1071 "$exe" 281 | field match)" -ge 95 ] || fail "no Start Now picture"

  # The page's button starts the service; the service manager agrees.
  driver ctl-click $STATUS_PAGE 1071
  driver service-wait 4 15000 >/dev/null || fail "the button did not start the service"
  wine sc query "Tidewarden Service" | tr -d '\r' | grep -q "RUNNING" || fail "sc query: not running"
  driver ctl-wait-text $STATUS_PAGE 1002 "Tidewarden Service is running." 10000 >/dev/null ||
    fail "the line did not follow the start"
  sleep 0.3
  [ "$(driver ctl-shows $STATUS_PAGE 1071 "$exe" 280 | field match)" -ge 95 ] || fail "no Stop Now picture"
  # The countdown started again with the click.
  driver wait-text "$PANEL" 1072 "close in 1" 1000 >/dev/null || fail "the countdown did not start again"

  # ... and stops it again, blocking the page for about two seconds.
  driver ctl-click $STATUS_PAGE 1071
  driver service-wait 1 15000 >/dev/null || fail "the button did not stop the service"
  wine sc query "Tidewarden Service" | tr -d '\r' | grep -q "STOPPED" || fail "sc query: not stopped"
  driver ctl-wait-text $STATUS_PAGE 1002 "Tidewarden Service is stopped." 10000 >/dev/null ||
    fail "the line did not follow the stop"

  # A start from outside shows within four samples (about 8 s).
  wine sc start "Tidewarden Service" >/dev/null
  driver ctl-wait-text $STATUS_PAGE 1002 "Tidewarden Service is running." 12000 >/dev/null ||
    fail "the page did not notice a start from outside"
  status_stop_service
  panel_kill
}

# The tip that shows with the pointer resting at a point of the page in front
# (page (0, 0) is at (166, 102) of the main window); the pointer goes away after.
status_tip_at() {  # page-x page-y [tries]
  local origin i text=''
  origin=$(panel_origin "$PANEL")
  xdotool mousemove $((${origin% *} + 166 + $1)) $((${origin#* } + 102 + $2))
  for i in $(seq 1 "${3:-40}"); do
    text=$(driver tooltip "$PANEL" | field tip) && [ -n "$text" ] && break
    sleep 0.1
  done
  xdotool mousemove 1000 750
  sleep 0.5
  echo "$text"
}

test_status_page_tips() {
  status_open_panel
  local tip
  tip=$(status_tip_at 470 50)
  expect_eq "$tip" "Start and stops Tidewarden service. It is not advisable to stop the service and its only advisable use is for System Maintenance." "button tip"
  tip=$(status_tip_at 300 200)
  [[ "$tip" == "Line Chart Shows Current Memory Status."*"Orange lines denotes System cache." ]] || fail "chart tip: '$tip'"
  tip=$(status_tip_at 200 306)
  expect_eq "$tip" "Currently Available Memory. This progress bar shows free memory available for applications. The more the better." "available bar tip"
  tip=$(status_tip_at 200 330)
  expect_eq "$tip" "This progress bar shows memory used by applications and operating system." "used bar tip"
  # No tip where none was added (the peak cache bar).
  tip=$(status_tip_at 200 380 6)
  expect_eq "$tip" "" "tip over the peak cache bar"
  panel_kill
}

test_optimize_page_buttons_and_optimize_now() {
  status_open_panel
  local optimize empty children
  optimize=$(driver registered-message MSG_OPTIMIZE_SYS_MEM | field id)
  empty=$(driver registered-message MSG_EMPTY_SYS_CACHE | field id)
  [ "$optimize" -ge 49152 ] && [ "$optimize" -le 65535 ] || fail "Optimize Now command $optimize"
  [ "$empty" -ge 49152 ] && [ "$empty" -le 65535 ] || fail "Empty System Cache command $empty"
  driver command "$PANEL" 2110
  expect_eq "$(driver panel-open 1000 | field page)" $OPTIMIZE_PAGE "page in front"
  children=$(driver ctl-list $OPTIMIZE_PAGE)
  local row
  for row in "$optimize 1 Button 106 143 133 21" "$empty 1 Button 106 305 169 21" "1150 1 Static 106 65 436 52" \
    "1151 1 Static 106 116 469 15" "1154 1 Static 106 238 436 65"; do
    grep -q "^child $row$" <<<"$children" || fail "control $row: $children"
  done
  driver page-fits $OPTIMIZE_PAGE Tahoma 13 1150 1151 1154 >/dev/null ||
    fail "texts that do not fit: $(driver page-fits $OPTIMIZE_PAGE Tahoma 13 1150 1151 1154 | grep '^fit [0-9]* 0')"
  sleep 0.3
  panel_shot "$PANEL" tw-optimize-page.png

  # Empty System Cache runs its 400-ms sequence and the page answers again.
  driver ctl-click $OPTIMIZE_PAGE "$empty"
  sleep 0.6
  driver panel-open 1000 >/dev/null || fail "the control panel stopped answering"

  # Optimize Now: a squeeze starts in the control panel's process.
  expect_eq "$(driver tray-mutex squeeze | field exists)" 0 "no squeeze before the click"
  driver ctl-click $OPTIMIZE_PAGE "$optimize"
  driver squeeze-wait 1 5000 >/dev/null || fail "Optimize Now started no squeeze"
  # Ending the control panel ends its squeeze with it.
  panel_kill
  driver squeeze-wait 0 10000 >/dev/null || fail "the squeeze outlived the control panel"
}
