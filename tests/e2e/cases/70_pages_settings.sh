# The control panel's settings pages on the real program: the advanced cache
# settings, Memory Furlex, Data Safe and Windows tuning pages store what their
# controls say, enable what the mode and the rights allow, and look finished.

PAGES_TITLE='Quenvolt Tidewarden'
PAGES_PID=''
PAGES_REGISTERED=''
PAGES_SAVED_VISTA=''
PAGES_TUNING_SAVED=''

TUNE_MM='HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Memory Management'
TUNE_FS='HKLM\SYSTEM\CurrentControlSet\Control\FileSystem'
TUNE_EX='HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Executive'

reg_set() {  # key name value
  wine reg add "$1" /v "$2" /t REG_DWORD /d "$3" /f >/dev/null 2>&1 || fail "could not set $1\\$2"
}

reg_unset() {  # key name
  wine reg delete "$1" /v "$2" /f >/dev/null 2>&1 || true
}

# Starts tw with a page option and waits until that page is in front.
pages_start() {  # option page
  wine "$(tw_exe tw)" "$1" &
  PAGES_PID=$!
  driver page-wait "$2" 20000 >/dev/null || fail "'$1' did not bring page $2 forward"
}

# Shows a page through its button on the main window.
pages_show() {  # command page
  driver panel-command "$1"
  driver page-wait "$2" 5000 >/dev/null || fail "command $1 did not bring page $2 forward"
}

# Ends every running control panel, however it was started.
pages_stop() {
  driver panel-end 3000 >/dev/null 2>&1 || true
  if [ -n "$PAGES_PID" ]; then
    wait "$PAGES_PID" 2>/dev/null || true
    PAGES_PID=''
  fi
}

pages_cleanup() {
  pages_stop
  if [ -n "$PAGES_SAVED_VISTA" ]; then
    reg_set "$TW_USER_SETTINGS_KEY" VistaCheckMsgBox "$PAGES_SAVED_VISTA"
    PAGES_SAVED_VISTA=''
  fi
  [ -n "$PAGES_TUNING_SAVED" ] && tuning_restore
  if [ -n "$PAGES_REGISTERED" ]; then
    wine sc delete "Tidewarden Service" >/dev/null 2>&1 || true
    PAGES_REGISTERED=''
  fi
}

# Registers the service when it is missing (no start-up notice) and cleans up
# after the case, whatever happens in it.
pages_prepare() {
  trap pages_cleanup EXIT
  wine sc query "Tidewarden Service" >/dev/null 2>&1 && return 0
  driver service-register "$(winepath -w "$(tw_exe twsrv)")" >/dev/null || fail "could not register the service"
  PAGES_REGISTERED=1
}

# A picture of the control panel's main window.
pages_shot() {  # file
  local id
  sleep 0.3
  id=$(xdotool search --name "^$PAGES_TITLE\$" | head -n 1)
  [ -n "$id" ] || fail "no X window for the control panel"
  mkdir -p "$TW_ARTIFACTS"
  xwd -id "$id" -silent | convert xwd:- "$TW_ARTIFACTS/$1"
}

# The controls of a page, one "item ..." line each (see the driver).
items() { driver page-items "$1"; }

# A field of one control's line: enabled, visible, checked, pos, min, max, text.
item() {  # items id key
  awk -v id="$2" -v k="$3" '
    $1 == "item" && $2 == id {
      if (k == "text") { s = $0; sub(/^[^=]*=[^ ]* [^=]*=[^ ]* [^=]*=[^ ]* [^=]*=[^ ]* [^=]*=[^ ]* [^=]*=[^ ]* text=/, "", s); print s; exit }
      for (i = 4; i <= NF; i++) { split($i, a, "="); if (a[1] == k) { print a[2]; exit } }
    }' <<<"$1"
}

# Whether the page window itself is enabled.
page_enabled() { awk '$1 == "page" { split($2, a, "="); print a[2] }' <<<"$1"; }

# Polls a registry DWORD until it has the expected value.
expect_dword() {  # key name expected what
  local value='' i
  for i in $(seq 1 40); do
    value=$(reg_value "$1" "$2")
    [ "$value" = "REG_DWORD $(printf '0x%x' "$3")" ] && return 0
    sleep 0.05
  done
  fail "$4: expected $2 = $3, found '$value'"
}

