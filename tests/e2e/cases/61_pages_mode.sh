# The mode page on the real program: modes stored and announced to the running
# service, custom mode bringing up the advanced page, profiles saved and loaded
# through the system's file dialogs, and nothing changed without rights.

MODE_PAGE="page:$IDD_SETTINGS"
MODE_TEXT_0='Tidewarden runs in automatic mode. It adapts itself to factors such as Memory load, No. of applications and prevents data loss by regular update of cache. It intelligently works behind the scenes to boost system performance. (Highly recommended)'
MODE_TEXT_2='Tidewarden provides efficient memory management even on low memory systems. Is is only for Workstations and may degrade performance on Servers. '
MODE_TEXT_3='With server tune feature the effort is on best performance. The memory consumption is slightly higher but gives you rock solid performance. Recommended only for servers.'
MODE_RELAY_LOG=''

# The ten profile settings with their offsets in the profile record.
MODE_PROFILE_FIELDS='MemoryFurlexPlus:136 RamAvailable:268 Settings:272 BasedOnRam:408 DataSafe:544 CacheUsage:680 MaxCacheSize:684 CacheCheck:688 IsAutoOptHour:820 AutoOptHour:824'

# The control panel on the mode page. With "relay", the panel's calls of
# ControlService are written to MODE_RELAY_LOG. The service is stopped again
# after the case.
mode_open_panel() {  # [relay]
  on_exit 'wine net stop "$TW_SERVICE" >/dev/null 2>&1'
  xdotool mousemove 1000 750
  if [ "${1:-}" = relay ]; then
    MODE_RELAY_LOG="$TW_ARTIFACTS/$(date +%s%N)-relay.log"
    relay_include ControlService
    panel_open --relay "$MODE_RELAY_LOG"
  else
    panel_open
  fi
  driver command panel $ID_PAGE_SETTINGS
  expect_eq "$(driver panel-open 2000 | field page)" "$IDD_SETTINGS" "page in front"
}

