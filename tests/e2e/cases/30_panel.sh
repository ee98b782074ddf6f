# The control panel tw: its main window, start pages, countdown, keys, system
# menu and About box, on the real program.

test_panel_service_check_notice() {
  if wine sc query "$TW_SERVICE" >/dev/null 2>&1; then
    # Installed: no notice at all on the way to the main window.
    panel_open --as-is --no-wait
    expect_eq "$(driver panel-open 20000 | field notice)" 0 "notice with the service installed"
    return 0
  fi
  # Missing: a plain "Tidewarden" box says so before anything else (the setup
  # dialog that follows is not this case's business).
  panel_open --as-is --no-wait
  local box
  box=$(driver box "$NOTICE_TITLE" 20000) || fail "no notice with the service missing"
  expect_eq "$(field text <<<"$box")" "Tidewarden Service is not installed.||Starting Service Installation dialog..." \
    "notice text"
  grep -q "^button \($IDCANCEL\|$IDOK\) OK$" <<<"$box" || fail "notice buttons: $box"
  tw_screenshot "$TW_ARTIFACTS/service-missing-notice.png"
  doc_shot "$TW_ARTIFACTS/service-missing-notice.png" service-missing-notice.png
  ! driver wait-window panel 0 >/dev/null || fail "the main window opened before the notice was answered"
}