# The machine's physical memory as the control panel reads it, and the limits
# that follow from it: the cache ceiling limit (KB) and the memory floor limit (MB).
physical_bytes() { driver memory | field extended_total; }
ceiling_limit() {
  local kb=$((($1 / 102400 * 78) & ~511))
  [ "$kb" -gt 2095082 ] && kb=2095083
  echo "$kb"
}
floor_limit() {
  local mb=$(($1 / 1575936))
  [ "$mb" -gt 2045 ] && mb=2045
  echo "$mb"
}

# The whole-number size text of a KB amount.
size_text_kb() {
  awk -v kb="$1" 'BEGIN {
    b = kb * 1024
    if (b < 1024) printf "%d Bytes\n", b
    else if (b / 1024 < 1024) printf "%d KB\n", int(b / 1024)
    else if (b / 1048576 < 1024) printf "%d MB\n", int(b / 1048576)
    else printf "%0.2f GB\n", b / 1073741824 }'
}

# Every listed control of a page holds its text in the font it is given (the
# main window gives every control Tahoma, 13 pixels).
expect_texts_fit() {  # page face height ids...
  local out
  out=$(driver page-fits "$@") || fail "page $1, texts that do not fit: $(grep '^fit [0-9]* 0 ' <<<"$out")"
}

# The tip the control panel shows after the pointer rests on a control of a page.
tip_over() {  # page id
  local centre tip='' i
  xdotool mousemove 5 5
  sleep 0.2
  centre=$(driver page-centre "$1" "$2" | awk '$1 == "centre" { print $2, $3 }')
  [ -n "$centre" ] || fail "control $2 of page $1 is not on the screen"
  # shellcheck disable=SC2086
  xdotool mousemove $centre
  for i in $(seq 1 40); do
    tip=$(driver panel-tip 2>/dev/null) && [ -n "$(field tip <<<"$tip")" ] && break
    sleep 0.1
  done
  xdotool mousemove 1000 750
  echo "$tip"
}

