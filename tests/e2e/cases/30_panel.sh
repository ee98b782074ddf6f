# The control panel tw: its main window, start pages, countdown, keys, system
# menu and About box, on the real program.

PANEL='Quenvolt Tidewarden'
ABOUT='About Tidewarden'
PANEL_PID=''

# Starts tw with the service registered, so that the start-up goes straight to
# the main window; whatever happens in the test, tw does not outlive it.
panel_start() {  # [options...]
  panel_service_present
  panel_start_plain "$@"
}

# Starts tw as the machine is.
panel_start_plain() {  # [options...]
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

test_panel_service_check_notice() {
  if wine sc query "Tidewarden Service" >/dev/null 2>&1; then
    # Installed: no notice at all on the way to the main window.
    panel_start_plain
    expect_eq "$(driver panel-open 20000 | field notice)" 0 "notice with the service installed"
    return 0
  fi
  # Missing: a plain "Tidewarden" box says so before anything else (the setup
  # dialog that follows is not this case's business).
  panel_start_plain
  local box
  box=$(driver box Tidewarden 20000) || fail "no notice with the service missing"
  expect_eq "$(field text <<<"$box")" "Tidewarden Service is not installed.||Starting Service Installation dialog..." \
    "notice text"
  grep -q '^button 2 OK$\|^button 1 OK$' <<<"$box" || fail "notice buttons: $box"
  tw_screenshot "$TW_ARTIFACTS/service-missing-notice.png"
  doc_shot "$TW_ARTIFACTS/service-missing-notice.png" service-missing-notice.png
  ! driver wait-window "$PANEL" 0 >/dev/null || fail "the main window opened before the notice was answered"
}

test_panel_main_window_opens_on_memory_status_page() {
  panel_start
  local out children
  out=$(driver panel-open 20000) || fail "the main window did not open"
  expect_eq "$(field size <<<"$out")" "750 550" "main window size"
  expect_eq "$(field page <<<"$out")" 129 "page in front"
  expect_eq "$(field notice <<<"$out")" 0 "service notice with the service registered"

  children=$(driver children "$PANEL")
  # The status page shown in the page area, and no other page: a page is made
  # when it is first shown, so the others need not exist yet.
  grep -q "^child 129 1 #32770 166 102 582 420$" <<<"$children" || fail "status page: $children"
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
  local row option page button strip out ms pid
  local result="$TW_ARTIFACTS/panel-page-switch.out"
  panel_service_present
  for row in "memfur 132 2104 276" "-progsettings 130 2103 278" "/DataSafe 133 2105 274" \
    "ADVSETTINGS 131 2106 273" "-TuneWindow 134 2107 279" "/optimizewnd 220 2110 277"; do
    read -r option page button strip <<<"$row"
    # The driver starts tw itself, so that it sees the main window appear; its
    # output goes to a file (tw would hold a pipe open for its whole run).
    wine "$(tw_exe twdriver)" panel-page-switch "$page" 20000 "$(panel_exe_path)" "$option" >"$result" 2>&1 || true
    out=$(tr -d '\r' <"$result")
    pid=$(field pid <<<"$out")
    [ -n "$pid" ] && trap "driver terminate $pid >/dev/null 2>&1 || true; panel_cleanup" EXIT
    expect_eq "$(field page <<<"$out")" "$page" "'$option': page in front"
    expect_eq "$(field first_page <<<"$out")" 129 "'$option': page shown first"
    ms=$(field switch_ms <<<"$out")
    [ "$ms" -ge 150 ] && [ "$ms" -le 1500 ] || fail "'$option': page forward after $ms ms, expected about 256"
    expect_eq "$(panel_frame "$PANEL" "$button" "$strip")" 1 "'$option': its button selected"
    [ "$option" = memfur ] && expect_eq "$(panel_frame "$PANEL" 2102 275)" 0 "'$option': memory status button"
    [ "$option" = "-TuneWindow" ] && panel_shot "$PANEL" tw-tuning-page.png
    driver terminate "$pid" >/dev/null || fail "could not end tw"
    driver wait-gone "$PANEL" 5000 >/dev/null || true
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
  # The box reads 120 until the first tick and then counts down a second a tick.
  local first
  first=$(driver item-text "$PANEL" 1072)
  [[ "$first" == "Tidewarden Monitor will close in 120 Seconds." || "$first" == *" 119 Seconds." ]] ||
    fail "countdown at the start: $first"
  driver wait-text "$PANEL" 1072 "close in 119 Seconds." 4000 >/dev/null || fail "the countdown did not go on to 119"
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

test_panel_skinned_controls_draw_as_specified() {
  # The gallery puts bar gauge, line chart, sliders, transparent text and hover
  # buttons through their paces and reads back what they drew.
  local out
  out=$(tw_wine twgallery check) || true
  echo "$out"
  [ -n "$(grep '^ok ' <<<"$out")" ] || fail "the gallery ran no checks"
  expect_eq "$(grep -c '^FAIL' <<<"$out")" 0 "failed control checks"
  expect_eq "$(field failures <<<"$out")" 0 "gallery result"
}

PANEL_RELAUNCH_QUESTION='The requested action required admin rights. Do you want to re-start Tidewarden with admin rights?'

# Starts tw through the limited token; the first argument of its command line
# names some other program. Prints the Windows process id.
panel_start_limited() {  # options...
  local out="$TW_ARTIFACTS/panel-launch.out"
  # Straight into a file, not through a pipe: the started program would hold
  # the pipe open for as long as it runs.
  wine "$(tw_exe twdriver)" limited launch-as 'C:\elsewhere\other.exe' "$(panel_exe_path)" "$@" >"$out" 2>&1 ||
    fail "could not start tw: $(cat "$out")"
  tr -d '\r' <"$out" | field pid
}

test_panel_relaunch_uses_the_program_file_not_its_first_argument() {
  local box first second
  # Without administrative rights "-remove" asks before relaunching; No ends tw.
  first=$(panel_start_limited -remove)
  box=$(driver box "$PANEL" 20000) || fail "no relaunch question"
  expect_eq "$(field text <<<"$box")" "$PANEL_RELAUNCH_QUESTION" "relaunch question"
  expect_eq "$(field pid <<<"$box")" "$first" "process asking"
  driver box-click "$PANEL" 7
  driver wait-gone "$PANEL" 5000 >/dev/null || fail "the question did not close"
  sleep 0.3
  expect_eq "$(driver process-alive "$first" | field alive)" 0 "tw after No"
  ! driver box "$PANEL" 1000 >/dev/null || fail "No started another copy"

  # Yes starts this program file again with the option as typed, then ends this
  # copy. (Under Wine the new copy has no more rights and asks again.)
  first=$(panel_start_limited -remove)
  driver box "$PANEL" 20000 >/dev/null || fail "no relaunch question"
  driver box-click "$PANEL" 6
  box=$(driver box "$PANEL" 20000 "$first") || fail "Yes did not start a new copy"
  second=$(field pid <<<"$box")
  [[ "$(field image <<<"$box" | tr 'A-Z' 'a-z')" == *'\tw.exe' ]] || fail "relaunched program: $(field image <<<"$box")"
  expect_eq "$(field text <<<"$box")" "$PANEL_RELAUNCH_QUESTION" "the new copy got the option"
  expect_eq "$(driver process-alive "$first" | field alive)" 0 "first copy after the relaunch"
  driver box-click "$PANEL" 7
  driver wait-gone "$PANEL" 5000 >/dev/null || true
  sleep 0.3
  expect_eq "$(driver process-alive "$second" | field alive)" 0 "second copy after No"
}

test_panel_elevation_offer_cancel_is_remembered() {
  panel_service_present
  wine reg delete "$TW_USER_SETTINGS_KEY" /v VistaCheckMsgBox /f >/dev/null 2>&1 || true
  trap 'panel_cleanup; wine reg delete "$TW_USER_SETTINGS_KEY" /v VistaCheckMsgBox /f >/dev/null 2>&1 || true' EXIT
  local box
  panel_start_limited >/dev/null
  box=$(driver box "$PANEL" 20000) || fail "no elevation offer"
  # (each line break is "||": the driver shows CR and LF each as "|")
  expect_eq "$(field text <<<"$box")" "Tidewarden requires Administrative Rights to function properly.||Do you want to re-start Tidewarden with admin rights?||||Press Yes to start with Administrative Rights||Press No to skip and continue||Press Cancel to skip and not to show this message again.||" "offer text"
  grep -q '^button 2 ' <<<"$box" && grep -q '^button 6 ' <<<"$box" && grep -q '^button 7 ' <<<"$box" ||
    fail "offer buttons: $box"
  driver box-click "$PANEL" 2
  driver panel-open 20000 >/dev/null || fail "the main window did not open after Cancel"
  expect_eq "$(reg_dword "$TW_USER_SETTINGS_KEY" VistaCheckMsgBox)" 0 "VistaCheckMsgBox after Cancel"
  driver close-window "$PANEL" >/dev/null || fail "tw did not close"
  # The next start without rights goes straight to the main window.
  panel_start_limited >/dev/null
  expect_eq "$(driver panel-open 20000 | field notice)" 0 "notice on the second start"
  ! driver box "$PANEL" 300 >/dev/null || fail "the offer showed again"
  driver close-window "$PANEL" >/dev/null || fail "tw did not close"
}

test_panel_relaunch_refused_before_user_account_control() {
  # On a system of major version 5 the relaunch says it cannot help and the
  # "-remove" run ends without starting anything.
  local version
  version=$(wine winecfg -v 2>/dev/null | tr -d '\r')
  trap "wine winecfg -v ${version:-win7} >/dev/null 2>&1 || true" EXIT
  # (XP as 64-bit Wine knows it: 5.2)
  wine winecfg -v winxp64 >/dev/null 2>&1 || wine winecfg -v winxp >/dev/null 2>&1 ||
    fail "could not switch the reported Windows version"
  local first box
  first=$(panel_start_limited -remove)
  box=$(driver box "$PANEL" 20000) || fail "no message"
  expect_eq "$(field text <<<"$box")" \
    "Tidewarden failed to start with Admin Rights.||Please login with proper user credentials with Admin Rights." \
    "message before user account control"
  driver box-click "$PANEL" 1 || driver box-click "$PANEL" 2 || fail "no OK button: $box"
  driver wait-gone "$PANEL" 5000 >/dev/null || true
  sleep 0.3
  expect_eq "$(driver process-alive "$first" | field alive)" 0 "tw after the message"
  ! driver box "$PANEL" 1000 >/dev/null || fail "something was started after all"
}
# Help from the control panel: its Help button and the F1 key open the help file
# beside the program, maximised, with whatever the system opens .chm files with
# (here the stand-in viewer that records how it was started).
test_panel_help_button_and_f1_open_the_help_file() {
  tray_scratch
  cp "$(tw_exe tw)" "$TRAY_SCRATCH_UNIX/tw.exe"
  if [ -f "$TW_WINDOWS_BUILD/update.dll" ]; then cp "$TW_WINDOWS_BUILD/update.dll" "$TRAY_SCRATCH_UNIX/"; fi
  panel_service_present
  tray_help_viewer_on
  trap 'panel_cleanup; tray_help_viewer_off; rm -rf "$TRAY_SCRATCH_UNIX"' EXIT
  xdotool mousemove 1000 750
  wine "$TRAY_SCRATCH_UNIX/tw.exe" &
  PANEL_PID=$!
  driver panel-open 20000 >/dev/null || fail "the main window did not open"
  local help="launch helpviewer.exe show 3 args \"$TRAY_SCRATCH\\tidewarden.chm\""

  driver command "$PANEL" 1110
  tray_wait_launches 1
  expect_eq "$(tray_launches | sed -n 1p)" "$help" "the Help button"

  # F1 through the keyboard, once a click on the Memory Status page button has
  # made the window active (not a free spot: a press there starts dragging the
  # window); tried a few times, as the focus can take a moment to arrive.
  local origin window attempt i
  origin=$(panel_origin "$PANEL")
  window=$(xdotool search --name "^$PANEL\$" 2>/dev/null | head -n 1) || true
  [ -n "$window" ] || fail "no X window for the main window"
  for attempt in 1 2 3; do
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    xdotool mousemove $((${origin% *} + 80)) $((${origin#* } + 123)) click 1
    sleep 0.5
    echo "F1, attempt $attempt"
    xdotool key F1
    for i in $(seq 1 40); do
      [ "$(tray_launches | wc -l)" -ge 2 ] && break 2
      sleep 0.05
    done
  done
  tray_wait_launches 2
  expect_eq "$(tray_launches | sed -n 2p)" "$help" "F1"
  driver close-window "$PANEL" >/dev/null || fail "the main window did not close"
}
