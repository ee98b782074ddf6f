# twreplay.exe: a recorded trace replayed through the service's cache tuning in
# every mode, by the Windows program, with Windows paths.

REPLAY_HEADER="ms,load,avail_kb,cache_kb,min_kb,max_kb,squeeze_mb"

# A trace of a 2 GB machine whose load climbs from 30 to 95 % and falls back,
# one row per tick of 804 ms.
replay_trace() {  # file
  local total=2097152 load i=0
  echo "ms,total_kb,avail_kb,pagefile_total_kb,pagefile_avail_kb,cache_kb" >"$1"
  for load in 30 40 55 70 80 85 90 95 95 90 80 70 55 40 30; do
    printf '%d,%d,%d,%d,%d,%d\r\n' $((i * 804)) $total $((total - (total * load + 99) / 100)) \
      $((total * 2)) $total 300000 >>"$1"
    i=$((i + 1))
  done
}

test_replay_writes_four_modes_and_a_plot() {
  local dir rc
  dir=$(mktemp -d "$WINEPREFIX/drive_c/tw-replay.XXXXXX")
  on_exit "rm -rf '$dir'"
  replay_trace "$dir/trace.csv"
  # A folder that does not exist yet, with a name outside ASCII.
  LC_ALL=C.UTF-8 wine "$(tw_exe twreplay)" "$(winepath -w "$dir/trace.csv")" "$(winepath -w "$dir")\\Wiedergabe-ü" \
    >"$dir/stdout" 2>"$dir/stderr" && rc=0 || rc=$?
  tr -d '\r' <"$dir/stdout"
  cat "$dir/stderr"
  expect_eq "$rc" 0 "exit code"
  local out="$dir/Wiedergabe-ü" mode rows
  for mode in automatic custom workstation server; do
    [ -f "$out/$mode.csv" ] || fail "no $mode.csv"
    expect_eq "$(head -n 1 "$out/$mode.csv" | tr -d '\r')" "$REPLAY_HEADER" "$mode.csv header"
    rows=$(($(wc -l <"$out/$mode.csv") - 1))
    expect_eq "$rows" 15 "$mode.csv rows"
    grep -q "^$mode " "$dir/stdout" || fail "no table line for $mode"
  done
  # Every mode's first tick runs the automatic optimisation: load 30 on 2048 MB
  # squeezes two thirds of it.
  expect_eq "$(sed -n 2p "$out/custom.csv" | cut -d, -f7 | tr -d '\r')" 1364 "first tick's squeeze"
  python3 - "$out/replay.svg" <<'EOF' || fail "replay.svg is not an SVG with four panels"
import sys
import xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
ns = "{http://www.w3.org/2000/svg}"
assert root.tag == ns + "svg" and root.get("version") == "1.1", root.tag
panels = [g.get("id") for g in root.iter(ns + "g") if g.get("class") == "panel"]
assert panels == ["panel-automatic", "panel-custom", "panel-workstation", "panel-server"], panels
EOF
}

test_replay_faulty_trace_names_the_line_and_writes_nothing() {
  local dir rc
  dir=$(mktemp -d "$WINEPREFIX/drive_c/tw-replay.XXXXXX")
  on_exit "rm -rf '$dir'"
  replay_trace "$dir/trace.csv"
  sed -i '5s/^2412,/100,/' "$dir/trace.csv"  # the fourth row goes back in time
  wine "$(tw_exe twreplay)" "$(winepath -w "$dir/trace.csv")" "$(winepath -w "$dir/out")" \
    >"$dir/stdout" 2>"$dir/stderr" && rc=0 || rc=$?
  cat "$dir/stderr"
  expect_eq "$rc" 1 "exit code"
  grep -q "line 5: ms 100 does not come after the previous row's 1608 (rows out of order); nothing written" \
    "$dir/stderr" || fail "the error does not name the line"
  [ ! -e "$dir/out" ] || fail "an output folder was made: $(ls "$dir/out")"
}

