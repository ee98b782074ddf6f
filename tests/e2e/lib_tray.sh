# The tray monitor twtray in the end-to-end cases (sourced by lib.sh):
# starting and ending it, and a folder of stand-ins that record how the
# programs the monitor (or the control panel's Help) starts were started.

TRAY_PID=''  # the `wine` process running the monitor tray_start started

# A monitor from the build directory (or another copy), waited for until its
# entry is there; ended with the case.
tray_start() {  # [exe]
  on_exit tray_cleanup
  wine "${1:-$(tw_exe twtray)}" >/dev/null 2>&1 &
  TRAY_PID=$!
  driver tray-wait-entry "$TRAY_TITLE" 1 15000 >/dev/null || fail "twtray did not add its entry"
}

tray_stop() {
  driver close "$TRAY_TITLE" >/dev/null 2>&1 || true
}

# At the end of a case: no monitor, no Task Manager it opened, the help viewer
# the system had.
tray_cleanup() {
  driver close "$TRAY_TITLE" >/dev/null 2>&1 || true
  driver close "Task Manager" >/dev/null 2>&1 || true
  [ -z "$TRAY_CHM_CLASS_SAVED" ] || tray_help_viewer_off
  return 0
}

# A folder with blanks in its name holding a copy of twtray and, beside it,
# stand-ins that record how they were started: tw.exe, a help viewer, and decoys
# named like the system's programs, which a search of the monitor's own (and
# current) directory would find first. Removed with the case.
TRAY_SCRATCH_UNIX=""
TRAY_SCRATCH=""
tray_scratch() {
  TRAY_SCRATCH_UNIX="$WINEPREFIX/drive_c/Program Files/Tidewarden Tray Test"
  TRAY_SCRATCH='C:\Program Files\Tidewarden Tray Test'
  rm -rf "$TRAY_SCRATCH_UNIX"
  mkdir -p "$TRAY_SCRATCH_UNIX"
  on_exit 'rm -rf "$TRAY_SCRATCH_UNIX"'
  cp "$(tw_exe twtray)" "$TRAY_SCRATCH_UNIX/twtray.exe"
  local recorder name
  recorder=$(tw_exe twrecorder)
  for name in tw.exe helpviewer.exe net.exe Taskmgr.exe; do cp "$recorder" "$TRAY_SCRATCH_UNIX/$name"; done
  : >"$TRAY_SCRATCH_UNIX/tidewarden.chm"
}

# What the stand-ins recorded, one "launch NAME show N args ..." line each.
tray_launches() {
  [ -f "$TRAY_SCRATCH_UNIX/launches.txt" ] && tr -d '\r' <"$TRAY_SCRATCH_UNIX/launches.txt"
  return 0
}

# Waits until launches.txt has this many lines.
tray_wait_launches() {
  local i
  for i in $(seq 1 100); do
    [ "$(tray_launches | wc -l)" -ge "$1" ] && return 0
    sleep 0.05
  done
  fail "expected $1 launches, got: $(tray_launches)"
}

# The help file opens with the stand-in viewer of tray_scratch for the rest of
# the case; the system's association comes back after it.
TRAY_CHM_CLASS_SAVED=''
TRAY_CHM_CLASS=''
tray_help_viewer_on() {
  TRAY_CHM_CLASS=$(wine reg query 'HKCR\.chm' /ve 2>/dev/null | tr -d '\r' | awk '/REG_SZ/ { print $NF }')
  TRAY_CHM_CLASS_SAVED=1
  on_exit tray_help_viewer_off
  wine reg add 'HKCR\.chm' /ve /d TidewardenTrayTest.chm /f >/dev/null
  wine reg add 'HKCR\TidewardenTrayTest.chm\shell\open\command' /ve \
    /d "\"$TRAY_SCRATCH\\helpviewer.exe\" \"%1\"" /f >/dev/null
}

tray_help_viewer_off() {
  [ -n "$TRAY_CHM_CLASS_SAVED" ] || return 0
  if [ -n "$TRAY_CHM_CLASS" ]; then
    wine reg add 'HKCR\.chm' /ve /d "$TRAY_CHM_CLASS" /f >/dev/null 2>&1 || true
  else
    wine reg delete 'HKCR\.chm' /f >/dev/null 2>&1 || true
  fi
  wine reg delete 'HKCR\TidewardenTrayTest.chm' /f >/dev/null 2>&1 || true
  TRAY_CHM_CLASS_SAVED=''
}
