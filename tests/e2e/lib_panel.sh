# The control panel tw in the end-to-end cases (sourced by lib.sh): one way to
# start it, with the options the cases need, and to close or end it; its pages
# and their controls, tips and pictures.
#
# The driver names the main window `panel` and a page `page:ID` (ID its
# template: page:$IDD_ADVANCED); a message box of the control panel goes by
# its title, $PANEL_TITLE.

PANEL_PID=''     # the `wine` process running the control panel panel_open started
PANEL_WINPID=''  # its Windows process id, when the driver started it (--limited)
PANEL_RC=''      # its exit code, once panel_wait_exit has seen it end

# Starts the control panel; whatever happens in the case, it does not outlive
# the case. By default the service is registered first (so that start-up goes
# straight to the main window) and panel_open waits until the main window shows.
#   --as-is        the machine as it is: no service registered for the case
#   --limited      through the linked limited token (without administrative
#                  rights); --argv0 PATH puts PATH first on its command line
#   --exe PATH     another copy of tw (a Unix or a Windows path)
#   --dir DIR      started from this working directory
#   --page ID      waits until page ID is in front instead
#   --no-wait      returns at once (a dialog or message box comes first)
#   --relay LOG    runs it with WINEDEBUG=+relay, its trace into LOG (see
#                  relay_include)
# The remaining arguments go to tw.
panel_open() {  # [options] [tw arguments...]
  local as_is='' limited='' argv0='' exe='' dir='' page='' wait=1 relay=''
  while [ $# -gt 0 ]; do
    case $1 in
      --as-is) as_is=1 ;;
      --limited) limited=1 ;;
      --argv0) argv0=$2 && shift ;;
      --exe) exe=$2 && shift ;;
      --dir) dir=$2 && shift ;;
      --page) page=$2 && shift ;;
      --no-wait) wait='' ;;
      --relay) relay=$2 && shift ;;
      --) shift && break ;;
      *) break ;;
    esac
    shift
  done
  on_exit panel_cleanup
  [ -n "$as_is" ] || service_present
  exe=${exe:-$(tw_exe tw)}
  PANEL_PID='' PANEL_WINPID='' PANEL_RC=''
  if [ -n "$limited" ]; then
    local out="$TW_ARTIFACTS/panel-start.out" program
    program=$(winepath -w "$exe")
    # Straight into a file, not through a pipe: the started program would hold
    # the pipe open for as long as it runs.
    wine "$(tw_exe twdriver)" limited start-as "${argv0:-$program}" "$program" "$@" >"$out" 2>&1 ||
      fail "could not start tw: $(cat "$out")"
    PANEL_WINPID=$(tr -d '\r' <"$out" | field pid)
  elif [ -n "$relay" ]; then
    (cd "${dir:-.}" && WINEDEBUG=+relay exec wine "$exe" "$@" 2>"$relay") &
    PANEL_PID=$!
  else
    (cd "${dir:-.}" && exec wine "$exe" "$@") &
    PANEL_PID=$!
  fi
  [ -n "$wait" ] || return 0
  if [ -n "$page" ]; then
    driver wait-window "page:$page" 20000 || fail "page $page did not come forward (tw $*)"
  else
    driver panel-open 20000 >/dev/null || fail "the main window did not open (tw $*)"
  fi
}

# Waits until the control panel panel_open started has ended; its exit code
# in PANEL_RC.
panel_wait_exit() {  # seconds
  local i
  for i in $(seq 1 $(($1 * 20))); do
    if [ -n "$PANEL_PID" ] && ! kill -0 "$PANEL_PID" 2>/dev/null; then
      PANEL_RC=0
      wait "$PANEL_PID" 2>/dev/null || PANEL_RC=$?
      PANEL_PID=''
      return 0
    fi
    if [ -n "$PANEL_WINPID" ] && ! panel_winpid_alive; then
      PANEL_WINPID=''
      return 0
    fi
    [ -n "$PANEL_PID$PANEL_WINPID" ] || return 0
    sleep 0.05
  done
  fail "tw is still running"
}