# Each Windows build makes it as a console program that needs no DLL beyond
# what every Windows has, with the version resource of the others.
test_replay_is_a_standalone_console_program() {
  local build triple exe dll
  for build in win32 win64; do
    case $build in win32) triple=i686-w64-mingw32 ;; *) triple=x86_64-w64-mingw32 ;; esac
    [ -f "$(dirname "$TW_PRODUCT_BUILD")/$build/tw.exe" ] || continue  # that build was not made here
    exe="$(dirname "$TW_PRODUCT_BUILD")/$build/twreplay.exe"
    [ -f "$exe" ] || fail "no $exe"
    expect_eq "$("$triple-objdump" -p "$exe" | awk '$1 == "Subsystem" { print $2 }')" 00000003 "$build subsystem (console)"
    for dll in $("$triple-objdump" -p "$exe" | awk '/DLL Name/ { print tolower($3) }'); do
      case $dll in kernel32.dll | msvcrt.dll) ;; *) fail "$build twreplay.exe imports $dll" ;; esac
    done
  done
  expect_eq "$(driver version "$(winepath -w "$(tw_exe twreplay)")" | field FileVersion)" "1, 0, 0, 1" "FileVersion"
}

# twsrv -record on the real (Wine) machine: one row per tick of the service,
# a trace twreplay.exe takes as it is, and the machine left as it was: no
# setting written, no cache limit but the start-up's and its change back.
test_replay_of_a_trace_the_service_recorded() {
  local dir out win before after trace rc
  dir=$(mktemp -d "$WINEPREFIX/drive_c/tw-record.XXXXXX")
  trap "rm -rf '$dir'; wine reg delete 'HKCU\\Software\\Wine\\Debug' /v RelayInclude /f >/dev/null 2>&1 || true" EXIT
  win=$(winepath -w "$dir/trace.csv")
  tw_wine twsrv -info >/dev/null  # the settings exist before the snapshot
  before=$(wine reg query "$TW_SETTINGS_KEY" /s 2>/dev/null | tr -d '\r')
  wine reg add 'HKCU\Software\Wine\Debug' /v RelayInclude /t REG_SZ /d 'NtSetSystemInformation' /f >/dev/null
  out=$(WINEDEBUG=+relay wine "$(tw_exe twsrv)" -record "$win" 3 2>"$TW_ARTIFACTS/twsrv-record-relay.txt" | tr -d '\r')
  wine reg delete 'HKCU\Software\Wine\Debug' /v RelayInclude /f >/dev/null 2>&1 || true
  echo "$out"
  [[ "$out" == *"Recorded 4 rows into \"$win\"."* ]] || fail "twsrv -record 3 s: $out"
  expect_eq "$(head -n 1 "$dir/trace.csv")" "ms,total_kb,avail_kb,pagefile_total_kb,pagefile_avail_kb,cache_kb" "header"
  # Ticks due at 0, 804, 1608 and 2412 ms; a row is never taken early.
  awk -F, 'NR > 1 { due = (NR - 2) * 804; if (NF != 6 || $1 < due || $1 > due + 800 || $2 < 4096 || $3 > $2) bad = 1; rows++ }
           END { exit bad || rows != 4 }' "$dir/trace.csv" || fail "rows: $(cat "$dir/trace.csv")"
  trace=$(tr -d '\r' <"$TW_ARTIFACTS/twsrv-record-relay.txt" | grep -a -c 'Call ntdll.NtSetSystemInformation(00000015,' || true)
  expect_eq "$trace" 2 "cache limit changes of twsrv -record: the start-up's first limits and the change back"
  after=$(wine reg query "$TW_SETTINGS_KEY" /s 2>/dev/null | tr -d '\r')
  expect_eq "$after" "$before" "the settings after twsrv -record"

  wine "$(tw_exe twreplay)" "$win" "$(winepath -w "$dir/out")" >"$dir/stdout" 2>"$dir/stderr" && rc=0 || rc=$?
  tr -d '\r' <"$dir/stdout"
  cat "$dir/stderr"
  expect_eq "$rc" 0 "twreplay on the recorded trace"
  expect_eq "$(($(wc -l <"$dir/out/automatic.csv") - 1))" 4 "automatic.csv rows"

  # The same name again: refused, the trace kept.
  cp "$dir/trace.csv" "$dir/first.csv"
  out=$(tw_wine twsrv -record "$win" 2 | tr -d '\r')
  [[ "$out" == *"\"$win\" already exists: nothing was recorded. Name a new file."* ]] || fail "second recording: $out"
  cmp -s "$dir/trace.csv" "$dir/first.csv" || fail "the existing trace was changed"
}