test_panel_main_window_opens_on_memory_status_page() {
  panel_open
  local out children
  out=$(driver panel-open 20000) || fail "the main window did not open"
  expect_eq "$(field size <<<"$out")" "750 550" "main window size"
  expect_eq "$(field page <<<"$out")" "$IDD_MEMORY_STATUS" "page in front"
  expect_eq "$(field notice <<<"$out")" 0 "service notice with the service registered"

  children=$(driver children panel)
  # The status page shown in the page area, and no other page: a page is made
  # when it is first shown, so the others need not exist yet.
  grep -q "^child $IDD_MEMORY_STATUS 1 #32770 166 102 582 420 " <<<"$children" || fail "status page: $children"
  expect_eq "$(grep -c '^child [0-9]* 1 #32770 ' <<<"$children")" 1 "visible pages"
  # The buttons where the window puts them, sized to one frame of their strips.
  local row
  for row in "$ID_PAGE_STATUS 2 110 163 27" "$ID_PAGE_OPTIMIZE 2 145 163 27" "$ID_PAGE_SETTINGS 2 180 163 27" \
    "$ID_PAGE_ADVANCED 2 215 163 27" "$ID_PAGE_DATA_SAFE 2 250 163 27" "$ID_PAGE_FURLEX 2 285 163 27" \
    "$ID_PAGE_TUNING 2 320 163 27" "$ID_UPDATE 2 355 163 27" "$ID_ABOUT 645 80 40 21" \
    "$IDC_HELP_BUTTON 700 80 40 21" "$ID_CLOSE 690 2 55 20" "$IDC_AUTO_CLOSE 188 525 436 18"; do
    grep -q "^child ${row%% *} 1 Button ${row#* } " <<<"$children" || fail "control $row: $(grep "child ${row%% *} " <<<"$children")"
  done
  expect_eq "$(panel_frame panel $ID_PAGE_STATUS $IDB_BUTTON_STATUS)" 1 "memory status button selected"
  expect_eq "$(panel_frame panel $ID_PAGE_OPTIMIZE $IDB_BUTTON_OPTIMIZE)" 0 "optimise button"
  expect_eq "$(panel_frame panel $ID_CLOSE $IDB_BUTTON_CLOSE)" 0 "close button"

  # The pointer over a page button lights it; the tip of the check box shows
  # after resting on it (relayed by the window's pre-translate hook).
  local origin x y
  origin=$(panel_origin)
  x=${origin% *} y=${origin#* }
  xdotool mousemove $((x + 80)) $((y + 193))
  # The pointer's move reaches the window through X and Wine a moment later.
  expect_soon 3 2 "settings button under the pointer" panel_frame panel $ID_PAGE_SETTINGS $IDB_BUTTON_SETTINGS
  xdotool mousemove $((x + 300)) $((y + 534))
  expect_soon 3 0 "settings button after the pointer left" panel_frame panel $ID_PAGE_SETTINGS $IDB_BUTTON_SETTINGS
  local tip=''
  for _ in $(seq 1 30); do
    tip=$(driver tooltip panel | field tip) && [ -n "$tip" ] && break
    sleep 0.1
  done
  [[ "$tip" == "Tidewarden Monitor closes automatically after sometime to save resources."* ]] ||
    fail "check box tip: '$tip'"
  xdotool mousemove 1000 750
  window_shot "$PANEL_TITLE" tw-main.png
}

test_panel_page_options_bring_their_page_forward() {
  # option, page template, page button, its strip
  local row option page button strip out ms pid
  local result="$TW_ARTIFACTS/panel-page-switch.out"
  service_present
  on_exit panel_cleanup
  for row in "memfur $IDD_MEMORY_FURLEX $ID_PAGE_FURLEX $IDB_BUTTON_FURLEX" \
    "-progsettings $IDD_SETTINGS $ID_PAGE_SETTINGS $IDB_BUTTON_SETTINGS" \
    "/DataSafe $IDD_DATA_SAFE $ID_PAGE_DATA_SAFE $IDB_BUTTON_DATA_SAFE" \
    "ADVSETTINGS $IDD_ADVANCED $ID_PAGE_ADVANCED $IDB_BUTTON_ADVANCED" \
    "-TuneWindow $IDD_WINDOWS_TUNING $ID_PAGE_TUNING $IDB_BUTTON_TUNING" \
    "/optimizewnd $IDD_OPTIMIZE $ID_PAGE_OPTIMIZE $IDB_BUTTON_OPTIMIZE"; do
    read -r option page button strip <<<"$row"
    # The driver starts tw itself, so that it sees the main window appear; its
    # output goes to a file (tw would hold a pipe open for its whole run).
    wine "$(tw_exe twdriver)" page-switch "$page" 20000 "$(panel_exe_path)" "$option" >"$result" 2>&1 || true
    out=$(tr -d '\r' <"$result")
    pid=$(field pid <<<"$out")
    expect_eq "$(field page <<<"$out")" "$page" "'$option': page in front"
    expect_eq "$(field first_page <<<"$out")" "$IDD_MEMORY_STATUS" "'$option': page shown first"
    ms=$(field switch_ms <<<"$out")
    [ "$ms" -ge 150 ] && [ "$ms" -le 1500 ] || fail "'$option': page forward after $ms ms, expected about 256"
    expect_eq "$(panel_frame panel "$button" "$strip")" 1 "'$option': its button selected"
    [ "$option" = memfur ] && expect_eq "$(panel_frame panel $ID_PAGE_STATUS $IDB_BUTTON_STATUS)" 0 "'$option': memory status button"
    [ "$option" = "-TuneWindow" ] && window_shot "$PANEL_TITLE" tw-tuning-page.png
    driver terminate "$pid" >/dev/null || fail "could not end tw"
    driver wait-gone panel 5000 >/dev/null || true
  done
}

test_panel_about_alone_ends_the_program() {
  expect_eq "$(driver string "$(panel_exe_path)" $IDS_ABOUTBOX | field text)" "&About Tidewarden" \
    "system menu item text"
  panel_open about
  driver wait-window "$ABOUT_TITLE" 10000 >/dev/null || fail "the About box did not open"
  local about
  about=$(driver children "$ABOUT_TITLE")
  expect_eq "$(awk '$1 == "window" { print $4, $5 }' <<<"$about")" "524 373" "About box size"
  grep -q "^child $IDOK 1 Button 108 262 83 25 " <<<"$about" || fail "About button: $about"
  [ "$(panel_frame "$ABOUT_TITLE" $IDOK $IDB_ABOUT_OK)" != -1 ] || fail "the About button shows no frame of its strip"
  sleep 0.3
  window_shot "$ABOUT_TITLE" tw-about.png
  driver click "$ABOUT_TITLE" $IDOK
  driver wait-gone "$ABOUT_TITLE" 5000 >/dev/null || fail "the About box did not close"
  panel_wait_exit 10
}

# What is wrong with the counts the box showed ("AFTER_MS N" lines, as one
# driver watched it): empty when it read 120 or 119 first, counted down a
# second a tick to 118 at least, started again at 120 once and went on.
countdown_problem() {
  awk 'function wrong(text) { print text; bad = 1; exit }
       NR == 1 { if ($2 != 120 && $2 != 119) wrong("the count starts at " $2)
                 prev = $2; t = $1; low = $2; next }
       { step = $1 - t
         if ($2 == 120 && !again && low <= 118) again = 1
         else if ($2 != prev - 1) wrong("the count went from " prev " to " $2)
         else if (step > (again || $2 < 119 ? 2500 : 4000)) wrong("the count reached " $2 " after " step " ms")
         if (!again && $2 < low) low = $2
         if (again) after++
         prev = $2; t = $1 }
       END { if (bad) exit
             if (low > 118) print "the countdown did not go on to 118"
             else if (!again) print "a page click did not restart the count"
             else if (after < 2) print "the count did not go on after it started again" }'
}

test_panel_countdown_restarts_and_stops() {
  panel_open
  # The box reads 120 until the first tick and then counts down a second a
  # tick; a page click starts it again. One driver watches it throughout: one
  # started for each step could miss a second on a busy machine.
  local watch="$TW_ARTIFACTS/panel-countdown.txt" watcher i counts
  wine "$(tw_exe twdriver)" texts panel $IDC_AUTO_CLOSE 12000 >"$watch" 2>&1 &
  watcher=$!
  on_exit "kill $watcher 2>/dev/null"
  for i in $(seq 1 300); do
    grep -q 'close in 118 Seconds' "$watch" && break
    sleep 0.05
  done
  driver click panel $ID_PAGE_OPTIMIZE
  wait "$watcher" || fail "the driver could not watch the countdown: $(cat "$watch")"
  cat "$watch"
  ! tr -d '\r' <"$watch" | grep -v '^text [0-9]* Tidewarden Monitor will close in [0-9]* Seconds\.$' ||
    fail "the box showed other texts"
  counts=$(tr -d '\r' <"$watch" | sed -n 's/^text \([0-9]*\) .* in \([0-9]*\) Seconds\.$/\1 \2/p')
  expect_eq "$(countdown_problem <<<"$counts")" "" "the countdown"
  expect_eq "$(panel_page)" "$IDD_OPTIMIZE" "page after the click"
  # Unchecking the box hides it for good: no more counting.
  driver click panel $IDC_AUTO_CLOSE
  expect_soon 3 0 "check box after unchecking" driver_field visible state panel $IDC_AUTO_CLOSE
  local before after
  before=$(control_text panel $IDC_AUTO_CLOSE)
  sleep 1.2
  after=$(control_text panel $IDC_AUTO_CLOSE)
  expect_eq "$after" "$before" "check box text after unchecking"
  # The close button ends the control panel.
  driver click panel $ID_CLOSE
  panel_wait_exit 10
}

test_panel_keys_and_system_menu() {
  panel_open
  # Enter never closes the main window.
  driver key panel $VK_RETURN
  sleep 0.5
  driver panel-open 100 >/dev/null || fail "Enter closed the main window"
  # The system menu's About item opens the About box; Escape closes it alone.
  driver syscommand panel $IDM_ABOUTBOX
  driver wait-window "$ABOUT_TITLE" 10000 >/dev/null || fail "the system menu's About item opened nothing"
  driver key "$ABOUT_TITLE" $VK_ESCAPE
  driver wait-gone "$ABOUT_TITLE" 5000 >/dev/null || fail "Escape did not close the About box"
  driver panel-open 100 >/dev/null || fail "closing the About box closed the main window"
  # Escape closes the main window and the program ends.
  driver key panel $VK_ESCAPE
  driver wait-gone panel 5000 >/dev/null || fail "Escape did not close the main window"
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

test_panel_relaunch_uses_the_program_file_not_its_first_argument() {
  local box first second
  # Without administrative rights "-remove" asks before relaunching; No ends tw.
  panel_open --as-is --limited --argv0 'C:\elsewhere\other.exe' --no-wait -remove
  first=$PANEL_WINPID
  box=$(driver box "$PANEL_TITLE" 20000) || fail "no relaunch question"
  expect_eq "$(field text <<<"$box")" "$PANEL_RELAUNCH_QUESTION" "relaunch question"
  expect_eq "$(field pid <<<"$box")" "$first" "process asking"
  driver answer "$PANEL_TITLE" $IDNO 5000 || fail "the question did not close"
  expect_soon 5 0 "tw after No" driver_field alive process-alive "$first"
  ! driver box "$PANEL_TITLE" 1000 >/dev/null || fail "No started another copy"

  # Yes starts this program file again with the option as typed, then ends this
  # copy. (Under Wine the new copy has no more rights and asks again.)
  panel_open --as-is --limited --argv0 'C:\elsewhere\other.exe' --no-wait -remove
  first=$PANEL_WINPID
  driver box "$PANEL_TITLE" 20000 >/dev/null || fail "no relaunch question"
  driver answer "$PANEL_TITLE" $IDYES || fail "the question did not close on Yes"
  box=$(driver box "$PANEL_TITLE" 20000 "$first") || fail "Yes did not start a new copy"
  second=$(field pid <<<"$box")
  [[ "$(field image <<<"$box" | tr 'A-Z' 'a-z')" == *'\tw.exe' ]] || fail "relaunched program: $(field image <<<"$box")"
  expect_eq "$(field text <<<"$box")" "$PANEL_RELAUNCH_QUESTION" "the new copy got the option"
  expect_eq "$(driver process-alive "$first" | field alive)" 0 "first copy after the relaunch"
  driver answer "$PANEL_TITLE" $IDNO 5000 >/dev/null || true
  expect_soon 5 0 "second copy after No" driver_field alive process-alive "$second"
}

test_panel_elevation_offer_cancel_is_remembered() {
  reg_unset "$TW_USER_SETTINGS_KEY" VistaCheckMsgBox
  on_exit 'reg_unset "$TW_USER_SETTINGS_KEY" VistaCheckMsgBox'
  local box
  panel_open --limited --argv0 'C:\elsewhere\other.exe' --no-wait
  box=$(driver box "$PANEL_TITLE" 20000) || fail "no elevation offer"
  # (each line break is "||": the driver shows CR and LF each as "|")
  expect_eq "$(field text <<<"$box")" "Tidewarden requires Administrative Rights to function properly.||Do you want to re-start Tidewarden with admin rights?||||Press Yes to start with Administrative Rights||Press No to skip and continue||Press Cancel to skip and not to show this message again.||" "offer text"
  grep -q "^button $IDCANCEL " <<<"$box" && grep -q "^button $IDYES " <<<"$box" && grep -q "^button $IDNO " <<<"$box" ||
    fail "offer buttons: $box"
  driver answer "$PANEL_TITLE" $IDCANCEL || fail "the offer did not close on Cancel"
  driver panel-open 20000 >/dev/null || fail "the main window did not open after Cancel"
  expect_eq "$(reg_dword "$TW_USER_SETTINGS_KEY" VistaCheckMsgBox)" 0 "VistaCheckMsgBox after Cancel"
  panel_close
  # The next start without rights goes straight to the main window.
  panel_open --limited --argv0 'C:\elsewhere\other.exe' --no-wait
  expect_eq "$(driver panel-open 20000 | field notice)" 0 "notice on the second start"
  ! driver box "$PANEL_TITLE" 300 >/dev/null || fail "the offer showed again"
  panel_close
}

test_panel_relaunch_refused_before_user_account_control() {
  # On a system of major version 5 the relaunch says it cannot help and the
  # "-remove" run ends without starting anything.
  local version
  version=$(wine winecfg -v 2>/dev/null | tr -d '\r')
  on_exit "wine winecfg -v ${version:-win7} >/dev/null 2>&1"
  # (XP as 64-bit Wine knows it: 5.2)
  wine winecfg -v winxp64 >/dev/null 2>&1 || wine winecfg -v winxp >/dev/null 2>&1 ||
    fail "could not switch the reported Windows version"
  local first box
  panel_open --as-is --limited --argv0 'C:\elsewhere\other.exe' --no-wait -remove
  first=$PANEL_WINPID
  box=$(driver box "$PANEL_TITLE" 20000) || fail "no message"
  expect_eq "$(field text <<<"$box")" \
    "Tidewarden failed to start with Admin Rights.||Please login with proper user credentials with Admin Rights." \
    "message before user account control"
  local ok
  ok=$(awk '$1 == "button" && $3 == "OK" { print $2; exit }' <<<"$box")
  [ -n "$ok" ] || fail "no OK button: $box"
  driver answer "$PANEL_TITLE" "$ok" 5000 >/dev/null || true
  expect_soon 5 0 "tw after the message" driver_field alive process-alive "$first"
  ! driver box "$PANEL_TITLE" 1000 >/dev/null || fail "something was started after all"
}
# Help from the control panel: its Help button and the F1 key open the help file
# beside the program, maximised, with whatever the system opens .chm files with
# (here the stand-in viewer that records how it was started).
test_panel_help_button_and_f1_open_the_help_file() {
  tray_scratch
  cp "$(tw_exe tw)" "$TRAY_SCRATCH_UNIX/tw.exe"
  if [ -f "$TW_WINDOWS_BUILD/update.dll" ]; then cp "$TW_WINDOWS_BUILD/update.dll" "$TRAY_SCRATCH_UNIX/"; fi
  tray_help_viewer_on
  xdotool mousemove 1000 750
  panel_open --exe "$TRAY_SCRATCH_UNIX/tw.exe"
  local help="launch helpviewer.exe show 3 args \"$TRAY_SCRATCH\\tidewarden.chm\""

  driver command panel $IDC_HELP_BUTTON
  tray_wait_launches 1
  expect_eq "$(tray_launches | sed -n 1p)" "$help" "the Help button"

  # F1 through the keyboard, once a click on the Memory Status page button has
  # made the window active (not a free spot: a press there starts dragging the
  # window); tried a few times, as the focus can take a moment to arrive.
  local origin window attempt i
  origin=$(panel_origin)
  window=$(x_window "$PANEL_TITLE")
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
  panel_close
}
