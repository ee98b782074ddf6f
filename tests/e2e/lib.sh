# Helpers for the end-to-end cases. A case is a shell function named test_*;
# it runs in a subshell with `set -e`, and any failing command fails it.

TW_SETTINGS_KEY='HKLM\Software\Quenvolt\Tidewarden'
TW_USER_SETTINGS_KEY='HKCU\Software\Quenvolt\Tidewarden'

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

# Path of a built program: tw_exe twsrv → .../twsrv.exe
tw_exe() {
  if [ -f "$TW_WINDOWS_BUILD/$1.exe" ]; then echo "$TW_WINDOWS_BUILD/$1.exe"; else echo "$TW_WINDOWS_BUILD/tests/e2e/$1.exe"; fi
}

# Runs a program under Wine; its output without carriage returns.
tw_wine() {
  local exe=$1
  shift
  wine "$(tw_exe "$exe")" "$@" | tr -d '\r'
}

driver() { tw_wine twdriver "$@"; }

# The value of "key value" line KEY in the text on standard input.
field() { awk -v k="$1" '$1 == k { $1 = ""; sub(/^ /, ""); print; exit }'; }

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

reg_delete_key() { wine reg delete "$1" /f >/dev/null 2>&1 || true; }

# Waits until no process of the prefix but the server and its helpers runs.
wait_no_window() {  # title
  local i
  for i in $(seq 1 100); do
    driver wait-window "$1" 0 >/dev/null 2>&1 || return 0
    sleep 0.05
  done
  fail "window '$1' is still there"
}

# Puts a picture a case has taken into the user documentation: a copy under
# $TW_ARTIFACTS/screenshots/ and one over docs/screenshots/NAME in the checkout,
# which README.md shows.
doc_shot() {  # picture name
  [ -s "$1" ] || fail "no picture $1 for the documentation"
  local docs
  docs="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/docs/screenshots"
  mkdir -p "$TW_ARTIFACTS/screenshots" "$docs"
  [ "$1" -ef "$TW_ARTIFACTS/screenshots/$2" ] || cp "$1" "$TW_ARTIFACTS/screenshots/$2"
  cp "$1" "$docs/$2"
}