# The six tuning values before the case, put back after it: "key|name|TYPE DATA".
tuning_entries() {
  printf '%s\n' "$TUNE_MM|LargeSystemCache" "$TUNE_MM|DisablePagingExecutive" \
    "$TUNE_FS|NtfsDisableLastAccessUpdate" "$TUNE_FS|NtfsDisable8dot3NameCreation" \
    "$TUNE_EX|AdditionalCriticalWorkerThreads" "$TUNE_EX|AdditionalDelayedWorkerThreads"
}
tuning_save() {
  PAGES_TUNING_SAVED=$(tuning_entries | while IFS= read -r entry; do
    echo "$entry|$(reg_value "${entry%%|*}" "${entry#*|}")"
  done)
}
tuning_restore() {
  local line key name value
  while IFS= read -r line; do
    [ -n "$line" ] || continue
    key=${line%%|*} line=${line#*|}
    name=${line%%|*} value=${line#*|}
    case "$value" in
      "REG_DWORD "*) reg_set "$key" "$name" "$((${value#REG_DWORD }))" ;;
      *) reg_unset "$key" "$name" ;;
    esac
  done <<<"$PAGES_TUNING_SAVED"
  PAGES_TUNING_SAVED=''
}

test_pages_advanced_sliders_store_all_three_values() {
  pages_prepare
  local bytes limit stored out position
  bytes=$(physical_bytes)
  limit=$(ceiling_limit "$bytes")
  stored=$((limit / 2))
  reg_set "$TW_SETTINGS_KEY" Settings 1
  reg_set "$TW_SETTINGS_KEY" MaxCacheSize "$stored"
  reg_set "$TW_SETTINGS_KEY" BasedOnRam 72
  reg_set "$TW_SETTINGS_KEY" CacheCheck 5
  pages_start advsettings 131

  out=$(items 131)
  echo "$out"
  # The three sliders: ranges, and the stored values where they belong.
  expect_eq "$(item "$out" 1056 min) $(item "$out" 1056 max)" "5 64" "ceiling slider range"
  expect_eq "$(item "$out" 1020 min) $(item "$out" 1020 max)" "5 500" "share slider range"
  expect_eq "$(item "$out" 1023 min) $(item "$out" 1023 max)" "1 25" "interval slider range"
  position=$((stored * 64 / limit))
  expect_eq "$(item "$out" 1056 pos)" "$position" "ceiling slider position"
  expect_eq "$(item "$out" 1020 pos)" 72 "share slider position"
  expect_eq "$(item "$out" 1023 pos)" 5 "interval slider position"
  # The labels.
  expect_eq "$(item "$out" 1057 text)" "Maximum Cache Size : $(size_text_kb "$stored")" "ceiling label"
  expect_eq "$(item "$out" 1017 text)" "$(size_text_kb "$limit")" "ceiling right end"
  expect_eq "$(item "$out" 1127 text)" "$(size_text_kb $((limit / 64 * 5)))" "ceiling left end"
  expect_eq "$(item "$out" 1058 text)" "Based on Available Memory: 72%" "share label"
  expect_eq "$(item "$out" 1059 text)" "Check for System cache every: 5 Second" "interval label"
  expect_eq "$(item "$out" 1129 text)" "500%" "share right end"
  expect_eq "$(item "$out" 1131 text)" "25 Seconds" "interval right end"
  [[ "$(item "$out" 1093 text)" == "Tidewarden can be fine tuned here as per your desired settings. These settings will take effect only if \"Use Custom Settings\" is selected"* ]] ||
    fail "explanation: $(item "$out" 1093 text)"
  expect_eq "$(page_enabled "$out")" 1 "page with rights"
  # The default-interval button, created at run time, where it belongs.
  grep -q "^item 1055 Button enabled=1 visible=1" <<<"$out" || fail "button 1055: $out"

  # Moving the ceiling slider stores all three values from the sliders, whatever
  # the store held before.
  reg_set "$TW_SETTINGS_KEY" BasedOnRam 300
  reg_set "$TW_SETTINGS_KEY" CacheCheck 9
  driver page-slide 131 1056 5 >/dev/null
  expect_dword "$TW_SETTINGS_KEY" MaxCacheSize $((5 * limit / 64)) "ceiling at 5"
  expect_dword "$TW_SETTINGS_KEY" BasedOnRam 72 "share stored with the ceiling"
  expect_dword "$TW_SETTINGS_KEY" CacheCheck 5 "interval stored with the ceiling"
  local ceiling=$((5 * limit / 64))
  local label="Maximum Cache Size: $(size_text_kb "$ceiling")"
  [ "$ceiling" -le 131072 ] && label="Maximum Cache Size: $((ceiling / 1024)) MB"
  expect_eq "$(item "$(items 131)" 1057 text)" "$label" "ceiling label after a movement"

  driver page-slide 131 1056 64 >/dev/null
  expect_dword "$TW_SETTINGS_KEY" MaxCacheSize "$limit" "ceiling at 64"

  # The share slider: its own value and the two others again.
  reg_set "$TW_SETTINGS_KEY" MaxCacheSize 12345
  driver page-slide 131 1020 90 >/dev/null
  expect_dword "$TW_SETTINGS_KEY" BasedOnRam 90 "share at 90"
  expect_dword "$TW_SETTINGS_KEY" MaxCacheSize "$limit" "ceiling stored with the share"
  expect_eq "$(item "$(items 131)" 1058 text)" "Based on Available Memory: 90%" "share label after a movement"

  # The interval slider, moved by the keyboard: one step right.
  driver page-key 131 1023 39
  expect_dword "$TW_SETTINGS_KEY" CacheCheck 6 "interval one step up"
  expect_eq "$(item "$(items 131)" 1059 text)" "Check for System cache every: 6 Second" "interval label"
  driver page-slide 131 1023 25 >/dev/null
  expect_dword "$TW_SETTINGS_KEY" CacheCheck 25 "interval at 25"

  # Button 1055 puts the interval back to 15 seconds and stores it.
  driver page-click 131 1055
  expect_dword "$TW_SETTINGS_KEY" CacheCheck 15 "default interval"
  out=$(items 131)
  expect_eq "$(item "$out" 1023 pos)" 15 "interval slider after the button"
  expect_eq "$(item "$out" 1059 text)" "Check for System cache every: 15 Second" "interval label after the button"

  local tip
  tip=$(tip_over 131 1020)
  [[ "$(field tip <<<"$tip")" == "Cache Size Based on Avialable Memory. System Cache Grows Rapidly."* ]] ||
    fail "share slider tip: $tip"
  expect_texts_fit 131 Tahoma 13 1057 1127 1017 1058 1128 1129 1059 1130 1131 1093
  pages_shot tw-page-advanced.png
}

test_pages_advanced_controls_follow_the_mode() {
  pages_prepare
  reg_set "$TW_SETTINGS_KEY" Settings 0
  pages_start advsettings 131
  local out id
  out=$(items 131)
  for id in 1017 1020 1056 1023 1059 1058 1057 1055; do
    expect_eq "$(item "$out" "$id" enabled)" 0 "control $id in automatic mode"
  done
  for id in 1127 1128 1129 1130 1131 1093; do
    expect_eq "$(item "$out" "$id" enabled)" 1 "label $id in automatic mode"
  done
  pages_shot tw-page-advanced-automatic.png

  # The enabled states follow the stored mode each time the page is shown.
  local mode expected
  for mode in 1 2 1 3; do
    reg_set "$TW_SETTINGS_KEY" Settings "$mode"
    pages_show 2102 129
    pages_show 2106 131
    expected=0
    [ "$mode" = 1 ] && expected=1
    out=$(items 131)
    for id in 1017 1020 1056 1023 1059 1058 1057 1055; do
      expect_eq "$(item "$out" "$id" enabled)" "$expected" "control $id in mode $mode"
    done
  done
}

test_pages_furlex_radios_check_box_and_sliders() {
  pages_prepare
  local bytes floor out position
  bytes=$(physical_bytes)
  floor=$(floor_limit "$bytes")
  reg_set "$TW_SETTINGS_KEY" MemoryFurlexPlus 1
  reg_set "$TW_SETTINGS_KEY" IsAutoOptHour 1
  reg_set "$TW_SETTINGS_KEY" AutoOptHour 3
  reg_set "$TW_SETTINGS_KEY" RamAvailable 256
  pages_start memfur 132

  out=$(items 132)
  echo "$out"
  expect_eq "$(item "$out" 1023 checked) $(item "$out" 1024 checked)" "1 0" "radios with Furlex on"
  expect_eq "$(item "$out" 1117 checked)" 1 "auto optimise box"
  expect_eq "$(item "$out" 1014 min) $(item "$out" 1014 max)" "11 54" "floor slider range"
  expect_eq "$(item "$out" 1015 min) $(item "$out" 1015 max)" "1 27" "hours slider range"
  position=$((256 * 54 / floor))
  [ "$position" -lt 11 ] && position=11
  expect_eq "$(item "$out" 1014 pos)" "$position" "floor slider position"
  expect_eq "$(item "$out" 1015 pos)" 3 "hours slider position"
  expect_eq "$(item "$out" 1062 text)" "256 MB" "floor label"
  expect_eq "$(item "$out" 1061 text)" "$floor MB" "floor limit label"
  expect_eq "$(item "$out" 1063 text)" "3 Hours" "hours label"
  [[ "$(item "$out" 1192 text)" == "With Memory Furlex you always have a continous supply of Free RAM."* ]] ||
    fail "help text: $(item "$out" 1192 text)"
  local id
  for id in 1063 1015 1117 1062 1061 1014; do
    expect_eq "$(item "$out" "$id" enabled)" 1 "Furlex group control $id"
  done
  local tip
  tip=$(tip_over 132 1014)
  [[ "$(field tip <<<"$tip")" == "Adjust here the amount of RAM that should always be available."* ]] ||
    fail "floor slider tip: $tip"
  expect_texts_fit 132 Tahoma 13 1023 1024 1140 1062 1141 1061 1117 1063 1189 1190 1192
  pages_shot tw-page-furlex.png

  # The radios store the flag and switch the whole group.
  driver page-click 132 1024
  expect_dword "$TW_SETTINGS_KEY" MemoryFurlexPlus 0 "Disable"
  out=$(items 132)
  for id in 1063 1015 1117 1062 1061 1014; do
    expect_eq "$(item "$out" "$id" enabled)" 0 "Furlex group control $id after Disable"
  done
  pages_shot tw-page-furlex-off.png
  driver page-click 132 1023
  expect_dword "$TW_SETTINGS_KEY" MemoryFurlexPlus 1 "Enable"
  out=$(items 132)
  for id in 1063 1015 1117 1062 1061 1014; do
    expect_eq "$(item "$out" "$id" enabled)" 1 "Furlex group control $id after Enable"
  done

  # The check box toggles the stored flag and the hours slider with it.
  driver page-click 132 1117
  expect_dword "$TW_SETTINGS_KEY" IsAutoOptHour 0 "auto optimise off"
  out=$(items 132)
  expect_eq "$(item "$out" 1117 checked) $(item "$out" 1015 enabled)" "0 0" "box and hours slider after clearing"
  driver page-click 132 1117
  expect_dword "$TW_SETTINGS_KEY" IsAutoOptHour 1 "auto optimise on"
  out=$(items 132)
  expect_eq "$(item "$out" 1117 checked) $(item "$out" 1015 enabled)" "1 1" "box and hours slider after checking"

  # The floor slider stores fifty-fourths of the limit, and the hours again.
  reg_set "$TW_SETTINGS_KEY" AutoOptHour 9
  driver page-slide 132 1014 54 >/dev/null
  expect_dword "$TW_SETTINGS_KEY" RamAvailable "$floor" "floor at 54"
  expect_dword "$TW_SETTINGS_KEY" AutoOptHour 3 "hours stored with the floor"
  expect_eq "$(item "$(items 132)" 1062 text)" "$floor MB" "floor label at 54"
  driver page-slide 132 1014 11 >/dev/null
  expect_dword "$TW_SETTINGS_KEY" RamAvailable $((11 * floor / 54)) "floor at 11"

  # The hours slider stores the hours, and the floor again.
  reg_set "$TW_SETTINGS_KEY" RamAvailable 100
  driver page-slide 132 1015 12 >/dev/null
  expect_dword "$TW_SETTINGS_KEY" AutoOptHour 12 "hours at 12"
  expect_dword "$TW_SETTINGS_KEY" RamAvailable $((11 * floor / 54)) "floor stored with the hours"
  expect_eq "$(item "$(items 132)" 1063 text)" "12 Hours" "hours label"

  # With Furlex off, a slider movement turns it on again.
  driver page-click 132 1024
  expect_dword "$TW_SETTINGS_KEY" MemoryFurlexPlus 0 "Disable again"
  driver page-slide 132 1015 13 >/dev/null
  expect_dword "$TW_SETTINGS_KEY" MemoryFurlexPlus 1 "a movement turns Furlex on"
  out=$(items 132)
  expect_eq "$(item "$out" 1023 checked) $(item "$out" 1024 checked)" "1 0" "radios after the movement"
}

test_pages_furlex_enable_shows_the_stored_auto_optimise_choice() {
  pages_prepare
  # Furlex off: the box shows clear although the stored choice is on.
  reg_set "$TW_SETTINGS_KEY" MemoryFurlexPlus 0
  reg_set "$TW_SETTINGS_KEY" IsAutoOptHour 1
  pages_start memfur 132
  local out
  out=$(items 132)
  expect_eq "$(item "$out" 1023 checked) $(item "$out" 1024 checked)" "0 1" "radios with Furlex off"
  expect_eq "$(item "$out" 1117 checked)" 0 "box while Furlex is off"
  driver page-click 132 1023
  expect_dword "$TW_SETTINGS_KEY" MemoryFurlexPlus 1 "Enable"
  expect_eq "$(item "$(items 132)" 1117 checked)" 1 "box after Enable shows the stored choice"
  # ...so that the next click visibly clears it.
  driver page-click 132 1117
  expect_dword "$TW_SETTINGS_KEY" IsAutoOptHour 0 "the click clears the choice"
  expect_eq "$(item "$(items 132)" 1117 checked)" 0 "box after the click"
}

test_pages_data_safe_radios_store_the_flag() {
  pages_prepare
  reg_set "$TW_SETTINGS_KEY" DataSafe 7
  pages_start datasafe 133
  local out
  out=$(items 133)
  expect_eq "$(item "$out" 1027 checked) $(item "$out" 1028 checked)" "1 0" "a non-zero DataSafe shows Enable"
  [[ "$(item "$out" 1191 text)" == "Tidewarden's Data Safe feature provides safety of Data."*"provides the most DATA SAFE." ]] ||
    fail "help text: $(item "$out" 1191 text)"
  local tip
  tip=$(tip_over 133 1028)
  expect_eq "$(field tip <<<"$tip")" "Turns Data Safe Off. It reverts back to default system settings. Not Recommended." \
    "Disable tip"
  expect_texts_fit 133 Tahoma 13 1027 1028 1191
  pages_shot tw-page-data-safe.png
  driver page-click 133 1028
  expect_dword "$TW_SETTINGS_KEY" DataSafe 0 "Disable"
  out=$(items 133)
  expect_eq "$(item "$out" 1027 checked) $(item "$out" 1028 checked)" "0 1" "radios after Disable"
  driver page-click 133 1027
  expect_dword "$TW_SETTINGS_KEY" DataSafe 1 "Enable"
  reg_set "$TW_SETTINGS_KEY" DataSafe 0
  driver page-click 133 1027
  expect_dword "$TW_SETTINGS_KEY" DataSafe 1 "Enable clicked again stores 1 again"
  out=$(items 133)
  expect_eq "$(item "$out" 1027 checked) $(item "$out" 1028 checked)" "1 0" "radios after Enable"
}

test_pages_tuning_switches_write_their_values() {
  pages_prepare
  tuning_save
  reg_unset "$TUNE_MM" LargeSystemCache
  reg_set "$TUNE_MM" DisablePagingExecutive 0
  reg_set "$TUNE_FS" NtfsDisableLastAccessUpdate 1
  reg_set "$TUNE_FS" NtfsDisable8dot3NameCreation 2
  reg_set "$TUNE_EX" AdditionalCriticalWorkerThreads 4
  reg_set "$TUNE_EX" AdditionalDelayedWorkerThreads 2
  pages_start tunewindow 134

  local out id
  out=$(items 134)
  echo "$out"
  expect_eq "$(item "$out" 1038 checked) $(item "$out" 1039 checked) $(item "$out" 1040 checked) $(item "$out" 1042 checked) $(item "$out" 1043 checked)" \
    "0 0 1 0 1" "boxes as read"
  for id in 1038 1039 1040 1042 1043; do
    expect_eq "$(item "$out" "$id" enabled)" 1 "box $id with rights"
  done
  local tip
  tip=$(tip_over 134 1042)
  [[ "$(field tip <<<"$tip")" == "This setting forces windows to create additional threads in advance."* ]] ||
    fail "threads tip: $tip"
  [ "$(field width <<<"$tip")" -gt 216 ] || fail "the tuning page's tips are wrapped at 289 pixels: $tip"
  expect_texts_fit 134 Tahoma 13 1038 1039 1040 1042 1043 1146
  # The descriptions in the page's own font, Arial 12 pixels.
  expect_texts_fit 134 Arial 12 1193 1194 1195 1196 1197
  pages_shot tw-page-tuning.png

  # Threads 4 and 2 show clear; a click writes 4 to both, a second 0 to both.
  driver page-click 134 1042
  expect_dword "$TUNE_EX" AdditionalCriticalWorkerThreads 4 "critical threads on"
  expect_dword "$TUNE_EX" AdditionalDelayedWorkerThreads 4 "delayed threads on"
  expect_eq "$(item "$(items 134)" 1042 checked)" 1 "threads box after the click"
  driver page-click 134 1042
  expect_dword "$TUNE_EX" AdditionalCriticalWorkerThreads 0 "critical threads off"
  expect_dword "$TUNE_EX" AdditionalDelayedWorkerThreads 0 "delayed threads off"
  # A missing value is created.
  driver page-click 134 1038
  expect_dword "$TUNE_MM" LargeSystemCache 1 "large system cache created"
  # 2 shows checked and is written as 0.
  driver page-click 134 1043
  expect_dword "$TUNE_FS" NtfsDisable8dot3NameCreation 0 "short names"
  driver page-click 134 1040
  expect_dword "$TUNE_FS" NtfsDisableLastAccessUpdate 0 "last access"
  # The click works from the value read at start-up, not from the registry now.
  reg_set "$TUNE_MM" DisablePagingExecutive 5
  driver page-click 134 1039
  expect_dword "$TUNE_MM" DisablePagingExecutive 1 "paging executive from the remembered 0"
  out=$(items 134)
  expect_eq "$(item "$out" 1038 checked) $(item "$out" 1039 checked) $(item "$out" 1040 checked) $(item "$out" 1042 checked) $(item "$out" 1043 checked)" \
    "1 1 0 0 0" "boxes after the clicks"
  pages_stop

  # Threads 16 and 16 show checked; a click writes 0 to both.
  reg_set "$TUNE_EX" AdditionalCriticalWorkerThreads 16
  reg_set "$TUNE_EX" AdditionalDelayedWorkerThreads 16
  pages_start tunewindow 134
  expect_eq "$(item "$(items 134)" 1042 checked)" 1 "threads box with 16 and 16"
  driver page-click 134 1042
  expect_dword "$TUNE_EX" AdditionalCriticalWorkerThreads 0 "critical threads from 16"
  expect_dword "$TUNE_EX" AdditionalDelayedWorkerThreads 0 "delayed threads from 16"
}

test_pages_without_rights() {
  pages_prepare
  PAGES_SAVED_VISTA=$(reg_value "$TW_USER_SETTINGS_KEY" VistaCheckMsgBox | awk '{ printf "%d", $2 }' || true)
  [ -n "$PAGES_SAVED_VISTA" ] || PAGES_SAVED_VISTA=1
  # No restart offer at start-up: the pages are what is looked at here.
  reg_set "$TW_USER_SETTINGS_KEY" VistaCheckMsgBox 0
  tuning_save
  reg_set "$TUNE_MM" LargeSystemCache 0
  reg_set "$TW_SETTINGS_KEY" Settings 1
  reg_set "$TW_SETTINGS_KEY" IsAutoOptHour 1
  reg_set "$TW_SETTINGS_KEY" MemoryFurlexPlus 1
  reg_set "$TW_SETTINGS_KEY" DataSafe 1

  wine "$(tw_exe twdriver)" limited start "$(winepath -w "$(tw_exe tw)")" advsettings >/dev/null 2>&1 ||
    fail "could not start tw with the limited token"
  driver page-wait 131 20000 >/dev/null || fail "the advanced page did not come forward"
  local out
  out=$(items 131)
  expect_eq "$(page_enabled "$out")" 0 "advanced page without rights"
  [[ "$(item "$out" 1093 text)" == "Tidewarden requires Administrative Rights to function properly.||Tidewarden can be fine tuned here"* ]] ||
    fail "explanation without rights: $(item "$out" 1093 text)"
  pages_shot tw-page-advanced-no-rights.png

  # The tuning page: the boxes are disabled; a click that reaches one anyway
  # offers the restart with rights and changes nothing.
  pages_show 2107 134
  out=$(items 134)
  local id
  for id in 1038 1039 1040 1042 1043; do
    expect_eq "$(item "$out" "$id" enabled)" 0 "box $id without rights"
  done
  driver page-command 134 1038
  out=$(driver panel-box 7 10000) || fail "no restart offer"
  expect_eq "$(field text <<<"$out")" \
    "The requested action required admin rights. Do you want to re-start Tidewarden with admin rights?" "offer"
  sleep 0.3
  expect_dword "$TUNE_MM" LargeSystemCache 0 "no write without rights"
  expect_eq "$(item "$(items 134)" 1038 checked)" 0 "box after the refused click"

  # The Furlex page's check box follows the store, which is not written.
  pages_show 2104 132
  driver page-click 132 1117
  sleep 0.3
  expect_dword "$TW_SETTINGS_KEY" IsAutoOptHour 1 "IsAutoOptHour without rights"
  expect_eq "$(item "$(items 132)" 1117 checked)" 1 "the box shows the stored choice"
  # The Data Safe radios move, nothing is stored.
  pages_show 2105 133
  driver page-click 133 1028
  sleep 0.3
  expect_dword "$TW_SETTINGS_KEY" DataSafe 1 "DataSafe without rights"
  expect_eq "$(item "$(items 133)" 1028 checked)" 1 "the radio shows the click"

  # Yes on the offer starts tw again on the tuning page and ends this one.
  local before after
  before=$(driver panel-pid | field pid)
  pages_show 2107 134
  driver page-command 134 1040
  driver panel-box 6 10000 >/dev/null || fail "no restart offer for Yes"
  for _ in $(seq 1 100); do
    after=$(driver panel-pid 2>/dev/null | field pid || true)
    [ -n "$after" ] && [ "$after" != "$before" ] && break
    sleep 0.1
  done
  [ -n "$after" ] && [ "$after" != "$before" ] || fail "no new control panel after Yes"
  driver page-wait 134 20000 >/dev/null || fail "the new control panel did not open the tuning page"
}
