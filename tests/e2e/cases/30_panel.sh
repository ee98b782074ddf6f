# The control panel tw: its main window, start pages, countdown, keys, system
# menu and About box, on the real program.

PANEL='Quenvolt Tidewarden'
ABOUT='About Tidewarden'
PANEL_PID=''

# Starts tw; whatever happens in the test, it does not outlive the test.
panel_start() {  # [options...]
  wine "$(tw_exe tw)" "$@" &
  PANEL_PID=$!
  trap panel_cleanup EXIT
}

# Waits until the started control panel has ended.
panel_wait_exit() {  # seconds
  local i
  for i in $(seq 1 $(($1 * 20))); do
    if ! kill -0 "$PANEL_PID" 2>/dev/null; then
      wait "$PANEL_PID" 2>/dev/null || true
      PANEL_PID=''
      return 0
    fi
    sleep 0.05
  done
  fail "tw is still running"
}

# Ends the control panel without going through its windows (the test is over).
panel_kill() {
  [ -n "$PANEL_PID" ] || return 0
  kill "$PANEL_PID" 2>/dev/null || true
  wait "$PANEL_PID" 2>/dev/null || true
  PANEL_PID=''
  driver wait-gone "$PANEL" 5000 >/dev/null || true
}

PANEL_EXE_PATH=''
panel_exe_path() {
  [ -n "$PANEL_EXE_PATH" ] || PANEL_EXE_PATH=$(winepath -w "$(tw_exe tw)")
  echo "$PANEL_EXE_PATH"
}

# What a skinned button shows: 0 normal, 1 pressed, 2 highlighted, -1 none.
panel_frame() {  # window id bitmap
  driver button-frame "$1" "$2" "$(panel_exe_path)" "$3" | field frame
}

# Registers the service (not started) for the rest of the test when it is
# missing, so that start-up shows no notice; removed again at the end.
PANEL_REGISTERED=''
panel_service_present() {
  trap panel_cleanup EXIT
  wine sc query "Tidewarden Service" >/dev/null 2>&1 && return 0
  driver service-register "$(winepath -w "$(tw_exe twsrv)")" >/dev/null || fail "could not register the service"
  PANEL_REGISTERED=1
}

panel_cleanup() {
  panel_kill
  if [ -n "$PANEL_REGISTERED" ]; then
    wine sc delete "Tidewarden Service" >/dev/null 2>&1 || true
    PANEL_REGISTERED=''
  fi
}

# A picture of one window (the root window may not show a dialog Wine has not
# exposed yet; the window's own picture always does).
panel_shot() {  # title file
  local id
  id=$(xdotool search --name "^$1\$" | head -n 1)
  [ -n "$id" ] || fail "no X window for '$1'"
  mkdir -p "$TW_ARTIFACTS"
  xwd -id "$id" -silent | convert xwd:- "$TW_ARTIFACTS/$2"
}

# The window's position on the screen: "x y".
panel_origin() { driver children "$1" | awk '$1 == "window" { print $2, $3 }'; }

