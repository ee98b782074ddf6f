# The tray monitor twtray on a real desktop: its notification-area entry and
# gauge, the menu and its commands, the Run value, one monitor per desktop.

# "X Y WIDTH HEIGHT" of Wine's notification-area window (shown while it holds an entry).
systray_geometry() {
  local id
  id=$(xdotool search --onlyvisible --name '^Wine System Tray$' 2>/dev/null | head -n 1)
  [ -n "$id" ] || return 1
  xdotool getwindowgeometry "$id" |
    awk '/Position/ { split($2, p, ","); x = p[1]; y = p[2] } /Geometry/ { split($2, g, "x"); print x, y, g[1], g[2] }'
}

# What the notification area shows: "busy" (the monitor picture's light grey)
# or "gauge" (the number's ink and no light grey), else "none". Only the rows of
# the gauge's plate count (the window's top 12 rows: a 2-pixel margin, then icon
# rows 0-9): Wine draws a new icon over the old one without erasing, so the
# transparent rows below keep what the busy picture left there.
tray_icon_kind() {
  local geo
  geo=$(systray_geometry) || { echo none; return 0; }
  set -- $geo
  xwd -root -silent | convert xwd:- -crop "${3}x12+${1}+${2}" +repage txt:- |
    awk 'NR > 1 { if ($3 == "#C0C0C0") silver++; if ($3 == "#36363F") ink++ }
         END { if (silver > 0) print "busy"; else if (ink > 0) print "gauge"; else print "none" }'
}

tray_wait_icon() {  # kind [tries of 0.1 s]
  local i kind
  for i in $(seq 1 "${2:-40}"); do
    kind=$(tray_icon_kind)
    [ "$kind" = "$1" ] && return 0
    sleep 0.1
  done
  fail "the tray icon shows '$kind', not '$1'"
}

# Saves the notification area, eight times enlarged, as an artifact.
tray_icon_shot() {  # name
  local geo
  geo=$(systray_geometry) || return 0
  set -- $geo "$1"
  xwd -root -silent | convert xwd:- -crop "${3}x${4}+${1}+${2}" +repage -scale 800% "$TW_ARTIFACTS/$5.png"
}

# Opens the monitor's pop-up menu, saves it as an artifact and prints one line
# per section between separators: "section N text T grey G check C" with the
# counts of black text pixels, of grey (greyed) text pixels and of black pixels
# in the left margin where the check mark goes. Closes the menu again.
tray_menu_sections() {  # artifact name
  xdotool mousemove 400 300
  driver tray-notify "$TRAY_TITLE" $WM_RBUTTONUP >/dev/null || return 1
  local menu
  menu=$(driver menu-window 5000) || { fail "the pop-up menu did not open"; return 1; }
  sleep 0.2  # let it paint
  local left top width height
  left=$(field left <<<"$menu") top=$(field top <<<"$menu")
  width=$(field width <<<"$menu") height=$(field height <<<"$menu")
  xwd -root -silent | convert xwd:- -crop "${width}x${height}+${left}+${top}" +repage "$TW_ARTIFACTS/$1.png"
  driver menu-close "$TRAY_TITLE" >/dev/null || true
  convert "$TW_ARTIFACTS/$1.png" txt:- | awk -v w="$width" -v h="$height" '
    NR > 1 {
      split($1, p, /[,:]/); x = p[1] + 0; y = p[2] + 0
      s = $2; gsub(/[()]/, "", s); split(s, rgb, ",")
      if ($3 != "#FFFFFF") plain[y]++
      dark = rgb[1] < 96 && rgb[2] < 96 && rgb[3] < 96
      grey = rgb[1] == 128 && rgb[2] == 128 && rgb[3] == 128
      if (x >= 2 && x <= 17 && dark) margin[y]++
      if (x >= 18 && x < w - 2) { if (dark) text[y]++; if (grey) greyed[y]++ }
    }
    END {
      n = 0; open = 0
      for (y = 1; y < h - 1; y++) {
        if (plain[y] >= 0.8 * w) { if (open) n++; open = 0; continue }  # a separator
        open = 1; t[n] += text[y]; g[n] += greyed[y]; c[n] += margin[y]
      }
      if (open) n++
      for (i = 0; i < n; i++) printf "section %d text %d grey %d check %d\n", i + 1, t[i], g[i], c[i]
    }'
}

