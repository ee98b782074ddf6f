# The control panel's settings pages on the real program: the advanced cache
# settings, Memory Furlex, Data Safe and Windows tuning pages store what their
# controls say, enable what the mode and the rights allow, and look finished.

ADVANCED="page:$IDD_ADVANCED"
FURLEX="page:$IDD_MEMORY_FURLEX"
DATA_SAFE="page:$IDD_DATA_SAFE"
TUNING="page:$IDD_WINDOWS_TUNING"
PAGES_TUNING_SAVED=''

TUNE_MM='HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Memory Management'
TUNE_FS='HKLM\SYSTEM\CurrentControlSet\Control\FileSystem'
TUNE_EX='HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Executive'

# A picture of the control panel's main window.
pages_shot() {  # file
  sleep 0.3
  window_shot "$PANEL_TITLE" "$1"
}

# The controls of a page, one "child ..." line each (see `twdriver help`).
items() { driver children "$1"; }

# A field of one control's line: enabled, visible, checked, pos, min, max, text.
item() { child_field "$@"; }

# Whether the page window itself is enabled.
page_enabled() { awk '$1 == "window" { print $7 }' <<<"$1"; }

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

# The six tuning values before the case, put back after it: "key|name|TYPE DATA".
tuning_entries() {
  printf '%s\n' "$TUNE_MM|LargeSystemCache" "$TUNE_MM|DisablePagingExecutive" \
    "$TUNE_FS|NtfsDisableLastAccessUpdate" "$TUNE_FS|NtfsDisable8dot3NameCreation" \
    "$TUNE_EX|AdditionalCriticalWorkerThreads" "$TUNE_EX|AdditionalDelayedWorkerThreads"
}
tuning_save() {
  on_exit tuning_restore
  PAGES_TUNING_SAVED=$(tuning_entries | while IFS= read -r entry; do
    echo "$entry|$(reg_value "${entry%%|*}" "${entry#*|}")"
  done)
}
tuning_restore() {
  local line key name value
  [ -n "$PAGES_TUNING_SAVED" ] || return 0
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
  local bytes limit stored out position
  bytes=$(physical_bytes)
  limit=$(ceiling_limit "$bytes")
  stored=$((limit / 2))
  reg_set "$TW_SETTINGS_KEY" Settings 1
  reg_set "$TW_SETTINGS_KEY" MaxCacheSize "$stored"
  reg_set "$TW_SETTINGS_KEY" BasedOnRam 72
  reg_set "$TW_SETTINGS_KEY" CacheCheck 5
  panel_open --page $IDD_ADVANCED advsettings

  out=$(items "$ADVANCED")
  echo "$out"
  # The three sliders: ranges, and the stored values where they belong.
  expect_eq "$(item "$out" $IDC_ADV_CEILING_SLIDER min) $(item "$out" $IDC_ADV_CEILING_SLIDER max)" "5 64" "ceiling slider range"
  expect_eq "$(item "$out" $IDC_ADV_SHARE_SLIDER min) $(item "$out" $IDC_ADV_SHARE_SLIDER max)" "5 500" "share slider range"
  expect_eq "$(item "$out" $IDC_ADV_INTERVAL_SLIDER min) $(item "$out" $IDC_ADV_INTERVAL_SLIDER max)" "1 25" "interval slider range"
  position=$((stored * 64 / limit))
  expect_eq "$(item "$out" $IDC_ADV_CEILING_SLIDER pos)" "$position" "ceiling slider position"
  expect_eq "$(item "$out" $IDC_ADV_SHARE_SLIDER pos)" 72 "share slider position"
  expect_eq "$(item "$out" $IDC_ADV_INTERVAL_SLIDER pos)" 5 "interval slider position"
  # The labels.
  expect_eq "$(item "$out" $IDC_ADV_CEILING_LABEL text)" "Maximum Cache Size : $(size_text_kb "$stored")" "ceiling label"
  expect_eq "$(item "$out" $IDC_ADV_CEILING_RIGHT text)" "$(size_text_kb "$limit")" "ceiling right end"
  expect_eq "$(item "$out" $IDC_ADV_CEILING_LEFT text)" "$(size_text_kb $((limit / 64 * 5)))" "ceiling left end"
  expect_eq "$(item "$out" $IDC_ADV_SHARE_LABEL text)" "Based on Available Memory: 72%" "share label"
  expect_eq "$(item "$out" $IDC_ADV_INTERVAL_LABEL text)" "Check for System cache every: 5 Second" "interval label"
  expect_eq "$(item "$out" $IDC_ADV_SHARE_RIGHT text)" "500%" "share right end"
  expect_eq "$(item "$out" $IDC_ADV_INTERVAL_RIGHT text)" "25 Seconds" "interval right end"
  [[ "$(item "$out" $IDC_ADV_EXPLANATION text)" == "Tidewarden can be fine tuned here as per your desired settings. These settings will take effect only if \"Use Custom Settings\" is selected"* ]] ||
    fail "explanation: $(item "$out" $IDC_ADV_EXPLANATION text)"
  expect_eq "$(page_enabled "$out")" 1 "page with rights"
  # The default-interval button, created at run time, where it belongs.
  expect_eq "$(item "$out" $IDC_ADV_DEFAULT_INTERVAL class) $(item "$out" $IDC_ADV_DEFAULT_INTERVAL enabled)" \
    "Button 1" "default-interval button"
  expect_eq "$(item "$out" $IDC_ADV_DEFAULT_INTERVAL visible)" 1 "default-interval button shown"

  # Moving the ceiling slider stores all three values from the sliders, whatever
  # the store held before.
  reg_set "$TW_SETTINGS_KEY" BasedOnRam 300
  reg_set "$TW_SETTINGS_KEY" CacheCheck 9
  driver slide "$ADVANCED" $IDC_ADV_CEILING_SLIDER 5 >/dev/null
  wait_dword "$TW_SETTINGS_KEY" MaxCacheSize $((5 * limit / 64)) "ceiling at 5"
  wait_dword "$TW_SETTINGS_KEY" BasedOnRam 72 "share stored with the ceiling"
  wait_dword "$TW_SETTINGS_KEY" CacheCheck 5 "interval stored with the ceiling"
  local ceiling=$((5 * limit / 64))
  local label="Maximum Cache Size: $(size_text_kb "$ceiling")"
  [ "$ceiling" -le 131072 ] && label="Maximum Cache Size: $((ceiling / 1024)) MB"
  expect_eq "$(item "$(items "$ADVANCED")" $IDC_ADV_CEILING_LABEL text)" "$label" "ceiling label after a movement"

  driver slide "$ADVANCED" $IDC_ADV_CEILING_SLIDER 64 >/dev/null
  wait_dword "$TW_SETTINGS_KEY" MaxCacheSize "$limit" "ceiling at 64"

  # The share slider: its own value and the two others again.
  reg_set "$TW_SETTINGS_KEY" MaxCacheSize 12345
  driver slide "$ADVANCED" $IDC_ADV_SHARE_SLIDER 90 >/dev/null
  wait_dword "$TW_SETTINGS_KEY" BasedOnRam 90 "share at 90"
  wait_dword "$TW_SETTINGS_KEY" MaxCacheSize "$limit" "ceiling stored with the share"
  expect_eq "$(item "$(items "$ADVANCED")" $IDC_ADV_SHARE_LABEL text)" "Based on Available Memory: 90%" "share label after a movement"

  # The interval slider, moved by the keyboard: one step right.
  driver key "$ADVANCED" $VK_RIGHT $IDC_ADV_INTERVAL_SLIDER --wait >/dev/null
  wait_dword "$TW_SETTINGS_KEY" CacheCheck 6 "interval one step up"
  expect_eq "$(item "$(items "$ADVANCED")" $IDC_ADV_INTERVAL_LABEL text)" "Check for System cache every: 6 Second" "interval label"
  driver slide "$ADVANCED" $IDC_ADV_INTERVAL_SLIDER 25 >/dev/null
  wait_dword "$TW_SETTINGS_KEY" CacheCheck 25 "interval at 25"

  # Button $IDC_ADV_DEFAULT_INTERVAL puts the interval back to 15 seconds and stores it.
  driver click "$ADVANCED" $IDC_ADV_DEFAULT_INTERVAL --wait >/dev/null
  wait_dword "$TW_SETTINGS_KEY" CacheCheck 15 "default interval"
  out=$(items "$ADVANCED")
  expect_eq "$(item "$out" $IDC_ADV_INTERVAL_SLIDER pos)" 15 "interval slider after the button"
  expect_eq "$(item "$out" $IDC_ADV_INTERVAL_LABEL text)" "Check for System cache every: 15 Second" "interval label after the button"

  local tip
  tip=$(tip_over "$ADVANCED" $IDC_ADV_SHARE_SLIDER)
  [[ "$(field tip <<<"$tip")" == "Cache Size Based on Avialable Memory. System Cache Grows Rapidly."* ]] ||
    fail "share slider tip: $tip"
  expect_texts_fit "$ADVANCED" Tahoma 13 $IDC_ADV_CEILING_LABEL $IDC_ADV_CEILING_LEFT $IDC_ADV_CEILING_RIGHT $IDC_ADV_SHARE_LABEL $IDC_ADV_SHARE_LEFT $IDC_ADV_SHARE_RIGHT $IDC_ADV_INTERVAL_LABEL $IDC_ADV_INTERVAL_LEFT $IDC_ADV_INTERVAL_RIGHT $IDC_ADV_EXPLANATION
  pages_shot tw-page-advanced.png
}

test_pages_advanced_controls_follow_the_mode() {
  reg_set "$TW_SETTINGS_KEY" Settings 0
  panel_open --page $IDD_ADVANCED advsettings
  local out id
  out=$(items "$ADVANCED")
  for id in $IDC_ADV_CEILING_RIGHT $IDC_ADV_SHARE_SLIDER $IDC_ADV_CEILING_SLIDER $IDC_ADV_INTERVAL_SLIDER $IDC_ADV_INTERVAL_LABEL $IDC_ADV_SHARE_LABEL $IDC_ADV_CEILING_LABEL $IDC_ADV_DEFAULT_INTERVAL; do
    expect_eq "$(item "$out" "$id" enabled)" 0 "control $id in automatic mode"
  done
  for id in $IDC_ADV_CEILING_LEFT $IDC_ADV_SHARE_LEFT $IDC_ADV_SHARE_RIGHT $IDC_ADV_INTERVAL_LEFT $IDC_ADV_INTERVAL_RIGHT $IDC_ADV_EXPLANATION; do
    expect_eq "$(item "$out" "$id" enabled)" 1 "label $id in automatic mode"
  done
  pages_shot tw-page-advanced-automatic.png

  # The enabled states follow the stored mode each time the page is shown.
  local mode expected
  for mode in 1 2 1 3; do
    reg_set "$TW_SETTINGS_KEY" Settings "$mode"
    panel_show $ID_PAGE_STATUS $IDD_MEMORY_STATUS
    panel_show $ID_PAGE_ADVANCED $IDD_ADVANCED
    expected=0
    [ "$mode" = 1 ] && expected=1
    out=$(items "$ADVANCED")
    for id in $IDC_ADV_CEILING_RIGHT $IDC_ADV_SHARE_SLIDER $IDC_ADV_CEILING_SLIDER $IDC_ADV_INTERVAL_SLIDER $IDC_ADV_INTERVAL_LABEL $IDC_ADV_SHARE_LABEL $IDC_ADV_CEILING_LABEL $IDC_ADV_DEFAULT_INTERVAL; do
      expect_eq "$(item "$out" "$id" enabled)" "$expected" "control $id in mode $mode"
    done
  done
}

test_pages_furlex_radios_check_box_and_sliders() {
  local bytes floor out position
  bytes=$(physical_bytes)
  floor=$(floor_limit "$bytes")
  reg_set "$TW_SETTINGS_KEY" MemoryFurlexPlus 1
  reg_set "$TW_SETTINGS_KEY" IsAutoOptHour 1
  reg_set "$TW_SETTINGS_KEY" AutoOptHour 3
  reg_set "$TW_SETTINGS_KEY" RamAvailable 256
  panel_open --page $IDD_MEMORY_FURLEX memfur

  out=$(items "$FURLEX")
  echo "$out"
  expect_eq "$(item "$out" $IDC_FURLEX_ENABLE checked) $(item "$out" $IDC_FURLEX_DISABLE checked)" "1 0" "radios with Furlex on"
  expect_eq "$(item "$out" $IDC_FURLEX_AUTO_OPTIMIZE checked)" 1 "auto optimise box"
  expect_eq "$(item "$out" $IDC_FURLEX_FLOOR_SLIDER min) $(item "$out" $IDC_FURLEX_FLOOR_SLIDER max)" "11 54" "floor slider range"
  expect_eq "$(item "$out" $IDC_FURLEX_HOURS_SLIDER min) $(item "$out" $IDC_FURLEX_HOURS_SLIDER max)" "1 27" "hours slider range"
  position=$((256 * 54 / floor))
  [ "$position" -lt 11 ] && position=11
  expect_eq "$(item "$out" $IDC_FURLEX_FLOOR_SLIDER pos)" "$position" "floor slider position"
  expect_eq "$(item "$out" $IDC_FURLEX_HOURS_SLIDER pos)" 3 "hours slider position"
  expect_eq "$(item "$out" $IDC_FURLEX_FLOOR_LABEL text)" "256 MB" "floor label"
  expect_eq "$(item "$out" $IDC_FURLEX_FLOOR_RIGHT text)" "$floor MB" "floor limit label"
  expect_eq "$(item "$out" $IDC_FURLEX_HOURS_LABEL text)" "3 Hours" "hours label"
  [[ "$(item "$out" $IDC_FURLEX_HELP text)" == "With Memory Furlex you always have a continous supply of Free RAM."* ]] ||
    fail "help text: $(item "$out" $IDC_FURLEX_HELP text)"
  local id
  for id in $IDC_FURLEX_HOURS_LABEL $IDC_FURLEX_HOURS_SLIDER $IDC_FURLEX_AUTO_OPTIMIZE $IDC_FURLEX_FLOOR_LABEL $IDC_FURLEX_FLOOR_RIGHT $IDC_FURLEX_FLOOR_SLIDER; do
    expect_eq "$(item "$out" "$id" enabled)" 1 "Furlex group control $id"
  done
  local tip
  tip=$(tip_over "$FURLEX" $IDC_FURLEX_FLOOR_SLIDER)
  [[ "$(field tip <<<"$tip")" == "Adjust here the amount of RAM that should always be available."* ]] ||
    fail "floor slider tip: $tip"
  expect_texts_fit "$FURLEX" Tahoma 13 $IDC_FURLEX_ENABLE $IDC_FURLEX_DISABLE $IDC_FURLEX_FLOOR_CAPTION $IDC_FURLEX_FLOOR_LABEL $IDC_FURLEX_FLOOR_LEFT $IDC_FURLEX_FLOOR_RIGHT $IDC_FURLEX_AUTO_OPTIMIZE $IDC_FURLEX_HOURS_LABEL $IDC_FURLEX_HOURS_LEFT $IDC_FURLEX_HOURS_RIGHT $IDC_FURLEX_HELP
  pages_shot tw-page-furlex.png

  # The radios store the flag and switch the whole group.
  driver click "$FURLEX" $IDC_FURLEX_DISABLE --wait >/dev/null
  wait_dword "$TW_SETTINGS_KEY" MemoryFurlexPlus 0 "Disable"
  out=$(items "$FURLEX")
  for id in $IDC_FURLEX_HOURS_LABEL $IDC_FURLEX_HOURS_SLIDER $IDC_FURLEX_AUTO_OPTIMIZE $IDC_FURLEX_FLOOR_LABEL $IDC_FURLEX_FLOOR_RIGHT $IDC_FURLEX_FLOOR_SLIDER; do
    expect_eq "$(item "$out" "$id" enabled)" 0 "Furlex group control $id after Disable"
  done
  pages_shot tw-page-furlex-off.png
  driver click "$FURLEX" $IDC_FURLEX_ENABLE --wait >/dev/null
  wait_dword "$TW_SETTINGS_KEY" MemoryFurlexPlus 1 "Enable"
  out=$(items "$FURLEX")
  for id in $IDC_FURLEX_HOURS_LABEL $IDC_FURLEX_HOURS_SLIDER $IDC_FURLEX_AUTO_OPTIMIZE $IDC_FURLEX_FLOOR_LABEL $IDC_FURLEX_FLOOR_RIGHT $IDC_FURLEX_FLOOR_SLIDER; do
    expect_eq "$(item "$out" "$id" enabled)" 1 "Furlex group control $id after Enable"
  done

  # The check box toggles the stored flag and the hours slider with it.
  driver click "$FURLEX" $IDC_FURLEX_AUTO_OPTIMIZE --wait >/dev/null
  wait_dword "$TW_SETTINGS_KEY" IsAutoOptHour 0 "auto optimise off"
  out=$(items "$FURLEX")
  expect_eq "$(item "$out" $IDC_FURLEX_AUTO_OPTIMIZE checked) $(item "$out" $IDC_FURLEX_HOURS_SLIDER enabled)" "0 0" "box and hours slider after clearing"
  driver click "$FURLEX" $IDC_FURLEX_AUTO_OPTIMIZE --wait >/dev/null
  wait_dword "$TW_SETTINGS_KEY" IsAutoOptHour 1 "auto optimise on"
  out=$(items "$FURLEX")
  expect_eq "$(item "$out" $IDC_FURLEX_AUTO_OPTIMIZE checked) $(item "$out" $IDC_FURLEX_HOURS_SLIDER enabled)" "1 1" "box and hours slider after checking"

  # The floor slider stores fifty-fourths of the limit, and the hours again.
  reg_set "$TW_SETTINGS_KEY" AutoOptHour 9
  driver slide "$FURLEX" $IDC_FURLEX_FLOOR_SLIDER 54 >/dev/null
  wait_dword "$TW_SETTINGS_KEY" RamAvailable "$floor" "floor at 54"
  wait_dword "$TW_SETTINGS_KEY" AutoOptHour 3 "hours stored with the floor"
  expect_eq "$(item "$(items "$FURLEX")" $IDC_FURLEX_FLOOR_LABEL text)" "$floor MB" "floor label at 54"
  driver slide "$FURLEX" $IDC_FURLEX_FLOOR_SLIDER 11 >/dev/null
  wait_dword "$TW_SETTINGS_KEY" RamAvailable $((11 * floor / 54)) "floor at 11"

  # The hours slider stores the hours, and the floor again.
  reg_set "$TW_SETTINGS_KEY" RamAvailable 100
  driver slide "$FURLEX" $IDC_FURLEX_HOURS_SLIDER 12 >/dev/null
  wait_dword "$TW_SETTINGS_KEY" AutoOptHour 12 "hours at 12"
  wait_dword "$TW_SETTINGS_KEY" RamAvailable $((11 * floor / 54)) "floor stored with the hours"
  expect_eq "$(item "$(items "$FURLEX")" $IDC_FURLEX_HOURS_LABEL text)" "12 Hours" "hours label"

  # With Furlex off, a slider movement turns it on again.
  driver click "$FURLEX" $IDC_FURLEX_DISABLE --wait >/dev/null
  wait_dword "$TW_SETTINGS_KEY" MemoryFurlexPlus 0 "Disable again"
  driver slide "$FURLEX" $IDC_FURLEX_HOURS_SLIDER 13 >/dev/null
  wait_dword "$TW_SETTINGS_KEY" MemoryFurlexPlus 1 "a movement turns Furlex on"
  out=$(items "$FURLEX")
  expect_eq "$(item "$out" $IDC_FURLEX_ENABLE checked) $(item "$out" $IDC_FURLEX_DISABLE checked)" "1 0" "radios after the movement"
}

test_pages_furlex_enable_shows_the_stored_auto_optimise_choice() {
  # Furlex off: the box shows clear although the stored choice is on.
  reg_set "$TW_SETTINGS_KEY" MemoryFurlexPlus 0
  reg_set "$TW_SETTINGS_KEY" IsAutoOptHour 1
  panel_open --page $IDD_MEMORY_FURLEX memfur
  local out
  out=$(items "$FURLEX")
  expect_eq "$(item "$out" $IDC_FURLEX_ENABLE checked) $(item "$out" $IDC_FURLEX_DISABLE checked)" "0 1" "radios with Furlex off"
  expect_eq "$(item "$out" $IDC_FURLEX_AUTO_OPTIMIZE checked)" 0 "box while Furlex is off"
  driver click "$FURLEX" $IDC_FURLEX_ENABLE --wait >/dev/null
  wait_dword "$TW_SETTINGS_KEY" MemoryFurlexPlus 1 "Enable"
  expect_eq "$(item "$(items "$FURLEX")" $IDC_FURLEX_AUTO_OPTIMIZE checked)" 1 "box after Enable shows the stored choice"
  # ...so that the next click visibly clears it.
  driver click "$FURLEX" $IDC_FURLEX_AUTO_OPTIMIZE --wait >/dev/null
  wait_dword "$TW_SETTINGS_KEY" IsAutoOptHour 0 "the click clears the choice"
  expect_eq "$(item "$(items "$FURLEX")" $IDC_FURLEX_AUTO_OPTIMIZE checked)" 0 "box after the click"
}

test_pages_data_safe_radios_store_the_flag() {
  reg_set "$TW_SETTINGS_KEY" DataSafe 7
  panel_open --page $IDD_DATA_SAFE datasafe
  local out
  out=$(items "$DATA_SAFE")
  expect_eq "$(item "$out" $IDC_DATA_SAFE_ENABLE checked) $(item "$out" $IDC_DATA_SAFE_DISABLE checked)" "1 0" "a non-zero DataSafe shows Enable"
  [[ "$(item "$out" $IDC_DATA_SAFE_HELP text)" == "Tidewarden's Data Safe feature provides safety of Data."*"provides the most DATA SAFE." ]] ||
    fail "help text: $(item "$out" $IDC_DATA_SAFE_HELP text)"
  local tip
  tip=$(tip_over "$DATA_SAFE" $IDC_DATA_SAFE_DISABLE)
  expect_eq "$(field tip <<<"$tip")" "Turns Data Safe Off. It reverts back to default system settings. Not Recommended." \
    "Disable tip"
  expect_texts_fit "$DATA_SAFE" Tahoma 13 $IDC_DATA_SAFE_ENABLE $IDC_DATA_SAFE_DISABLE $IDC_DATA_SAFE_HELP
  pages_shot tw-page-data-safe.png
  driver click "$DATA_SAFE" $IDC_DATA_SAFE_DISABLE --wait >/dev/null
  wait_dword "$TW_SETTINGS_KEY" DataSafe 0 "Disable"
  out=$(items "$DATA_SAFE")
  expect_eq "$(item "$out" $IDC_DATA_SAFE_ENABLE checked) $(item "$out" $IDC_DATA_SAFE_DISABLE checked)" "0 1" "radios after Disable"
  driver click "$DATA_SAFE" $IDC_DATA_SAFE_ENABLE --wait >/dev/null
  wait_dword "$TW_SETTINGS_KEY" DataSafe 1 "Enable"
  reg_set "$TW_SETTINGS_KEY" DataSafe 0
  driver click "$DATA_SAFE" $IDC_DATA_SAFE_ENABLE --wait >/dev/null
  wait_dword "$TW_SETTINGS_KEY" DataSafe 1 "Enable clicked again stores 1 again"
  out=$(items "$DATA_SAFE")
  expect_eq "$(item "$out" $IDC_DATA_SAFE_ENABLE checked) $(item "$out" $IDC_DATA_SAFE_DISABLE checked)" "1 0" "radios after Enable"
}

test_pages_tuning_switches_write_their_values() {
  tuning_save
  reg_unset "$TUNE_MM" LargeSystemCache
  reg_set "$TUNE_MM" DisablePagingExecutive 0
  reg_set "$TUNE_FS" NtfsDisableLastAccessUpdate 1
  reg_set "$TUNE_FS" NtfsDisable8dot3NameCreation 2
  reg_set "$TUNE_EX" AdditionalCriticalWorkerThreads 4
  reg_set "$TUNE_EX" AdditionalDelayedWorkerThreads 2
  panel_open --page $IDD_WINDOWS_TUNING tunewindow

  local out id
  out=$(items "$TUNING")
  echo "$out"
  expect_eq "$(item "$out" $IDC_TUNE_LARGE_CACHE checked) $(item "$out" $IDC_TUNE_PAGING_EXECUTIVE checked) $(item "$out" $IDC_TUNE_LAST_ACCESS checked) $(item "$out" $IDC_TUNE_WORKER_THREADS checked) $(item "$out" $IDC_TUNE_SHORT_NAMES checked)" \
    "0 0 1 0 1" "boxes as read"
  for id in $IDC_TUNE_LARGE_CACHE $IDC_TUNE_PAGING_EXECUTIVE $IDC_TUNE_LAST_ACCESS $IDC_TUNE_WORKER_THREADS $IDC_TUNE_SHORT_NAMES; do
    expect_eq "$(item "$out" "$id" enabled)" 1 "box $id with rights"
  done
  local tip
  tip=$(tip_over "$TUNING" $IDC_TUNE_WORKER_THREADS)
  [[ "$(field tip <<<"$tip")" == "This setting forces windows to create additional threads in advance."* ]] ||
    fail "threads tip: $tip"
  [ "$(field width <<<"$tip")" -gt 216 ] || fail "the tuning page's tips are wrapped at 289 pixels: $tip"
  expect_texts_fit "$TUNING" Tahoma 13 $IDC_TUNE_LARGE_CACHE $IDC_TUNE_PAGING_EXECUTIVE $IDC_TUNE_LAST_ACCESS $IDC_TUNE_WORKER_THREADS $IDC_TUNE_SHORT_NAMES $IDC_TUNE_NOTE
  # The descriptions in the page's own font, Arial 12 pixels.
  expect_texts_fit "$TUNING" Arial 12 $IDC_TUNE_LARGE_CACHE_TEXT $IDC_TUNE_PAGING_EXECUTIVE_TEXT $IDC_TUNE_LAST_ACCESS_TEXT $IDC_TUNE_WORKER_THREADS_TEXT $IDC_TUNE_SHORT_NAMES_TEXT
  pages_shot tw-page-tuning.png

  # Threads 4 and 2 show clear; a click writes 4 to both, a second 0 to both.
  driver click "$TUNING" $IDC_TUNE_WORKER_THREADS --wait >/dev/null
  wait_dword "$TUNE_EX" AdditionalCriticalWorkerThreads 4 "critical threads on"
  wait_dword "$TUNE_EX" AdditionalDelayedWorkerThreads 4 "delayed threads on"
  expect_eq "$(item "$(items "$TUNING")" $IDC_TUNE_WORKER_THREADS checked)" 1 "threads box after the click"
  driver click "$TUNING" $IDC_TUNE_WORKER_THREADS --wait >/dev/null
  wait_dword "$TUNE_EX" AdditionalCriticalWorkerThreads 0 "critical threads off"
  wait_dword "$TUNE_EX" AdditionalDelayedWorkerThreads 0 "delayed threads off"
  # A missing value is created.
  driver click "$TUNING" $IDC_TUNE_LARGE_CACHE --wait >/dev/null
  wait_dword "$TUNE_MM" LargeSystemCache 1 "large system cache created"
  # 2 shows checked and is written as 0.
  driver click "$TUNING" $IDC_TUNE_SHORT_NAMES --wait >/dev/null
  wait_dword "$TUNE_FS" NtfsDisable8dot3NameCreation 0 "short names"
  driver click "$TUNING" $IDC_TUNE_LAST_ACCESS --wait >/dev/null
  wait_dword "$TUNE_FS" NtfsDisableLastAccessUpdate 0 "last access"
  # The click works from the value read at start-up, not from the registry now.
  reg_set "$TUNE_MM" DisablePagingExecutive 5
  driver click "$TUNING" $IDC_TUNE_PAGING_EXECUTIVE --wait >/dev/null
  wait_dword "$TUNE_MM" DisablePagingExecutive 1 "paging executive from the remembered 0"
  out=$(items "$TUNING")
  expect_eq "$(item "$out" $IDC_TUNE_LARGE_CACHE checked) $(item "$out" $IDC_TUNE_PAGING_EXECUTIVE checked) $(item "$out" $IDC_TUNE_LAST_ACCESS checked) $(item "$out" $IDC_TUNE_WORKER_THREADS checked) $(item "$out" $IDC_TUNE_SHORT_NAMES checked)" \
    "1 1 0 0 0" "boxes after the clicks"
  panel_close

  # Threads 16 and 16 show checked; a click writes 0 to both.
  reg_set "$TUNE_EX" AdditionalCriticalWorkerThreads 16
  reg_set "$TUNE_EX" AdditionalDelayedWorkerThreads 16
  panel_open --page $IDD_WINDOWS_TUNING tunewindow
  expect_eq "$(item "$(items "$TUNING")" $IDC_TUNE_WORKER_THREADS checked)" 1 "threads box with 16 and 16"
  driver click "$TUNING" $IDC_TUNE_WORKER_THREADS --wait >/dev/null
  wait_dword "$TUNE_EX" AdditionalCriticalWorkerThreads 0 "critical threads from 16"
  wait_dword "$TUNE_EX" AdditionalDelayedWorkerThreads 0 "delayed threads from 16"
}

test_pages_without_rights() {
  PAGES_SAVED_VISTA=$(reg_value "$TW_USER_SETTINGS_KEY" VistaCheckMsgBox | awk '{ printf "%d", $2 }' || true)
  [ -n "$PAGES_SAVED_VISTA" ] || PAGES_SAVED_VISTA=1
  on_exit 'reg_set "$TW_USER_SETTINGS_KEY" VistaCheckMsgBox "$PAGES_SAVED_VISTA"'
  # No restart offer at start-up: the pages are what is looked at here.
  reg_set "$TW_USER_SETTINGS_KEY" VistaCheckMsgBox 0
  tuning_save
  reg_set "$TUNE_MM" LargeSystemCache 0
  reg_set "$TW_SETTINGS_KEY" Settings 1
  reg_set "$TW_SETTINGS_KEY" IsAutoOptHour 1
  reg_set "$TW_SETTINGS_KEY" MemoryFurlexPlus 1
  reg_set "$TW_SETTINGS_KEY" DataSafe 1

  panel_open --limited --page $IDD_ADVANCED advsettings
  local out
  out=$(items "$ADVANCED")
  expect_eq "$(page_enabled "$out")" 0 "advanced page without rights"
  [[ "$(item "$out" $IDC_ADV_EXPLANATION text)" == "Tidewarden requires Administrative Rights to function properly.||Tidewarden can be fine tuned here"* ]] ||
    fail "explanation without rights: $(item "$out" $IDC_ADV_EXPLANATION text)"
  pages_shot tw-page-advanced-no-rights.png

  # The tuning page: the boxes are disabled; a click that reaches one anyway
  # offers the restart with rights and changes nothing.
  panel_show $ID_PAGE_TUNING $IDD_WINDOWS_TUNING
  out=$(items "$TUNING")
  local id
  for id in $IDC_TUNE_LARGE_CACHE $IDC_TUNE_PAGING_EXECUTIVE $IDC_TUNE_LAST_ACCESS $IDC_TUNE_WORKER_THREADS $IDC_TUNE_SHORT_NAMES; do
    expect_eq "$(item "$out" "$id" enabled)" 0 "box $id without rights"
  done
  driver command "$TUNING" $IDC_TUNE_LARGE_CACHE
  out=$(driver box "$PANEL_TITLE" 10000) || fail "no restart offer"
  expect_eq "$(field text <<<"$out")" "$PANEL_RELAUNCH_QUESTION" "offer"
  driver answer "$PANEL_TITLE" $IDNO >/dev/null || fail "the offer did not close on No"
  sleep 0.3
  wait_dword "$TUNE_MM" LargeSystemCache 0 "no write without rights"
  expect_eq "$(item "$(items "$TUNING")" $IDC_TUNE_LARGE_CACHE checked)" 0 "box after the refused click"

  # The Furlex page's check box follows the store, which is not written.
  panel_show $ID_PAGE_FURLEX $IDD_MEMORY_FURLEX
  driver click "$FURLEX" $IDC_FURLEX_AUTO_OPTIMIZE --wait >/dev/null
  sleep 0.3
  wait_dword "$TW_SETTINGS_KEY" IsAutoOptHour 1 "IsAutoOptHour without rights"
  expect_eq "$(item "$(items "$FURLEX")" $IDC_FURLEX_AUTO_OPTIMIZE checked)" 1 "the box shows the stored choice"
  # The Data Safe radios move, nothing is stored.
  panel_show $ID_PAGE_DATA_SAFE $IDD_DATA_SAFE
  driver click "$DATA_SAFE" $IDC_DATA_SAFE_DISABLE --wait >/dev/null
  sleep 0.3
  wait_dword "$TW_SETTINGS_KEY" DataSafe 1 "DataSafe without rights"
  expect_eq "$(item "$(items "$DATA_SAFE")" $IDC_DATA_SAFE_DISABLE checked)" 1 "the radio shows the click"

  # Yes on the offer starts tw again on the tuning page and ends this one.
  local before after
  before=$(driver process panel | field pid)
  panel_show $ID_PAGE_TUNING $IDD_WINDOWS_TUNING
  driver command "$TUNING" $IDC_TUNE_LAST_ACCESS
  driver box "$PANEL_TITLE" 10000 >/dev/null || fail "no restart offer for Yes"
  driver answer "$PANEL_TITLE" $IDYES >/dev/null || fail "the offer did not close on Yes"
  for _ in $(seq 1 100); do
    after=$(driver process panel 2>/dev/null | field pid || true)
    [ -n "$after" ] && [ "$after" != "$before" ] && break
    sleep 0.1
  done
  [ -n "$after" ] && [ "$after" != "$before" ] || fail "no new control panel after Yes"
  driver wait-window "page:$IDD_WINDOWS_TUNING" 20000 >/dev/null || fail "the new control panel did not open the tuning page"
}
