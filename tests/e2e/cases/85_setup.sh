# The control panel's service setup dialog: "tw -install" and "tw -remove" with
# the real service manager, tray monitor and Run value. Each case leaves no
# service, no tray monitor and no Run value behind.

# State of the service: 1 stopped ... 4 running; "none" when it is not installed.
setup_service_state() {
  local state
  state=$(wine sc query "$TW_SERVICE" 2>/dev/null | tr -d '\r' | awk '$1 == "STATE" { print $3; exit }' || true)
  echo "${state:-none}"
}

setup_clean() {
  if [ "$(setup_service_state)" != none ]; then tw_wine twsrv -remove >/dev/null 2>&1 || true; fi
  driver close "$TRAY_TITLE" >/dev/null 2>&1 || true
  reg_unset "$TW_RUN_KEY" Tidewarden
}

setup_case_begin() {
  on_exit setup_clean
  setup_clean
  [ "$(setup_service_state)" = none ] || fail "the service is still installed before the case"
  # The driver finds the dialog by its title: one left open by an earlier case
  # would be taken for this case's.
  driver wait-gone "$SETUP_TITLE" 5000 >/dev/null || fail "a setup dialog from before this case is still open"
}

# Starts tw (this copy of it) with arguments, not waiting for a window.
setup_run_tw() {  # exe args...
  local exe=$1
  shift
  panel_open --as-is --exe "$exe" --no-wait "$@"
}

# Waits until the dialog shows its OK button (the work is done), at most 90 s.
setup_wait_done() {
  local i
  for i in $(seq 1 450); do
    [ "$(driver state "$SETUP_TITLE" $IDOK 2>/dev/null | field visible)" = 1 ] && return 0
    sleep 0.2
  done
  tw_screenshot "$TW_ARTIFACTS/${FUNCNAME[1]}-stuck.png"
  fail "the setup dialog did not finish"
}

# The dialog's progress lines, one per line.
setup_lines() { driver list "$SETUP_TITLE" $IDC_SETUP_LIST | sed -n 's/^item //p'; }

# Compares the dialog's progress lines with these (and keeps them in the log).
setup_expect_lines() {  # what lines...
  local what=$1 lines
  shift
  lines=$(setup_lines)
  echo "$lines"
  expect_eq "$lines" "$(printf '%s\n' "$@")" "$what"
}

setup_press_ok() {
  driver click "$SETUP_TITLE" $IDOK || fail "no OK button"
  driver wait-gone "$SETUP_TITLE" 10000 >/dev/null || fail "the setup dialog did not close on OK"
}

# Closes the main window that follows an installation and waits for tw to end.
setup_close_panel() {
  driver wait-window panel 20000 || fail "no main window after the setup dialog"
  driver close panel || fail "the main window did not close"
  panel_wait_exit 30
}

test_setup_dialog_installs_the_service_and_starts_the_tray_monitor() {
  setup_case_begin
  setup_run_tw "$(tw_exe tw)" -install
  driver wait-window "$SETUP_TITLE" 20000 || fail "no setup dialog"
  expect_eq "$(driver state "$SETUP_TITLE" $IDOK | field visible)" 0 "OK hidden while the work goes on"
  setup_wait_done
  tw_screenshot "$TW_ARTIFACTS/setup-install.png"
  doc_shot "$TW_ARTIFACTS/setup-install.png" setup-dialog-install.png
  setup_expect_lines "the progress lines of a fresh installation" \
    "Initializing Tidewarden Service Setup ..." "Installing Tidewarden Service..." \
    "Tidewarden Service successfully installed..." "Starting Tidewarden Service.." "Starting Tidewarden Tray Icon..." \
    "Press OK to continue"

  expect_eq "$(setup_service_state)" 4 "the service runs"
  local image
  image=$(wine reg query "$TW_SERVICE_KEY" /v ImagePath 2>/dev/null | tr -d '\r' | sed -n 's/.*REG_[A-Z_]*SZ *//p')
  expect_eq "$image" "\"$(winepath -w "$(tw_exe twsrv)")\"" "the registered program: twsrv.exe beside tw.exe, quoted"
  driver wait-window "$TRAY_TITLE" 10000 || fail "the tray monitor was not started"
  setup_press_ok
  setup_close_panel

  # Again, over the service that is installed and running now.
  setup_run_tw "$(tw_exe tw)" -install
  driver wait-window "$SETUP_TITLE" 20000 || fail "no setup dialog the second time"
  setup_wait_done
  setup_expect_lines "the progress lines of an installation over an old service" \
    "Initializing Tidewarden Service Setup ..." "Old service installed. Removing old service..." \
    "Deleted the old installed Service." "Now installing the new Service again." "Please wait..." \
    "Installing Tidewarden Service..." "Tidewarden Service successfully installed..." "Starting Tidewarden Service.." \
    "Starting Tidewarden Tray Icon..." "Press OK to continue"
  expect_eq "$(setup_service_state)" 4 "the new service runs"
  setup_press_ok
  setup_close_panel
}