# Waits until the check mark of "Enable Tidewarden" is there (1) or not (0).
# The monitor's own toggle moves it at once; the menu reads the service's state
# each time it opens, so it shows a start or stop still under way as it stands.
tray_wait_check() {  # 0|1 artifact
  local i menu check
  for i in $(seq 1 12); do
    menu=$(tray_menu_sections "$2")
    check=$(section "$menu" 3 check)
    if [ "$1" = 1 ] && [ "$check" -gt 0 ]; then return 0; fi
    if [ "$1" = 0 ] && [ "$check" -eq 0 ]; then return 0; fi
    sleep 0.5
  done
  fail "the check mark of Enable Tidewarden is not $1: $menu"
}

section() {  # sections-text N field
  awk -v n="$2" -v f="$3" '$1 == "section" && $2 == n { for (i = 3; i < NF; i += 2) if ($i == f) print $(i + 1) }' <<<"$1"
}

test_tray_entry_one_per_desktop_and_the_run_value() {
  local own
  own=$(winepath -w "$(tw_exe twtray)")
  wine reg delete "$TW_RUN_KEY" /v Tidewarden /f >/dev/null 2>&1 || true
  tray_start
  expect_eq "$(reg_value "$TW_RUN_KEY" Tidewarden)" "REG_SZ $own" "Run value at start"
  expect_eq "$(driver mutex tray | field exists)" 1 "tray mutex while the monitor runs"
  tray_wait_icon gauge
  tray_icon_shot tray-gauge

  # A second monitor on this desktop ends at once without an entry of its own,
  # but writes the Run value all the same.
  wine reg delete "$TW_RUN_KEY" /v Tidewarden /f >/dev/null
  local start
  start=$(date +%s%N)
  timeout 20 wine "$(tw_exe twtray)" || fail "the second twtray failed"
  [ $(( ($(date +%s%N) - start) / 1000000 )) -lt 5000 ] || fail "the second twtray took too long to end"
  expect_eq "$(driver windows "$TRAY_TITLE" | field windows)" 1 "monitor windows"
  expect_eq "$(driver tray-entry "$TRAY_TITLE" | field entry)" 1 "the first monitor's entry"
  expect_eq "$(reg_value "$TW_RUN_KEY" Tidewarden)" "REG_SZ $own" "Run value from the second monitor"

  # The shell restarts: the entry comes back with the next message.
  # (Checked at once: the monitor adds the entry again two seconds after it
  # finds it gone, and a busy machine can take that long to start a driver.)
  expect_eq "$(driver tray-forget "$TRAY_TITLE" | field entry)" 0 "entry gone with the old shell"
  driver taskbar-created
  driver tray-wait-entry "$TRAY_TITLE" 1 2000 >/dev/null || fail "TaskbarCreated did not bring the entry back"
  # With the gauge it showed, though the picture has not changed since.
  tray_wait_icon gauge

  # Exit Monitor: the entry goes, the process ends, the Run value is written again.
  wine reg delete "$TW_RUN_KEY" /v Tidewarden /f >/dev/null
  driver command "$TRAY_TITLE" $ID_TRAY_EXIT
  expect_gone "$TRAY_TITLE" 10000
  expect_eq "$(driver tray-entry "$TRAY_TITLE" | field entry)" 0 "entry after Exit Monitor"
  local i
  for i in $(seq 1 50); do
    [ "$(driver mutex tray | field exists)" = 0 ] && break
    sleep 0.1
  done
  expect_eq "$(driver mutex tray | field exists)" 0 "tray mutex after the process ended"
  expect_eq "$(reg_value "$TW_RUN_KEY" Tidewarden)" "REG_SZ $own" "Run value after Exit Monitor"
}