# The results of the panel's ControlService calls with code 144, in order: 1 or 0 each.
mode_reload_results() {
  tr -d '\r' <"$MODE_RELAY_LOG" | awk '
    /Call [a-z0-9]+\.ControlService\(/ { wanted = ($0 ~ /ControlService\([0-9A-Fa-f]+,00000090,/) }
    /Ret  [a-z0-9]+\.ControlService\(\)/ && wanted { match($0, /retval=[0-9A-Fa-f]+/); print (substr($0, RSTART + 7, RLENGTH - 7) + 0 != 0) ? 1 : 0; wanted = 0 }' |
    tr '\n' ' ' | sed 's/ $//'
}

mode_checked() {  # id → 0 or 1
  driver state "$MODE_PAGE" "$1" | field checked
}

mode_description() {
  driver state "$MODE_PAGE" $IDC_MODE_DESCRIPTION | field text
}

# Waits until Settings holds the value.
mode_wait_setting() {  # name value
  local i
  for i in $(seq 1 50); do
    [ "$(reg_dword "$TW_SETTINGS_KEY" "$1")" = "$2" ] && return 0
    sleep 0.1
  done
  fail "$1 is $(reg_dword "$TW_SETTINGS_KEY" "$1"), expected $2"
}

test_mode_page_stores_the_mode_and_tells_the_running_service() {
  reg_set "$TW_SETTINGS_KEY" Settings 0
  reg_set "$TW_SETTINGS_KEY" IsAutoOptHour 0
  service_present
  wine sc start "$TW_SERVICE" >/dev/null 2>&1 || true  # (it may run already)
  driver service-wait $SERVICE_RUNNING 10000 >/dev/null || fail "the service did not start"
  mode_open_panel relay

  local children row
  children=$(driver children "$MODE_PAGE")
  for row in "$IDC_MODE_AUTOMATIC 1 Button 106 65 436 17" "$IDC_MODE_CUSTOM 1 Button 106 90 436 17" \
    "$IDC_MODE_WORKSTATION 1 Button 106 114 436 17" "$IDC_MODE_SERVER 1 Button 106 139 436 17" \
    "$IDC_MODE_DESCRIPTION 1 Static 106 174 436 74" "$IDC_MODE_PROFILE_TEXT 1 Static 106 273 436 80" \
    "$IDC_MODE_SAVE_PROFILE 1 Button 210 335 93 21" "$IDC_MODE_LOAD_PROFILE 1 Button 106 335 93 21"; do
    grep -q "^child $row " <<<"$children" || fail "control $row: $(grep "^child ${row%% *} " <<<"$children")"
  done
  expect_texts_fit "$MODE_PAGE" Tahoma 13 $IDC_MODE_AUTOMATIC $IDC_MODE_CUSTOM $IDC_MODE_WORKSTATION \
    $IDC_MODE_SERVER $IDC_MODE_DESCRIPTION $IDC_MODE_PROFILE_TEXT
  expect_eq "$(mode_checked $IDC_MODE_AUTOMATIC)" 1 "automatic mode checked at start"
  expect_eq "$(mode_description)" "[$MODE_TEXT_0]" "description at start"
  sleep 0.3
  window_shot "$PANEL_TITLE" tw-mode-page.png

  # Workstation: stored, described, and the running service told with 144.
  driver click "$MODE_PAGE" $IDC_MODE_WORKSTATION
  mode_wait_setting Settings 2
  expect_soon 3 "[$MODE_TEXT_2]" "workstation description (with its trailing blank)" mode_description
  expect_texts_fit "$MODE_PAGE" Tahoma 13 $IDC_MODE_DESCRIPTION
  expect_eq "$(mode_checked $IDC_MODE_WORKSTATION)$(mode_checked $IDC_MODE_AUTOMATIC)" 10 "check marks after the click"
  expect_eq "$(mode_reload_results)" "1" "reload control accepted by the running service"
  wine sc query "$TW_SERVICE" | tr -d '\r' | grep -q RUNNING || fail "the service stopped on the reload control"
  expect_eq "$(driver panel-open 500 | field page)" "$IDD_SETTINGS" "page after a workstation click"

  # The same mode again: stored and announced again.
  driver click "$MODE_PAGE" $IDC_MODE_WORKSTATION
  expect_soon 3 "1 1" "reload controls after the second click" mode_reload_results

  # Custom mode brings the advanced page forward.
  driver click "$MODE_PAGE" $IDC_MODE_CUSTOM
  mode_wait_setting Settings 1
  local i page=''
  for i in $(seq 1 20); do
    page=$(driver panel-open 500 | field page)
    [ "$page" = "$IDD_ADVANCED" ] && break
    sleep 0.1
  done
  expect_eq "$page" "$IDD_ADVANCED" "page after choosing custom mode"
  expect_eq "$(mode_reload_results)" "1 1 1" "reload controls after custom mode"

  # With the service stopped the mode is stored all the same; the control fails quietly.
  wine net stop "$TW_SERVICE" >/dev/null 2>&1
  driver service-wait $SERVICE_STOPPED 10000 >/dev/null || fail "the service did not stop"
  driver command panel $ID_PAGE_SETTINGS
  driver click "$MODE_PAGE" $IDC_MODE_SERVER
  mode_wait_setting Settings 3
  expect_soon 3 "[$MODE_TEXT_3]" "server tune description" mode_description
  expect_texts_fit "$MODE_PAGE" Tahoma 13 $IDC_MODE_DESCRIPTION
  expect_eq "$(mode_reload_results)" "1 1 1 0" "reload control to the stopped service"
  ! driver box "$PANEL_TITLE" 500 >/dev/null || fail "a message box showed"
}

test_mode_page_stored_mode_outside_the_four() {
  reg_set "$TW_SETTINGS_KEY" Settings 7
  mode_open_panel
  local id
  for id in $IDC_MODE_AUTOMATIC $IDC_MODE_CUSTOM $IDC_MODE_WORKSTATION $IDC_MODE_SERVER; do expect_eq "$(mode_checked $id)" 0 "radio $id with Settings 7"; done
  expect_eq "$(mode_description)" "[]" "description with Settings 7"
  driver click "$MODE_PAGE" $IDC_MODE_SERVER
  mode_wait_setting Settings 3
  expect_eq "$(mode_checked $IDC_MODE_SERVER)" 1 "server tune after the click"
}

test_mode_page_tips() {
  reg_set "$TW_SETTINGS_KEY" Settings 0
  mode_open_panel
  local tip
  tip=$(tip_at_page_point 200 98 | field tip)
  expect_eq "$tip" "You can configure Tidewarden manualy. If you want a precise control then you can set them in Advance Settings Tab." "custom mode tip"
  tip=$(tip_at_page_point 200 147 | field tip)
  expect_eq "$tip" "With server tune feature the effort is on best performance. The memory consumption is slightly higher. Recommended only for servers." "server tune tip"
  tip=$(tip_at_page_point 300 300 | field tip)
  expect_eq "$tip" "Tidewarden configuration can be saved for later access in future. It will help you in configuring only one system manually and applying its configuration other systems." "profile text tip"
  tip=$(tip_at_page_point 250 345 | field tip)
  expect_eq "$tip" "Lets you save the configuration to a file for later access. You can then import the file for applying the saved configuration." "save button tip"
  tip=$(tip_at_page_point 150 345 | field tip)
  expect_eq "$tip" "Lets you apply the previously saved configuration. Configuration changes are applied immediately." "load button tip"
}

# The ten values of the profile file in the order of MODE_PROFILE_FIELDS, and
# checks of its fixed image.
mode_read_profile() {  # file
  python3 - "$1" "$MODE_PROFILE_FIELDS" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
problems = []
if len(data) != 960: problems.append('size %d' % len(data))
if data[:2] != b'\xff\xfe': problems.append('byte-order mark %r' % data[:2])
texts = {2: 'Tidewarden Service Configuration File\r\n', 140: 'Memory Boost Settings\r\n',
         280: 'Tidewarden Settings for Automatic intellisense Mode\r\n', 416: 'Data Safe Settings',
         552: 'Tidewarden Manual Configuration Settings\r\n', 692: 'AutoOptimize Every Hour\r\n',
         832: 'Tidewarden Profile File Ends\r\n'}
for offset, text in texts.items():
    image = text.encode('utf-16-le') + b'\0\0'
    if data[offset:offset + len(image)] != image: problems.append('text at %d' % offset)
if data[894:960] != b'\x1a' * 66: problems.append('closing run of 0x1A')
fillers = [struct.unpack_from('<I', data, o)[0] for o in (132, 276, 412, 548, 828)]
if any(f > 32767 for f in fillers): problems.append('fillers %r' % fillers)
print('problems', ', '.join(problems) or 'none')
print('values', ' '.join(str(struct.unpack_from('<I', data, int(f.split(':')[1]))[0]) for f in sys.argv[2].split()))
PY
}

# Writes a profile file with these ten values (order of MODE_PROFILE_FIELDS).
mode_write_profile() {  # file values...
  local file=$1
  shift
  python3 - "$file" "$MODE_PROFILE_FIELDS" "$@" <<'PY'
import struct, sys
data = bytearray(960)
data[0:2] = b'\xff\xfe'
for offset, text in {2: 'Tidewarden Service Configuration File\r\n', 832: 'Tidewarden Profile File Ends\r\n'}.items():
    image = text.encode('utf-16-le') + b'\0\0'
    data[offset:offset + len(image)] = image
for field, value in zip(sys.argv[2].split(), sys.argv[3:]):
    struct.pack_into('<I', data, int(field.split(':')[1]), int(value))
open(sys.argv[1], 'wb').write(bytes(data))
PY
}

mode_stored_profile_values() {
  local field values=''
  for field in $MODE_PROFILE_FIELDS; do values="$values $(reg_dword "$TW_SETTINGS_KEY" "${field%%:*}")"; done
  echo "${values# }"
}

test_mode_page_saves_a_profile_through_the_save_dialog() {
  local dir="$TW_ARTIFACTS/profiles" values out
  rm -rf "$dir"
  mkdir -p "$dir"
  values="1 120 2 60 1 12 65536 3 0 5"
  local field i=1
  for field in $MODE_PROFILE_FIELDS; do
    reg_set "$TW_SETTINGS_KEY" "${field%%:*}" "$(cut -d' ' -f$i <<<"$values")"
    i=$((i + 1))
  done
  mode_open_panel
  driver click "$MODE_PAGE" $IDC_MODE_SAVE_PROFILE
  driver wait-window "Save As" 10000 >/dev/null || fail "no save dialog"
  sleep 2
  window_shot "Save As" tw-profile-save-dialog.png
  doc_shot "$TW_ARTIFACTS/tw-profile-save-dialog.png" profile-save-dialog.png
  out=$(driver file-dialog "Save As" "$(winepath -w "$dir")\\saved") || fail "the save dialog did not answer"
  echo "$out"
  expect_eq "$(field file_name <<<"$out")" "Tidewarden Profile" "initial file name"
  expect_eq "$(field filter_0 <<<"$out")" "[Tidewarden Profile Files (*.twp) ]" "filter description"
  expect_eq "$(field owner <<<"$out")" "" "dialog owner (none)"
  for i in $(seq 1 50); do [ -s "$dir/saved.twp" ] && break; sleep 0.1; done
  [ -f "$dir/saved.twp" ] || fail "no file saved (default extension twp)"
  sleep 0.3
  out=$(mode_read_profile "$dir/saved.twp")
  expect_eq "$(field problems <<<"$out")" none "profile image"
  expect_eq "$(field values <<<"$out")" "$values" "profile values"
  expect_eq "$(mode_stored_profile_values)" "$values" "settings after saving"
  # The dialog left the control panel in its own program folder.
  local cwd own
  cwd=$(driver process panel | field current_directory) || fail "no current directory of tw"
  own=$(winepath -w "$(dirname "$(tw_exe tw)")")
  expect_eq "${cwd%\\}" "${own%\\}" "tw's current directory after the save dialog"
}

test_mode_page_loads_a_profile_through_the_open_dialog() {
  local dir="$TW_ARTIFACTS/profiles-load" file values out
  rm -rf "$dir"
  mkdir -p "$dir"
  file="$dir/server.twp"
  values="0 200 3 90 0 20 131072 5 1 6"
  mode_write_profile "$file" $values
  # Different settings before: automatic mode, Furlex on.
  local field
  for field in $MODE_PROFILE_FIELDS; do reg_set "$TW_SETTINGS_KEY" "${field%%:*}" 1; done
  reg_set "$TW_SETTINGS_KEY" Settings 0
  mode_open_panel relay
  # The Memory Furlex page opened before the load (a page is made when first
  # shown); the advanced page is first opened after it.
  driver command panel $ID_PAGE_FURLEX
  driver wait-window "page:$IDD_MEMORY_FURLEX" 5000 >/dev/null || fail "the Memory Furlex page did not come forward"
  expect_eq "$(driver state "page:$IDD_MEMORY_FURLEX" $IDC_FURLEX_ENABLE | field checked)" 1 "Furlex enabled before loading"
  driver command panel $ID_PAGE_SETTINGS
  driver wait-window "$MODE_PAGE" 5000 >/dev/null || fail "the mode page did not come back"
  driver click "$MODE_PAGE" $IDC_MODE_LOAD_PROFILE
  out=$(driver file-dialog "Open" "$(winepath -w "$file")") || fail "no open dialog"
  expect_eq "$(field file_name <<<"$out")" "Tidewarden Profile" "initial file name"
  expect_eq "$(field filter_0 <<<"$out")" "[Tidewarden Profile Files (*.twp) ]" "filter description"
  mode_wait_setting Settings 3
  sleep 0.3
  expect_eq "$(mode_stored_profile_values)" "$values" "settings after loading"
  # The mode page and the Memory Furlex page show the loaded values.
  expect_eq "$(mode_checked $IDC_MODE_SERVER)$(mode_checked $IDC_MODE_AUTOMATIC)" 10 "check marks after loading"
  expect_eq "$(mode_description)" "[$MODE_TEXT_3]" "description after loading"
  expect_eq "$(driver state "page:$IDD_MEMORY_FURLEX" $IDC_FURLEX_DISABLE | field checked)" 1 "Furlex disabled after loading"
  # ... and so does the advanced page, opened only now (BasedOnRam 90, CacheCheck 5).
  driver command panel $ID_PAGE_ADVANCED
  driver wait-window "page:$IDD_ADVANCED" 5000 >/dev/null || fail "the advanced page did not come forward"
  expect_eq "$(driver state "page:$IDD_ADVANCED" $IDC_ADV_SHARE_LABEL | field text)" "[Based on Available Memory: 90%]" "advanced page's share label"
  expect_eq "$(driver state "page:$IDD_ADVANCED" $IDC_ADV_INTERVAL_LABEL | field text)" "[Check for System cache every: 5 Second]" \
    "advanced page's interval label"
  # A load tells the service nothing: it reads the values on its own.
  expect_eq "$(mode_reload_results)" "" "reload controls sent by a load"

  # A cancelled dialog loads nothing but shows the stored mode again.
  reg_set "$TW_SETTINGS_KEY" Settings 2
  driver command panel $ID_PAGE_SETTINGS
  driver wait-window "$MODE_PAGE" 5000 >/dev/null || fail "the mode page did not come back"
  driver click "$MODE_PAGE" $IDC_MODE_LOAD_PROFILE
  driver file-dialog "Open" - >/dev/null || fail "no open dialog"
  for i in $(seq 1 30); do [ "$(mode_checked $IDC_MODE_WORKSTATION)" = 1 ] && break; sleep 0.1; done
  expect_eq "$(mode_checked $IDC_MODE_WORKSTATION)$(mode_checked $IDC_MODE_SERVER)" 10 "check marks after a cancelled load"
}

test_mode_page_without_rights_changes_nothing() {
  service_present
  service_stop
  reg_set "$TW_SETTINGS_KEY" Settings 0
  reg_set "$TW_USER_SETTINGS_KEY" VistaCheckMsgBox 0
  on_exit 'reg_unset "$TW_USER_SETTINGS_KEY" VistaCheckMsgBox'
  xdotool mousemove 1000 750
  panel_open --limited --argv0 'C:\elsewhere\other.exe' --no-wait progsettings
  local i page='' box
  for i in $(seq 1 50); do
    page=$(driver panel-open 20000 | field page)
    [ "$page" = "$IDD_SETTINGS" ] && break
    sleep 0.1
  done
  expect_eq "$page" "$IDD_SETTINGS" "page opened by progsettings"

  # A mode click asks for the relaunch; No leaves the stored mode in view.
  driver click "$MODE_PAGE" $IDC_MODE_WORKSTATION
  box=$(driver box "$PANEL_TITLE" 10000) || fail "no relaunch question"
  expect_eq "$(field text <<<"$box")" "$PANEL_RELAUNCH_QUESTION" "relaunch question"
  driver answer "$PANEL_TITLE" $IDNO >/dev/null || fail "the question did not close on No"
  for i in $(seq 1 30); do [ "$(mode_checked $IDC_MODE_AUTOMATIC)" = 1 ] && break; sleep 0.1; done
  expect_eq "$(mode_checked $IDC_MODE_AUTOMATIC)$(mode_checked $IDC_MODE_WORKSTATION)" 10 "check marks after No"
  expect_eq "$(reg_dword "$TW_SETTINGS_KEY" Settings)" 0 "Settings after No"
  expect_eq "$(mode_description)" "[$MODE_TEXT_0]" "description after No"

  # The status page's button asks the same; No leaves the service alone.
  driver command panel $ID_PAGE_STATUS
  driver click "page:$IDD_MEMORY_STATUS" $IDC_STATUS_SERVICE_BUTTON
  box=$(driver box "$PANEL_TITLE" 10000) || fail "no relaunch question from the service button"
  driver answer "$PANEL_TITLE" $IDNO >/dev/null || fail "the question did not close on No"
  sleep 2.5
  wine sc query "$TW_SERVICE" | tr -d '\r' | grep -q STOPPED || fail "the service changed without rights"

  # Optimize Now without rights still squeezes (it only skips the cache emptying).
  driver command panel $ID_PAGE_OPTIMIZE
  driver wait-window "page:$IDD_OPTIMIZE" 5000 >/dev/null || fail "the optimize page did not come forward"
  driver click "page:$IDD_OPTIMIZE" "$(driver registered-message MSG_OPTIMIZE_SYS_MEM | field id)"
  driver squeeze-wait 1 5000 >/dev/null || fail "Optimize Now without rights started no squeeze"
  driver close panel >/dev/null || fail "tw did not close"
  driver squeeze-wait 0 10000 >/dev/null || fail "the squeeze outlived the control panel"
}