test_panel_main_window_opens_on_memory_status_page() {
  panel_start
  local out children service_present
  out=$(driver panel-open 20000) || fail "the main window did not open"
  expect_eq "$(field size <<<"$out")" "750 550" "main window size"
  expect_eq "$(field page <<<"$out")" 129 "page in front"
  # The service check: the notice shows exactly when the service is missing.
  service_present=0
  wine sc query "Tidewarden Service" >/dev/null 2>&1 && service_present=1
  expect_eq "$(field notice <<<"$out")" $((1 - service_present)) "service notice"
  if [ "$service_present" = 0 ]; then
    expect_eq "$(field notice_text <<<"$out")" \
      "Tidewarden Service is not installed.||Starting Service Installation dialog..." "notice text"
  fi

  children=$(driver children "$PANEL")
  # The seven pages, created in their order, all in the page area; one shown.
  local page
  for page in 129 220 130 132 133 131 134; do
    grep -q "^child $page [01] #32770 166 102 582 420$" <<<"$children" || fail "page $page: $children"
  done
  expect_eq "$(grep -c '^child 1[23][0-9] 1 #32770\|^child 220 1 #32770' <<<"$children")" 1 "visible pages"
  # The buttons where the window puts them, sized to one frame of their strips.
  local row
  for row in "2102 2 110 163 27" "2110 2 145 163 27" "2103 2 180 163 27" "2106 2 215 163 27" \
    "2105 2 250 163 27" "2104 2 285 163 27" "2107 2 320 163 27" "2115 2 355 163 27" \
    "2108 645 80 40 21" "1110 700 80 40 21" "2109 690 2 55 20" "1072 188 525 436 18"; do
    grep -q "^child ${row%% *} 1 Button ${row#* }$" <<<"$children" || fail "control $row: $(grep "child ${row%% *} " <<<"$children")"
  done
  expect_eq "$(panel_frame "$PANEL" 2102 275)" 1 "memory status button selected"
  expect_eq "$(panel_frame "$PANEL" 2110 277)" 0 "optimise button"
  expect_eq "$(panel_frame "$PANEL" 2109 289)" 0 "close button"

  # The pointer over a page button lights it; the tip of the check box shows
  # after resting on it (relayed by the window's pre-translate hook).
  local origin x y
  origin=$(panel_origin "$PANEL")
  x=${origin% *} y=${origin#* }
  xdotool mousemove $((x + 80)) $((y + 193))
  sleep 0.4
  expect_eq "$(panel_frame "$PANEL" 2103 278)" 2 "settings button under the pointer"
  xdotool mousemove $((x + 300)) $((y + 534))
  sleep 0.4
  expect_eq "$(panel_frame "$PANEL" 2103 278)" 0 "settings button after the pointer left"
  local tip=''
  for _ in $(seq 1 30); do
    tip=$(driver tooltip "$PANEL" | field tip) && [ -n "$tip" ] && break
    sleep 0.1
  done
  [[ "$tip" == "Tidewarden Monitor closes automatically after sometime to save resources."* ]] ||
    fail "check box tip: '$tip'"
  xdotool mousemove 1000 750
  panel_shot "$PANEL" tw-main.png
  panel_kill
}

test_panel_page_options_bring_their_page_forward() {
  # option, page template, page button, its strip
  local row option page button strip out ms
  panel_service_present
  for row in "memfur 132 2104 276" "-progsettings 130 2103 278" "/DataSafe 133 2105 274" \
    "ADVSETTINGS 131 2106 273" "-TuneWindow 134 2107 279" "/optimizewnd 220 2110 277"; do
    read -r option page button strip <<<"$row"
    panel_start "$option"
    out=$(driver panel-page-switch "$page" 20000) || fail "'$option' did not bring page $page forward: $out"
    expect_eq "$(field first_page <<<"$out")" 129 "'$option': page shown first"
    ms=$(field switch_ms <<<"$out")
    [ "$ms" -ge 150 ] && [ "$ms" -le 1500 ] || fail "'$option': page forward after $ms ms, expected about 256"
    expect_eq "$(panel_frame "$PANEL" "$button" "$strip")" 1 "'$option': its button selected"
    [ "$option" = memfur ] && expect_eq "$(panel_frame "$PANEL" 2102 275)" 0 "'$option': memory status button"
    [ "$option" = "-TuneWindow" ] && panel_shot "$PANEL" tw-tuning-page.png
    panel_kill
  done
}

test_panel_about_alone_ends_the_program() {
  expect_eq "$(driver about-item "$(panel_exe_path)" | field text)" "&About Tidewarden" "system menu item text"
  panel_start about
  driver panel-open 20000 >/dev/null || fail "the main window did not open"
  driver wait-window "$ABOUT" 10000 >/dev/null || fail "the About box did not open"
  local about
  about=$(driver children "$ABOUT")
  expect_eq "$(awk '$1 == "window" { print $4, $5 }' <<<"$about")" "524 373" "About box size"
  grep -q '^child 1 1 Button 108 262 83 25$' <<<"$about" || fail "About button: $about"
  [ "$(panel_frame "$ABOUT" 1 345)" != -1 ] || fail "the About button shows no frame of its strip"
  sleep 0.3
  panel_shot "$ABOUT" tw-about.png
  driver click "$ABOUT" 1
  driver wait-gone "$ABOUT" 5000 >/dev/null || fail "the About box did not close"
  panel_wait_exit 10
}

test_panel_countdown_restarts_and_stops() {
  panel_start
  driver panel-open 20000 >/dev/null || fail "the main window did not open"
  driver wait-text "$PANEL" 1072 "close in 120 Seconds." 3000 >/dev/null || fail "the countdown did not show 120"
  driver wait-text "$PANEL" 1072 "close in 119 Seconds." 2500 >/dev/null || fail "the countdown did not go on to 119"
  driver wait-text "$PANEL" 1072 "close in 118 Seconds." 2500 >/dev/null || fail "the countdown did not go on to 118"
  # A page click starts it again.
  driver click "$PANEL" 2110
  driver wait-text "$PANEL" 1072 "close in 120 Seconds." 2500 >/dev/null || fail "a page click did not restart the count"
  expect_eq "$(driver panel-open 100 | field page)" 220 "page after the click"
  # Unchecking the box hides it for good: no more counting.
  driver click "$PANEL" 1072
  sleep 0.2
  expect_eq "$(driver item-visible "$PANEL" 1072 | field visible)" 0 "check box after unchecking"
  local before after
  before=$(driver item-text "$PANEL" 1072)
  sleep 1.2
  after=$(driver item-text "$PANEL" 1072)
  expect_eq "$after" "$before" "check box text after unchecking"
  # The close button ends the control panel.
  driver click "$PANEL" 2109
  panel_wait_exit 10
}

test_panel_keys_and_system_menu() {
  panel_start
  driver panel-open 20000 >/dev/null || fail "the main window did not open"
  # Enter never closes the main window.
  driver key "$PANEL" 13
  sleep 0.5
  driver panel-open 100 >/dev/null || fail "Enter closed the main window"
  # The system menu's About item opens the About box; Escape closes it alone.
  driver syscommand "$PANEL" 16
  driver wait-window "$ABOUT" 10000 >/dev/null || fail "the system menu's About item opened nothing"
  driver key "$ABOUT" 27
  driver wait-gone "$ABOUT" 5000 >/dev/null || fail "Escape did not close the About box"
  driver panel-open 100 >/dev/null || fail "closing the About box closed the main window"
  # Escape closes the main window and the program ends.
  driver key "$PANEL" 27
  driver wait-gone "$PANEL" 5000 >/dev/null || fail "Escape did not close the main window"
  panel_wait_exit 10
}