test_tray_gauge_and_busy_pictures() {
  local out
  out=$(driver tray-icons "$(winepath -w "$(tw_exe twtray)")" "$(winepath -w "$TW_ARTIFACTS")" \
    0/1024 1024/1024 256/1024 192/1024 128/1024 64/1024 99/1024 10000/16384 500/0 busy)
  # Rows FIRST,LAST of one picture, one line each.
  rows() { awk -v item="$1" '$1 == item && $2 ~ /^row/ { print $3 }' <<<"$out" | sed -n "$2p"; }
  [ "$(grep -c ' icon 1$' <<<"$out")" -eq 10 ] || fail "not every picture was drawn: $out"
  [[ "$out" != *'!'* ]] || fail "a transparent pixel whose image is not black: $out"

  # Nothing available: the number on an opaque white plate, rows 10-11
  # transparent, the full bar in red.
  [[ "$(rows 0/1024 1,10 | tr -d '\n')" =~ ^[Wd]+$ ]] || fail "rows 0-9 are not an opaque plate"
  [[ "$(rows 0/1024 1,10 | tr -d '\n')" == *d* ]] || fail "no number on the plate"
  expect_eq "$(rows 0/1024 11,12 | sort -u)" "................" "rows 10-11 transparent"
  expect_eq "$(rows 0/1024 13,16 | sort -u)" RRRRRRRRRRRRRRRR "full red bar"
  # Everything available: one green column.
  expect_eq "$(rows 1024/1024 13,16 | sort -u)" "G..............." "a single green column"
  # The colour bands with a total of 1024 MB: bar 12 green, 13 yellow, 14 magenta, 15 red.
  expect_eq "$(rows 256/1024 13,16 | sort -u)" "GGGGGGGGGGGGG..." "bar for 256 MB of 1024"
  expect_eq "$(rows 192/1024 13,16 | sort -u)" "YYYYYYYYYYYYYY.." "bar for 192 MB of 1024"
  expect_eq "$(rows 128/1024 13,16 | sort -u)" "MMMMMMMMMMMMMMM." "bar for 128 MB of 1024"
  expect_eq "$(rows 64/1024 13,16 | sort -u)" RRRRRRRRRRRRRRRR "bar for 64 MB of 1024"
  # Below 100 MB the number starts two pixels in.
  expect_eq "$(rows 99/1024 1,10 | cut -c1-2 | sort -u)" WW "columns 0-1 beside the number 99"
  # Five digits fill the plate to its edge.
  [[ "$(rows 10000/16384 1,10 | cut -c15-16 | tr -d '\n')" == *d* ]] || fail "10000 does not reach the plate's edge"
  # No total (a failed snapshot at start): no bar at all.
  expect_eq "$(rows 500/0 13,16 | sort -u)" "................" "no bar without a total"

  # The busy picture: a light-grey frame round a white screen, rows 1-9 and
  # columns 3-12, on a short stand.
  expect_eq "$(rows busy 1)" "................" "transparent above the frame"
  expect_eq "$(rows busy 2)" "...dddddddddd..." "top of the monitor's frame"
  expect_eq "$(rows busy 5)" "...dWWWWWWWWd..." "the white screen in its frame"
  expect_eq "$(rows busy 10)" "...dddddddddd..." "bottom of the frame"
  expect_eq "$(rows busy 16)" "................" "transparent below the stand"
  local bmp
  for bmp in "$TW_ARTIFACTS"/*.bmp; do
    convert "$bmp" "$TW_ARTIFACTS/icon-$(basename "${bmp%.bmp}").png" && rm -f "$bmp"
  done
}

test_tray_gauge_redraws_keep_gdi_objects_flat() {
  local out
  out=$(driver gdi-redraws "$(winepath -w "$(tw_exe twtray)")" 10000)
  echo "$out"
  expect_eq "$(field same_value_same_icon <<<"$out")" 1 "an unchanged value keeps its icon"
  expect_eq "$(field redraws <<<"$out")" 10000 "redraws"
  expect_eq "$(field failed <<<"$out")" 0 "failed drawings"
  expect_eq "$(field after <<<"$out")" "$(field before <<<"$out")" "GDI objects after 10000 redraws"
}

# The gauge is drawn anew only when its picture changes: the bar, its colour or
# the characters of the number that the 16-pixel icon shows. "small fonts" sets
# a digit in four pixels, so the fifth digit of a five-figure number starts at
# the icon's edge and a megabyte more or less there shows nothing new.
test_tray_gauge_draws_anew_only_when_its_picture_changes() {
  local out
  out=$(driver gauge-cache "$(winepath -w "$(tw_exe twtray)")" T=16384 \
    12340 12341 12349 12350 13311 13312 13319 9999 10000 10009 999 1000 1001 \
    T=65536 16384 16383 16380 T=1024 500 501 99 100)
  echo "$out"
  # Every icon handed out has exactly the pixels of its own value's drawing,
  # whether drawn for it or kept from an earlier value.
  [ "$(grep -c '^step' <<<"$out")" -eq 20 ] || fail "not every value was drawn: $out"
  [ -z "$(awk '$1 == "step" && $9 != 1' <<<"$out")" ] || fail "an icon kept for a value looks different from its own"
  # step VALUE TOTAL: "REDRAWN_CHANGED"
  step() { awk -v v="$1" -v t="$2" '$1 == "step" && $2 == v && $3 == t { print $7 "_" $11 }' <<<"$out"; }
  local want
  while read -r value total want why; do
    expect_eq "$(step "$value" "$total")" "$want" "$value of $total: $why"
  done <<'EOF_STEPS'
12340 16384 1_0 first
12341 16384 0_0 cut_fifth_digit
12349 16384 0_0 cut_fifth_digit
12350 16384 1_1 fourth_digit
13311 16384 1_1 fourth_digit
13312 16384 1_1 one_bar_pixel_less
13319 16384 0_0 cut_fifth_digit
9999 16384 1_1 four_digits
10000 16384 1_1 five_digits
10009 16384 0_0 cut_fifth_digit
999 16384 1_1 three_digits
1000 16384 1_1 four_digits
1001 16384 1_1 fourth_digit
16384 65536 1_1 new_total
16383 65536 1_1 green_to_yellow
16380 65536 0_0 cut_fifth_digit
500 1024 1_1 new_total
501 1024 1_1 third_digit
99 1024 1_1 two_bold_digits
100 1024 1_1 three_digits
EOF_STEPS
}

# The running monitor tells the shell only of new pictures: each change of the
# entry after it was added carries an icon the gauge has just drawn, and ticks
# that draw nothing send nothing (Wine keeps a process's memory status for a
# second, so at least every other tick finds the same sample).
test_tray_tells_the_shell_only_of_new_pictures() {
  on_exit tray_cleanup
  local log
  log="$TW_ARTIFACTS/tray-notify-relay.log"
  relay_include 'Shell_NotifyIconW;CreateIconIndirect'
  WINEDEBUG=+relay wine "$(tw_exe twtray)" >/dev/null 2>"$log" &
  TRAY_PID=$!
  driver tray-wait-entry "$TRAY_TITLE" 1 15000 >/dev/null || fail "twtray did not add its entry"
  sleep 6
  tray_stop
  expect_gone "$TRAY_TITLE" 10000
  relay_include_off
  wait "$TRAY_PID" || true
  local calls adds modifies deletes drawn
  calls=$(tr -d '\r' <"$log" | grep -E 'Call (shell32\.Shell_NotifyIconW|user32\.CreateIconIndirect)\(' || true)
  adds=$(grep -c 'Shell_NotifyIconW(0*0,' <<<"$calls" || true)
  modifies=$(grep -c 'Shell_NotifyIconW(0*1,' <<<"$calls" || true)
  deletes=$(grep -c 'Shell_NotifyIconW(0*2,' <<<"$calls" || true)
  drawn=$(grep -c 'CreateIconIndirect' <<<"$calls" || true)
  echo "adds $adds modifies $modifies deletes $deletes icons drawn $drawn"
  expect_eq "$adds" 1 "entries added"
  expect_eq "$deletes" 1 "entries removed"
  [ "$drawn" -ge 1 ] || fail "no gauge was drawn"
  # The first icon went with the add; each later one with one change.
  expect_eq "$modifies" $((drawn - 1)) "changes of the entry beside the icons drawn after the first"
}

test_tray_commands_start_programs_by_full_path() {
  tray_scratch
  tray_help_viewer_on
  tray_start "$TRAY_SCRATCH_UNIX/twtray.exe"
  # The Run value quotes a path with blanks.
  expect_eq "$(wine reg query "$TW_RUN_KEY" /v Tidewarden | tr -d '\r' | awk '$1 == "Tidewarden" { $1 = $2 = ""; sub(/^ +/, ""); print }')" \
    "\"$TRAY_SCRATCH\\twtray.exe\"" "Run value of a monitor in a folder with blanks"

  driver command "$TRAY_TITLE" $ID_TRAY_ABOUT
  tray_wait_launches 1
  driver command "$TRAY_TITLE" $ID_TRAY_PROPERTIES
  tray_wait_launches 2
  driver command "$TRAY_TITLE" $ID_TRAY_HELP
  tray_wait_launches 3
  driver tray-notify "$TRAY_TITLE" $WM_LBUTTONDOWN
  tray_wait_launches 4
  tray_launches
  expect_eq "$(tray_launches | sed -n 1p)" "launch tw.exe show 1 args about" "About"
  expect_eq "$(tray_launches | sed -n 2p)" "launch tw.exe show 1 args progsettings" "Properties"
  expect_eq "$(tray_launches | sed -n 3p)" "launch helpviewer.exe show 3 args \"$TRAY_SCRATCH\\tidewarden.chm\"" \
    "Help, maximised"
  expect_eq "$(tray_launches | sed -n 4p)" "launch tw.exe show 1 args " "left click"

  # Task Manager is the system's, not the decoy beside the monitor.
  driver command "$TRAY_TITLE" $ID_TRAY_TASK_MANAGER
  driver wait-window "Task Manager" 15000 || fail "Task Manager did not open"
  expect_eq "$(tray_launches | grep -c Taskmgr || true)" 0 "decoy Taskmgr.exe started"
  driver close "Task Manager" || true
}

test_tray_empty_cache_boost_and_busy_icon() {
  tray_start
  tray_wait_icon gauge
  # Empty System Cache runs on the monitor's thread: four steps with 100 ms pauses.
  local out
  out=$(driver command "$TRAY_TITLE" $ID_TRAY_EMPTY_CACHE --wait)
  expect_eq "$(field handled <<<"$out")" 1 "Empty System Cache handled"
  [ "$(field elapsed_ms <<<"$out")" -ge 390 ] && [ "$(field elapsed_ms <<<"$out")" -lt 3000 ] ||
    fail "Empty System Cache took $(field elapsed_ms <<<"$out") ms"

  # A squeeze anywhere in the session turns the icon busy; the gauge comes back
  # on the first tick after it. The driver holds the squeeze mutex as a
  # squeeze's worker does, for as long as the check takes: a real squeeze of
  # 512 MB can be over within one of the monitor's ticks on a fast machine.
  driver hold-squeeze 30000 >/dev/null &
  local squeeze=$!
  on_exit "driver signal-go >/dev/null"
  driver squeeze-wait 1 5000 >/dev/null || fail "the driver did not take the squeeze mutex"
  tray_wait_icon busy
  tray_icon_shot tray-busy
  driver signal-go >/dev/null
  wait $squeeze || fail "the driver found the squeeze mutex already taken"
  expect_eq "$(driver mutex squeeze | field exists)" 0 "squeeze over"
  tray_wait_icon gauge 15

  # Boost Memory Now squeezes in the monitor's own process, and the icon turns
  # busy on the monitor's next tick while it runs. A fast machine can end a
  # 32-bit process's squeeze (at most what its address space takes) before
  # that tick; the busy picture was shown above with the mutex held.
  driver command "$TRAY_TITLE" $ID_TRAY_BOOST
  driver squeeze-wait 1 5000 >/dev/null || fail "Boost Memory Now started no squeeze"
  local i kind=''
  for i in $(seq 1 40); do
    kind=$(tray_icon_kind)
    [ "$kind" = busy ] && break
    if [ "$(driver mutex squeeze | field exists)" = 0 ]; then
      echo "Boost Memory Now's squeeze ended before the monitor's next tick"
      break
    fi
    sleep 0.1
  done
  [ "$kind" = busy ] || [ "$(driver mutex squeeze | field exists)" = 0 ] ||
    fail "the tray icon shows '$kind', not 'busy', while Boost Memory Now squeezes"
  # Ending the monitor ends its squeeze with it.
  tray_stop
  expect_gone "$TRAY_TITLE" 10000
  # A process that had committed gigabytes can take a while to be torn down on
  # a busy machine; the squeeze must not outlive it.
  local i
  for i in $(seq 1 600); do
    kill -0 "$TRAY_PID" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$TRAY_PID" 2>/dev/null && fail "the monitor's process did not end within 60 s of its window"
  driver squeeze-wait 0 5000 >/dev/null || fail "the squeeze outlived the monitor"
}

test_tray_enable_toggles_the_service_through_net() {
  tray_scratch
  on_exit service_remove
  service_remove
  # No auto-optimisation on the service's first tick, whose pause would hold up a stop.
  wine reg add "$TW_SETTINGS_KEY" /v IsAutoOptHour /t REG_DWORD /d 0 /f >/dev/null
  tw_wine twsrv /INSTALL >/dev/null
  wine net start "$TW_SERVICE" >/dev/null 2>&1 || true
  driver service-wait $SERVICE_RUNNING 10000 >/dev/null || fail "the service did not start"

  tray_start "$TRAY_SCRATCH_UNIX/twtray.exe"
  local menu
  menu=$(tray_menu_sections tray-menu-service-running)
  echo "$menu"
  expect_eq "$(grep -c '^section' <<<"$menu")" 6 "menu sections"
  [ "$(section "$menu" 3 check)" -gt 0 ] || fail "Enable Tidewarden is not checked while the service runs"
  [ "$(section "$menu" 1 check)" -eq 0 ] || fail "a check mark beside About"

  # Enable Tidewarden stops the running service through the system's net.exe ...
  driver command "$TRAY_TITLE" $ID_TRAY_ENABLE
  driver service-wait $SERVICE_STOPPED 10000 >/dev/null || fail "the service did not stop: $(wine sc query "$TW_SERVICE" | tr -d '\r')"
  tray_wait_check 0 tray-menu-service-stopped
  # ... and starts it again.
  driver command "$TRAY_TITLE" $ID_TRAY_ENABLE
  driver service-wait $SERVICE_RUNNING 10000 >/dev/null || fail "the service did not start again"
  expect_eq "$(tray_launches | grep -c net.exe || true)" 0 "decoy net.exe started"

  # Stopped from elsewhere, with the menu closed: the command asks the service
  # manager first, so it starts the service rather than stopping it again ...
  wine net stop "$TW_SERVICE" >/dev/null 2>&1 || true
  driver service-wait $SERVICE_STOPPED 10000 >/dev/null || fail "net stop did not stop the service"
  driver command "$TRAY_TITLE" $ID_TRAY_ENABLE
  driver service-wait $SERVICE_RUNNING 10000 >/dev/null || fail "Enable Tidewarden did not start the stopped service"
  # ... and stopped from elsewhere again: the menu shows it the first time it opens.
  wine net stop "$TW_SERVICE" >/dev/null 2>&1 || true
  driver service-wait $SERVICE_STOPPED 10000 >/dev/null || fail "net stop did not stop the service"
  menu=$(tray_menu_sections tray-menu-followed)
  expect_eq "$(section "$menu" 3 check)" 0 "the check mark of Enable Tidewarden right after a stop from elsewhere"
}

test_tray_without_rights_greys_the_system_commands() {
  tray_scratch
  on_exit tray_cleanup
  # Started through the linked limited token, as a user without elevation.
  wine "$(tw_exe twdriver)" limited start "$TRAY_SCRATCH\\twtray.exe" >/dev/null 2>&1 ||
    fail "could not start twtray with the limited token"
  driver tray-wait-entry "$TRAY_TITLE" 1 15000 >/dev/null || fail "twtray did not add its entry"
  local menu
  menu=$(tray_menu_sections tray-menu-limited)
  echo "$menu"
  expect_eq "$(grep -c '^section' <<<"$menu")" 6 "menu sections"
  local n
  for n in 3 4; do  # Enable Tidewarden; Boost Memory Now and Empty System Cache
    expect_eq "$(section "$menu" $n text)" 0 "black text in greyed section $n"
    [ "$(section "$menu" $n grey)" -gt 0 ] || fail "section $n is not greyed"
  done
  for n in 1 2 5 6; do
    [ "$(section "$menu" $n text)" -gt 0 ] || fail "section $n is greyed"
  done

  # Posted anyway, the greyed commands do nothing: no 400 ms cache sequence, no squeeze.
  local out
  out=$(driver command "$TRAY_TITLE" $ID_TRAY_EMPTY_CACHE --wait)
  [ "$(field elapsed_ms <<<"$out")" -lt 300 ] || fail "Empty System Cache ran without rights"
  driver command "$TRAY_TITLE" $ID_TRAY_BOOST
  ! driver squeeze-wait 1 1500 >/dev/null || fail "Boost Memory Now ran without rights"
  # The others work.
  driver command "$TRAY_TITLE" $ID_TRAY_ABOUT
  tray_wait_launches 1
  expect_eq "$(tray_launches)" "launch tw.exe show 1 args about" "About without rights"
  driver command "$TRAY_TITLE" $ID_TRAY_EXIT
  expect_gone "$TRAY_TITLE" 10000
}

# A shell that is not ready when the monitor starts (early at logon) refuses the
# entry: the monitor stays and asks again until the shell takes it. The entry
# also comes back after a shell restart that told the monitor nothing.
test_tray_entry_comes_back_when_the_shell_is_ready() {
  TRAY_SHELL_PID=""
  on_exit tray_cleanup
  on_exit '[ -z "$TRAY_SHELL_PID" ] || kill "$TRAY_SHELL_PID" 2>/dev/null'
  local out
  # Straight to the file (not through a pipe that would hold the line back).
  wine "$(tw_exe twdriver)" refusing-shell 6000 >"$TW_ARTIFACTS/refusing-shell.txt" &
  TRAY_SHELL_PID=$!
  local i
  for i in $(seq 1 400); do
    [ -s "$TW_ARTIFACTS/refusing-shell.txt" ] && break
    sleep 0.05
  done
  expect_eq "$(tr -d '\r' <"$TW_ARTIFACTS/refusing-shell.txt" | field in_front)" 1 "the refusing shell is the one asked"
  wine "$(tw_exe twtray)" >/dev/null 2>&1 &
  TRAY_PID=$!
  driver wait-window "$TRAY_TITLE" 10000 || fail "twtray did not start"
  sleep 1
  kill -0 "$TRAY_PID" 2>/dev/null || fail "twtray ended when the shell refused its entry"
  # Wine's own notification area shows only while it holds an entry.
  ! systray_geometry >/dev/null || fail "the real shell got the entry while the refusing one was in front"
  wait "$TRAY_SHELL_PID"
  TRAY_SHELL_PID=""
  # The monitor asks again every fourth tick (about 2 s).
  out=$(driver tray-wait-entry "$TRAY_TITLE" 1 5000) || fail "the entry did not come once the shell was ready: $out"
  echo "entry $(field after_ms <<<"$out") ms after the shell became ready"
  tray_wait_icon gauge

  # The shell lost the entry and sent nothing: the next change of the picture
  # finds the entry gone, and the monitor adds it again.
  driver tray-forget "$TRAY_TITLE"
  driver squeeze 256 >/dev/null
  driver tray-wait-entry "$TRAY_TITLE" 1 15000 >/dev/null || fail "the lost entry did not come back"

  # "TaskbarCreated" while the shell still holds the entry leaves one entry.
  driver taskbar-created
  sleep 0.5
  expect_eq "$(driver tray-entry "$TRAY_TITLE" | field entry)" 1 "entry after TaskbarCreated without a restart"
  expect_eq "$(driver windows "$TRAY_TITLE" | field windows)" 1 "monitor windows"
}

# An elevated monitor gets "TaskbarCreated" from the shell only through the
# message filter: it lets that message through for its window.
test_tray_lets_taskbar_created_through_the_message_filter() {
  on_exit tray_cleanup
  local log message
  log="$TW_ARTIFACTS/tray-message-filter-relay.log"
  message=$(driver registered-message TaskbarCreated | field id)
  relay_include ChangeWindowMessageFilterEx
  WINEDEBUG=+relay wine "$(tw_exe twtray)" >/dev/null 2>"$log" &
  TRAY_PID=$!
  driver tray-wait-entry "$TRAY_TITLE" 1 15000 >/dev/null || fail "twtray did not add its entry"
  relay_include_off
  local call
  call=$(tr -d '\r' <"$log" | grep -m1 'Call user32.ChangeWindowMessageFilterEx(' || true)
  echo "$call"
  [ -n "$call" ] || fail "no ChangeWindowMessageFilterEx call"
  # (window, message, MSGFLT_ALLOW, no status record)
  local args
  args=$(sed 's/.*ChangeWindowMessageFilterEx(\([^)]*\)).*/\1/' <<<"$call")
  expect_eq "$(printf '%d' "0x$(cut -d, -f2 <<<"$args")")" "$message" "the message let through"
  expect_eq "$(printf '%d' "0x$(cut -d, -f3 <<<"$args")")" 1 "MSGFLT_ALLOW"
  expect_eq "$(printf '%x' "0x$(cut -d, -f1 <<<"$args")")" "$(driver tray-entry "$TRAY_TITLE" | field handle)" \
    "for the monitor's window"
}