# Whether the control panel started through the driver still runs: its
# process id still names a tw (Wine soon hands a free id to another process,
# which must not be ended in its place).
panel_winpid_alive() {
  local out
  out=$(driver process-alive "$PANEL_WINPID")
  [ "$(field alive <<<"$out")" = 1 ] && [[ "$(field image <<<"$out" | tr 'A-Z' 'a-z')" == *'\tw.exe' ]]
}

# Closes the main window as the user would and waits until tw has ended.
panel_close() {
  driver close panel || fail "the main window did not close"
  panel_wait_exit 10
}

# Ends the control panel panel_open started at once (the case is over with it).
panel_kill() {
  if [ -n "$PANEL_PID" ]; then
    kill "$PANEL_PID" 2>/dev/null || true
    wait "$PANEL_PID" 2>/dev/null || true
    PANEL_PID=''
  fi
  if [ -n "$PANEL_WINPID" ]; then
    if panel_winpid_alive; then driver terminate "$PANEL_WINPID" >/dev/null 2>&1 || true; fi
    PANEL_WINPID=''
  fi
  driver wait-gone panel 5000 >/dev/null || true
}

# At the end of a case: the control panel it started, and any other left
# open (a relaunched copy; one that waits in a message box).
panel_cleanup() {
  panel_kill
  driver end panel 3000 >/dev/null 2>&1 || true
  driver end "$PANEL_TITLE" 1000 >/dev/null 2>&1 || true
  return 0
}

PANEL_EXE_PATH=''
panel_exe_path() {
  [ -n "$PANEL_EXE_PATH" ] || PANEL_EXE_PATH=$(winepath -w "$(tw_exe tw)")
  echo "$PANEL_EXE_PATH"
}

# The page in front of the main window.
panel_page() { driver panel-open 1000 | field page; }

# Shows a page through its button's command and waits until it is in front.
panel_show() {  # command page
  driver command panel "$1"
  driver wait-window "page:$2" 5000 || fail "command $1 did not bring page $2 forward"
}

# What a skinned button shows: 0 normal, 1 pressed, 2 highlighted, -1 none.
panel_frame() {  # window control bitmap
  driver shows "$1" "$2" "$(panel_exe_path)" "$3" | field frame
}

# The main window's position on the screen: "x y".
panel_origin() { driver children panel | awk '$1 == "window" { print $2, $3 }'; }

# The control panel's tooltip once the pointer has rested at a point of the
# screen ("tip TEXT" and "width N"; "tip" alone when none showed); the
# pointer goes out of the way again after.
tip_at() {  # x y [tries of 0.1 s]
  local out='' i
  xdotool mousemove "$1" "$2"
  for i in $(seq 1 "${3:-40}"); do
    out=$(driver tooltip panel 2>/dev/null) && [ -n "$(field tip <<<"$out")" ] && break
    sleep 0.1
  done
  xdotool mousemove 1000 750
  sleep 0.5
  echo "$out"
}

# The same at a point of the page in front (page (0, 0) is at (166, 102) of
# the main window).
tip_at_page_point() {  # page-x page-y [tries]
  local origin
  origin=$(panel_origin)
  tip_at $((${origin% *} + 166 + $1)) $((${origin#* } + 102 + $2)) "${3:-40}"
}

# The same over the centre of a control, the pointer coming from elsewhere.
tip_over() {  # window control
  local centre
  xdotool mousemove 5 5
  sleep 0.2
  centre=$(driver state "$1" "$2" | field centre)
  [ -n "$centre" ] || fail "control $2 of $1 is not on the screen"
  tip_at ${centre% *} ${centre#* }
}

# Fails unless the texts of these controls fit them in the font (the main
# window gives every control Tahoma, 13 pixels).
expect_texts_fit() {  # window face height controls...
  local out
  out=$(driver fits "$@") || fail "$1: texts that do not fit: $(grep '^fit [0-9]* 0 ' <<<"$out")"
}

# The relaunch question the control panel asks before an action that needs
# administrative rights.
PANEL_RELAUNCH_QUESTION='The requested action required admin rights. Do you want to re-start Tidewarden with admin rights?'
