# Helpers for the end-to-end cases. run.sh sources this file, then each case
# file in turn, each in a shell of its own, and runs that file's cases (shell
# functions named test_*) in the order the file defines them, each in a
# subshell with `set -e`: any failing command fails the case. A case sets up
# what it needs and puts back what it changed (on_exit); it uses what this file
# and the lib_*.sh files below define, and helpers of its own file, never those
# of another case file.
#
#   lib.sh          checks, programs and the driver, the registry, clean-up,
#                   resource names, windows' pictures, the service
#   wine_env.sh     (sourced by run.sh first) the prefix, Xvfb, tw_screenshot
#   lib_panel.sh    the control panel: panel_open, panel_close, its pages
#   lib_tray.sh     the tray monitor and the stand-ins for what it starts
#   lib_update.sh   the update check's web server, releases and signing key
#   lib_installer.sh  fresh prefixes for installations and what they leave
#
# Controls, commands and pictures go by the programs' resource names:
# $IDC_MODE_CUSTOM, $ID_PAGE_SETTINGS, $IDD_ADVANCED, $ID_TRAY_EXIT ... (the
# build writes them from resources/resource_tw.h and resource_twtray.h into
# resource_ids.sh beside the test programs). A misspelt name is an unset
# variable, which ends the case. The driver's own commands: `twdriver help`.

TW_E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# shellcheck source=/dev/null
. "$TW_WINDOWS_BUILD/tests/e2e/resource_ids.sh" ||
  { echo "e2e: no resource names in $TW_WINDOWS_BUILD/tests/e2e: build the tests first" >&2; return 1; }

TW_SETTINGS_KEY='HKLM\Software\Quenvolt\Tidewarden'
TW_USER_SETTINGS_KEY='HKCU\Software\Quenvolt\Tidewarden'
TW_RUN_KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Run'
TW_SERVICE='Tidewarden Service'
TW_SERVICE_KEY='HKLM\System\CurrentControlSet\Services\Tidewarden Service'

# Window titles: the control panel and its message boxes, its About box and
# setup dialog, the notice it shows without a service, the tray monitor.
PANEL_TITLE='Quenvolt Tidewarden'
ABOUT_TITLE='About Tidewarden'
SETUP_TITLE='Tidewarden Setup ....'
NOTICE_TITLE='Tidewarden'
TRAY_TITLE='Tidewarden Tray Icon'

# The system's numbers the cases use: message-box buttons, virtual keys, mouse
# messages, service states, and the service's own control codes.
IDOK=1 IDCANCEL=2 IDYES=6 IDNO=7
VK_RETURN=13 VK_ESCAPE=27 VK_RIGHT=39
WM_LBUTTONDOWN=0x201 WM_RBUTTONUP=0x205
SERVICE_STOPPED=1 SERVICE_RUNNING=4
SERVICE_CONTROL_STOP=1 TW_CONTROL_STATUS=128 TW_CONTROL_RELOAD=144

# Ends the case (each case runs in its own subshell).
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

expect_eq() {  # actual expected what
  if [ "$1" != "$2" ]; then
    fail "$3: expected '$2', got '$1'"
  fi
}

# Fails unless COMMAND prints what is expected within the seconds given (asked
# again every 0.1 s): for what a program does a moment after a click or an
# answer, which takes longer on a busy machine.
expect_soon() {  # seconds expected what command [argument...]
  local seconds=$1 want=$2 what=$3 got='' i
  shift 3
  for i in $(seq 1 $((seconds * 10))); do
    got=$("$@") || true
    [ "$got" = "$want" ] && return 0
    sleep 0.1
  done
  fail "$what: expected '$want', got '$got'"
}

# A field of what a driver command prints.
driver_field() {  # field command [argument...]
  local key=$1
  shift
  driver "$@" | field "$key"
}