test_setup_dialog_removes_the_service_run_value_tray_and_panels() {
  setup_case_begin
  tw_wine twsrv -install >/dev/null
  [ "$(setup_service_state)" = 4 ] || tw_wine twsrv -start >/dev/null
  expect_eq "$(setup_service_state)" 4 "the service runs before the removal"
  wine "$(tw_exe twtray)" >/dev/null 2>&1 &
  driver wait-window "$TRAY_TITLE" 10000 || fail "the tray monitor did not start"
  wine reg add "$TW_RUN_KEY" /v Tidewarden /t REG_SZ /d "$(winepath -w "$(tw_exe twtray)")" /f >/dev/null
  # A control panel that is open is asked to close too.
  panel_open --as-is
  local panel=$PANEL_PID

  setup_run_tw "$(tw_exe tw)" -remove
  driver wait-window "$SETUP_TITLE" 20000 || fail "no setup dialog"
  setup_wait_done
  tw_screenshot "$TW_ARTIFACTS/setup-remove.png"
  setup_expect_lines "the progress lines of a removal" \
    "Initializing Tidewarden Service Setup ..." "Tidewarden Service removed successfully" \
    "Press OK to continue"
  expect_eq "$(setup_service_state)" none "the service after the removal"
  expect_eq "$(reg_value "$TW_RUN_KEY" Tidewarden || true)" "" "the Run value after the removal"
  driver wait-gone "$TRAY_TITLE" 10000 >/dev/null || fail "the tray monitor is still there"
  driver wait-gone panel 10000 >/dev/null || fail "the other control panel is still there"
  wait "$panel" || true
  setup_press_ok
  panel_wait_exit 30
}

test_setup_dialog_remove_without_a_service_still_cleans_up() {
  setup_case_begin
  wine "$(tw_exe twtray)" >/dev/null 2>&1 &
  driver wait-window "$TRAY_TITLE" 10000 || fail "the tray monitor did not start"
  wine reg add "$TW_RUN_KEY" /v Tidewarden /t REG_SZ /d "$(winepath -w "$(tw_exe twtray)")" /f >/dev/null

  setup_run_tw "$(tw_exe tw)" -remove
  driver wait-window "$SETUP_TITLE" 20000 || fail "no setup dialog"
  setup_wait_done
  setup_expect_lines "the progress lines without a service" \
    "Initializing Tidewarden Service Setup ..." "Tidewarden Service not installed.." \
    "Press OK to continue"
  expect_eq "$(reg_value "$TW_RUN_KEY" Tidewarden || true)" "" "the Run value"
  driver wait-gone "$TRAY_TITLE" 10000 >/dev/null || fail "the tray monitor is still there"
  setup_press_ok
  panel_wait_exit 30
}

test_setup_dialog_never_takes_the_service_from_the_current_directory() {
  setup_case_begin
  # tw alone in a folder of its own; the current directory holds a twsrv.exe.
  local alone
  alone="$(winepath -u 'C:\')tw-setup-alone"
  rm -rf "$alone"
  on_exit "rm -rf '$alone'"
  mkdir -p "$alone"
  cp "$(tw_exe tw)" "$TW_WINDOWS_BUILD/update.dll" "$alone/"
  panel_open --as-is --dir "$TW_WINDOWS_BUILD" --exe "$alone/tw.exe" --no-wait -install

  # Asked for the service file instead; the user cancels.
  driver wait-window "Open" 20000 || fail "no file dialog asking for the service file"
  tw_screenshot "$TW_ARTIFACTS/setup-file-dialog.png"
  doc_shot "$TW_ARTIFACTS/setup-file-dialog.png" setup-file-dialog.png
  driver command "Open" $IDCANCEL || fail "the file dialog could not be cancelled"

  driver wait-window "$SETUP_TITLE" 20000 || fail "no setup dialog"
  setup_wait_done
  setup_expect_lines "the progress lines without a service file" \
    "Initializing Tidewarden Service Setup ..." \
    'Tidewarden Service file "twsrv.exe" not found in current path.' "Installation will not continue.." \
    "Press OK to continue"
  expect_eq "$(setup_service_state)" none "the service"
  [ ! -e "$alone/TWSrv.exe" ] || fail "a service file was copied without being chosen"
  setup_press_ok
  setup_close_panel
}

# tw and twsrv in a folder every user may write (Wine reports mode 0777 so):
# the dialog registers nothing and says where to install instead.
SETUP_OPEN_DIR=""
test_setup_dialog_refuses_a_service_file_others_can_change() {
  setup_case_begin
  SETUP_OPEN_DIR="$WINEPREFIX/drive_c/tw-open-setup"
  on_exit 'rm -rf "$SETUP_OPEN_DIR"'
  rm -rf "$SETUP_OPEN_DIR"
  mkdir -p "$SETUP_OPEN_DIR"
  cp "$(tw_exe tw)" "$(tw_exe twsrv)" "$TW_WINDOWS_BUILD/update.dll" "$SETUP_OPEN_DIR/"
  chmod 0777 "$SETUP_OPEN_DIR"
  setup_run_tw 'C:\tw-open-setup\tw.exe' -install
  driver wait-window "$SETUP_TITLE" 20000 || fail "no setup dialog"
  setup_wait_done
  setup_expect_lines "the progress lines for a folder everyone may write" \
    "Initializing Tidewarden Service Setup ..." \
    'Tidewarden Service is not registered from "C:\tw-open-setup\twsrv.exe": users other than administrators can change it or its folder.' \
    "Install Tidewarden in a folder only administrators can change, such as Program Files." \
    "Installation will not continue.." "Press OK to continue"
  expect_eq "$(setup_service_state)" none "the service"
  driver wait-gone "$TRAY_TITLE" 2000 >/dev/null || fail "the tray monitor was started"
  setup_press_ok
  setup_close_panel
}