# A monitor in a folder every user may write (Wine reports mode 0777 so) runs,
# but does not put itself into the machine-wide Run value.
TRAY_OPEN_DIR=""
test_tray_in_a_folder_others_can_change_writes_no_run_value() {
  TRAY_OPEN_DIR="$WINEPREFIX/drive_c/tw-open-tray"
  on_exit tray_cleanup
  on_exit 'rm -rf "$TRAY_OPEN_DIR"'
  rm -rf "$TRAY_OPEN_DIR"
  mkdir -p "$TRAY_OPEN_DIR"
  cp "$(tw_exe twtray)" "$TRAY_OPEN_DIR/twtray.exe"
  chmod 0777 "$TRAY_OPEN_DIR"
  wine reg add "$TW_RUN_KEY" /v Tidewarden /t REG_SZ /d 'C:\Program Files\Tidewarden\twtray.exe' /f >/dev/null
  wine 'C:\tw-open-tray\twtray.exe' >/dev/null 2>&1 &
  TRAY_PID=$!
  driver tray-wait-entry "$TRAY_TITLE" 1 15000 >/dev/null || fail "twtray did not add its entry"
  driver command "$TRAY_TITLE" $ID_TRAY_EXIT
  expect_gone "$TRAY_TITLE" 10000
  wait "$TRAY_PID" || true
  expect_eq "$(wine reg query "$TW_RUN_KEY" /v Tidewarden | tr -d '\r' | awk '$1 == "Tidewarden" { $1 = $2 = ""; sub(/^ +/, ""); print }')" \
    'C:\Program Files\Tidewarden\twtray.exe' "the Run value as it was"
}