# Runs COMMAND when the case ends, however it ends: the commands given run
# last first, each once, and never fail the case.
TW_ON_EXIT=()
on_exit() {  # command
  local each
  for each in "${TW_ON_EXIT[@]}"; do [ "$each" = "$1" ] && return 0; done
  TW_ON_EXIT+=("$1")
  trap tw_run_on_exit EXIT
}
tw_run_on_exit() {
  local i
  for ((i = ${#TW_ON_EXIT[@]} - 1; i >= 0; i--)); do
    eval "${TW_ON_EXIT[i]}" || true
  done
  TW_ON_EXIT=()
}

# Path of a built program: tw_exe twsrv → .../twsrv.exe
tw_exe() {
  if [ -f "$TW_WINDOWS_BUILD/$1.exe" ]; then echo "$TW_WINDOWS_BUILD/$1.exe"; else echo "$TW_WINDOWS_BUILD/tests/e2e/$1.exe"; fi
}

# Runs a program under Wine; its output without carriage returns.
tw_wine() {
  local exe=$1 rc=0
  shift
  wine "$(tw_exe "$exe")" "$@" | tr -d '\r' || rc=$?
  # A program ended by a signal (Wine's own start failing, the system killing
  # it) says so in the case's log: its output alone would only be missing.
  [ "$rc" -lt 128 ] || echo "$exe $*: ended by signal $((rc - 128))" >&2
  return "$rc"
}

driver() { tw_wine twdriver "$@"; }

# The value of "key value" line KEY in the text on standard input.
field() { awk -v k="$1" '$1 == k { $1 = ""; sub(/^ /, ""); print; exit }'; }

# A control's text as the driver's `state` shows it, without the brackets
# that keep a trailing blank.
control_text() {  # window control
  driver state "$1" "$2" | sed -n 's/^text \[\(.*\)\]$/\1/p'
}

# A field of one control's line in the output of `driver children`:
# visible, class, x, y, w, h, enabled, checked, pos, min, max or text.
child_field() {  # listing id key
  awk -v id="$2" -v k="$3" '
    $1 == "child" && $2 == id {
      if (k == "visible") print $3; else if (k == "class") print $4
      else if (k == "x") print $5; else if (k == "y") print $6; else if (k == "w") print $7; else if (k == "h") print $8
      else if (k == "text") print substr($0, index($0, " text=") + 6)
      else for (i = 9; i <= NF; i++) { split($i, a, "="); if (a[1] == k) { print a[2]; break } }
      exit
    }' <<<"$1"
}

# Fails unless the window has gone within the time (default 5 s).
expect_gone() {  # window [ms]
  driver wait-gone "$1" "${2:-5000}" >/dev/null || fail "'$1' is still there"
}

# Waits until a process started in the background has ended; fails after the
# time given.
wait_pid_gone() {  # pid seconds
  local i
  for i in $(seq 1 $(($2 * 10))); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.1
  done
  fail "process $1 still runs after $2 s"
}

# "TYPE DATA" of a registry value, empty when the value does not exist.
reg_value() {  # key name
  wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' |
    awk -v n="$2" 'tolower($1) == tolower(n) { print $2, $3; exit }'
}

# A REG_DWORD value in decimal; fails when the value is missing or of another type.
reg_dword() {  # key name
  local value
  value=$(reg_value "$1" "$2")
  case "$value" in
    "REG_DWORD "*) printf '%d\n' "${value#REG_DWORD }" ;;
    *) fail "$1\\$2 is not a REG_DWORD: '$value'" ;;
  esac
}

# What reg says goes to a file, never a pipe: the first program of a Wine session
# starts the service manager and the devices, which keep its output open.
# Asked twice: Wine's reg has been seen to fail once on a loaded machine, with
# nothing of the programs under test involved; the first failure stays in the
# case's log.
reg_set() {  # key name dword
  local out="$TW_ARTIFACTS/reg-add.out" rc=0 try
  for try in 1 2; do
    wine reg add "$1" /v "$2" /t REG_DWORD /d "$3" /f >"$out" 2>&1 && return 0 || rc=$?
    [ "$try" = 2 ] || echo "reg add $1\\$2 failed once (status $rc: $(tr -d '\r' <"$out" | tr '\n' ' ')); asking again" >&2
    [ "$try" = 2 ] || sleep 1
  done
  fail "could not set $1\\$2 (status $rc: $(tr -d '\r' <"$out" | tr '\n' ' '))"
}

reg_unset() {  # key name
  wine reg delete "$1" /v "$2" /f >/dev/null 2>&1 || true
}

reg_delete_key() { wine reg delete "$1" /f >/dev/null 2>&1 || true; }

# Waits (2 s at most) until a REG_DWORD holds the value: the programs write
# their settings as they handle a click, not before the click returns.
wait_dword() {  # key name value what
  local value='' i
  for i in $(seq 1 40); do
    value=$(reg_value "$1" "$2")
    [ "$value" = "REG_DWORD $(printf '0x%x' "$3")" ] && return 0
    sleep 0.05
  done
  fail "$4: expected $2 = $3, found '$value'"
}

# Wine's relay trace of these functions (names separated by ";") for the rest
# of the case, for the programs started with WINEDEBUG=+relay.
relay_include() {  # functions
  wine reg add 'HKCU\Software\Wine\Debug' /v RelayInclude /t REG_SZ /d "$1" /f >/dev/null
  on_exit relay_include_off
}
relay_include_off() { wine reg delete 'HKCU\Software\Wine\Debug' /v RelayInclude /f >/dev/null 2>&1 || true; }

# The state `sc query` reports (RUNNING, STOPPED ...), "none" without a service.
service_state() {
  local state
  state=$(wine sc query "$TW_SERVICE" 2>/dev/null | tr -d '\r' | awk '$1 == "STATE" { print $4; exit }' || true)
  echo "${state:-none}"
}

# Stops and deletes the service, whoever registered it.
service_remove() {
  wine net stop "$TW_SERVICE" >/dev/null 2>&1 || true
  wine sc delete "$TW_SERVICE" >/dev/null 2>&1 || true
}

# The service registered (not started) for the rest of the case, so that the
# control panel starts without its notice; removed again at the end when this
# case registered it.
service_present() {
  wine sc query "$TW_SERVICE" >/dev/null 2>&1 && return 0
  driver service-register "$(winepath -w "$(tw_exe twsrv)")" >/dev/null || fail "could not register the service"
  on_exit service_remove
}

# Stops the service when it runs, and waits until it has.
service_stop() {
  wine net stop "$TW_SERVICE" >/dev/null 2>&1 || true
  driver service-wait $SERVICE_STOPPED 10000 >/dev/null || fail "the service did not stop"
}

# The service's reports to the event log. This Wine keeps no event log: it
# prints each report on its debug channels instead, the source as
# RegisterEventSourceW opens it and the report's type and message number on the
# advapi fixme channel, each insertion string on the eventlog channel. A service
# is started by services.exe, which takes its environment and its standard error
# from the first program of a wineserver session and hands both on to every
# service it starts; so the reports are watched in a session started afresh
# with those channels on and their output in a file. The session ends with the
# case (everything of the prefix is ended), and the next case gets a new one.
service_events_watch() {
  SERVICE_EVENTS_TRACE="$TW_ARTIFACTS/${FUNCNAME[1]}-event-reports.txt"
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  on_exit service_events_end
  # The persistent server first: `wineserver -p` given to a running server
  # changes nothing, and a server that is not persistent ends (and the services
  # with it) a few seconds after the last program.
  wineserver -p 2>/dev/null || true
  WINEDEBUG=-all,fixme+advapi,+eventlog wine cmd /c exit >/dev/null 2>"$SERVICE_EVENTS_TRACE" </dev/null ||
    fail "no Wine session for the event reports"
}
service_events_end() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  wineserver -p 2>/dev/null || true
}

# The reports so far, one line each: "SOURCE TYPE ID STRING|STRING|..." with
# TYPE information, warning or error and ID the message number (0x4000000A).
service_events() {
  tr -d '\r' <"$SERVICE_EVENTS_TRACE" | awk '
    function text(line) { sub(/^[^ ]* L"/, "", line); sub(/"$/, "", line); return line }
    {
      split($0, head, ":"); thread = head[1]
      if ($0 ~ /:fixme:advapi:RegisterEventSourceW /) {
        name = $0; sub(/^[^"]*"/, "", name); sub(/"\).*$/, "", name); source[thread] = name
      } else if ($0 ~ /:fixme:advapi:ReportEventW /) {
        args = $0; sub(/^[^(]*\(/, "", args); split(args, arg, ",")
        kind = arg[2] == "0x0001" ? "error" : arg[2] == "0x0002" ? "warning" : "information"
        report[thread] = source[thread] " " kind " " arg[4] " "; strings[thread] = 0
      } else if ($0 ~ /:eventlog:ReportEventW L"/ && thread in report) {
        report[thread] = report[thread] (strings[thread]++ ? "|" : "") text($0)
      } else if ($0 ~ /:fixme:advapi:DeregisterEventSource / && thread in report) {
        print report[thread]; delete report[thread]
      }
    }'
}

# Waits (at most the seconds given) for the first report with this message
# number and prints it; fails without one.
service_event_wait() {  # id seconds
  local line i
  for i in $(seq 1 $(($2 * 5))); do
    line=$(service_events | awk -v id="$1" '$3 == id { print; exit }')
    [ -n "$line" ] && { echo "$line"; return 0; }
    sleep 0.2
  done
  fail "no event report $1 within $2 s; the reports: $(service_events | tr '\n' ';')"
}

# The X window of a window with this title (Wine names it a moment after the
# window exists: waited for up to 5 s).
x_window() {  # title
  local id='' i
  for i in $(seq 1 50); do
    id=$(xdotool search --name "^$1\$" 2>/dev/null | head -n 1) || true
    [ -n "$id" ] && break
    sleep 0.1
  done
  [ -n "$id" ] || fail "no X window for '$1'"
  echo "$id"
}

# A picture of one window, as an artifact (the root window may not show a
# dialog Wine has not exposed yet; the window's own picture always does).
window_shot() {  # title file
  local id
  id=$(x_window "$1")
  mkdir -p "$TW_ARTIFACTS"
  xwd -id "$id" -silent | convert xwd:- "$TW_ARTIFACTS/$2"
}

# Puts a picture a case has taken into the user documentation: a copy under
# $TW_ARTIFACTS/screenshots/ and one over docs/screenshots/NAME in the checkout,
# which README.md shows.
doc_shot() {  # picture name
  [ -s "$1" ] || fail "no picture $1 for the documentation"
  local docs
  docs="$(cd "$TW_E2E_DIR/../.." && pwd)/docs/screenshots"
  mkdir -p "$TW_ARTIFACTS/screenshots" "$docs"
  [ "$1" -ef "$TW_ARTIFACTS/screenshots/$2" ] || cp "$1" "$TW_ARTIFACTS/screenshots/$2"
  cp "$1" "$docs/$2"
}

# shellcheck source=lib_panel.sh
. "$TW_E2E_DIR/lib_panel.sh"
# shellcheck source=lib_tray.sh
. "$TW_E2E_DIR/lib_tray.sh"
# shellcheck source=lib_update.sh
. "$TW_E2E_DIR/lib_update.sh"
# shellcheck source=lib_installer.sh
. "$TW_E2E_DIR/lib_installer.sh"
