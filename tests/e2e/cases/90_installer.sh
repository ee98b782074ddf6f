# The distribution: the compiled help file, the setup program and its uninstaller.
#
# The setup program of the 32-bit build is the product's; where only 64-bit Wine
# runs, the same script built from the 64-bit programs is the one that runs here,
# and the 32-bit one is checked by reading it.

TW_SETUP=TidewardenSetup.exe
TW_INSTALL_WIN='C:\Program Files\Tidewarden'
TW_RUN_KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Run'
TW_UNINSTALL_KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tidewarden'
TW_SERVICE_KEY='HKLM\System\CurrentControlSet\Services\Tidewarden Service'
TW_TRAY_TITLE='Tidewarden Tray Icon'
TW_PANEL_TITLE='Quenvolt Tidewarden'

# The Unix path of $TW_INSTALL_WIN, without a (slow) Wine call.
install_dir() { echo "$WINEPREFIX/drive_c/Program Files/Tidewarden"; }

# The text of a registry value of any string type; fails when it is missing.
reg_text() {  # key name
  wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' |
    awk -v n="$2" 'tolower($1) == tolower(n) { sub(/^ *[^ ]+ +REG_[A-Z_]+ +/, ""); print; found = 1; exit }
                   END { exit !found }'
}

# The Linux process ids of this prefix's processes whose program is the Windows
# path $1 or lies under it (other prefixes on the machine may run the same
# programs). Builtins only: this machine forks slowly under load.
prefix_pids() {  # windows-path
  local proc program variable
  for proc in /proc/[0-9]*; do
    program=""
    { IFS= read -r -d '' program <"$proc/cmdline"; } 2>/dev/null || true
    [[ "${program,,}" == "${1,,}"* ]] || continue
    while IFS= read -r -d '' variable; do
      if [ "$variable" = "WINEPREFIX=$WINEPREFIX" ]; then
        echo "${proc#/proc/}"
        break
      fi
    done 2>/dev/null <"$proc/environ" || true
  done
}

service_state() {
  wine sc query "Tidewarden Service" 2>/dev/null | tr -d '\r' | awk '$1 == "STATE" { print $4; exit }'
}

wait_service_state() {  # state seconds
  local i
  for i in $(seq 1 $(($2 * 5))); do
    [ "$(service_state)" = "$1" ] && return 0
    sleep 0.2
  done
  fail "the service is '$(service_state)', not $1"
}

start_menu_dir() {
  find "$WINEPREFIX/drive_c" -path '*/Start Menu/Programs/Tidewarden' -type d 2>/dev/null | head -n 1
}

# The uninstaller goes on from a copy in the temporary folder and returns at once;
# it is done when the installation folder is gone (it removes that last).
run_uninstaller() {  # switch
  wine "$TW_INSTALL_WIN\\uninstall.exe" "$1"
  local i
  for i in $(seq 1 300); do
    [ -e "$(install_dir)" ] || return 0
    sleep 0.1
  done
  fail "the uninstaller left $(install_dir): $(ls "$(install_dir)" | tr '\n' ' ')"
}

# The files of the installation are those of the build.
check_installed_files() {
  local dir file
  dir=$(install_dir)
  for file in twsrv.exe twtray.exe tw.exe tidewarden.chm; do
    cmp -s "$dir/$file" "$TW_WINDOWS_BUILD/$file" || fail "$file is not installed or not the built one"
  done
  if [ -f "$TW_WINDOWS_BUILD/update.dll" ]; then
    cmp -s "$dir/update.dll" "$TW_WINDOWS_BUILD/update.dll" || fail "update.dll is not installed or not the built one"
  fi
  [ -f "$dir/uninstall.exe" ] || fail "no uninstaller in $dir"
}

# The installation runs: the service from the installed program, the tray monitor.
check_running_installation() {
  wait_service_state RUNNING 10
  expect_eq "$(reg_text "$TW_SERVICE_KEY" ImagePath)" "\"$TW_INSTALL_WIN\\twsrv.exe\"" "registered service program"
  expect_eq "$(reg_dword "$TW_SERVICE_KEY" Start)" 2 "service start type (automatic)"
  driver wait-window "$TW_TRAY_TITLE" 10000 >/dev/null || fail "the tray monitor did not start"
  expect_eq "$(prefix_pids "$TW_INSTALL_WIN\\twtray.exe" | wc -l)" 1 "tray monitors running from the installation"
  expect_eq "$(prefix_pids "$TW_INSTALL_WIN\\twsrv.exe" | wc -l)" 1 "services running from the installation"
  local run
  run=$(reg_text "$TW_RUN_KEY" Tidewarden) || fail "no Run value Tidewarden"
  expect_eq "${run//\"/}" "$TW_INSTALL_WIN\\twtray.exe" "Run value"
  expect_eq "$(reg_text "$TW_UNINSTALL_KEY" UninstallString)" "\"$TW_INSTALL_WIN\\uninstall.exe\"" "uninstall command"
  local menu
  menu=$(start_menu_dir)
  [ -n "$menu" ] || fail "no Start menu folder Tidewarden"
  expect_eq "$(ls "$menu" | grep -c '\.lnk$')" 4 "Start menu shortcuts"
}

# Every window of the installed programs, saved for the user documentation
# (README.md and docs/screenshots.md link these files). One control panel shows
# its pages one after the other through real clicks on its page buttons.
save_window_screenshots() {
  local shots="$TW_ARTIFACTS/screenshots" panel window x y page
  mkdir -p "$shots"
  wine "$TW_INSTALL_WIN\\tw.exe" &
  panel=$!
  driver wait-window "$TW_PANEL_TITLE" 15000 >/dev/null || fail "the control panel did not open"
  # Wine names the X window a moment after the window exists.
  for x in $(seq 1 50); do
    window=$(xdotool search --name "^$TW_PANEL_TITLE\$" 2>/dev/null | head -n 1) || true
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || fail "no X window for the control panel"
  eval "$(xdotool getwindowgeometry --shell "$window")" || fail "no geometry for the control panel's X window"
  x=$((X + 80))
  y=$((Y + 123))
  sleep 0.5
  # The page buttons from the top: memory status, optimise, settings, advanced,
  # Data Safe, Memory Furlex, Windows tuning; 35 pixels apart.
  for page in memory-status optimize settings advanced data-safe memory-furlex windows-tuning; do
    xdotool mousemove "$x" "$y" click 1
    sleep 0.5
    tw_screenshot "$shots/control-panel-$page.png"
    y=$((y + 35))
  done
  xdotool mousemove $((X + 665)) $((Y + 90)) click 1
  driver wait-window "About Tidewarden" 5000 >/dev/null || fail "the About box did not open"
  sleep 1
  # The box's own X window: a picture of the whole screen shows Wine's pop-up
  # windows without a window manager as black.
  window=$(xdotool search --name "^About Tidewarden\$" 2>/dev/null | head -n 1) || true
  [ -n "$window" ] || fail "no X window for the About box"
  xwd -id "$window" -silent | convert xwd:- "$shots/about-box.png" || fail "no picture of the About box"
  driver close-window "About Tidewarden" >/dev/null || fail "the About box did not close"
  driver close-window "$TW_PANEL_TITLE" >/dev/null || fail "the control panel did not close"
  wait $panel

  # Without a window manager the notification area is Wine's small tray window at
  # the top left; a right click on the icon opens the tray monitor's menu.
  xdotool mousemove 11 32 click 3
  sleep 0.5
  tw_screenshot "$shots/tray-menu.png"
  xdotool key Escape mousemove 600 700 click 1
}

# The control panel's service setup dialog, removing; cheap once nothing is
# installed (it finds no service and is done in about a second).
save_setup_dialog_screenshot() {
  local title="Tidewarden Setup ...." panel
  wine "$TW_WINDOWS_BUILD/tw.exe" remove &
  panel=$!
  driver wait-window "$title" 15000 >/dev/null || fail "tw.exe remove opened no setup dialog"
  sleep 2  # it starts its work 512 ms after opening
  tw_screenshot "$TW_ARTIFACTS/screenshots/setup-dialog.png"
  driver close-window "$title" >/dev/null || fail "the setup dialog did not close"
  wait $panel
}

# Offers $1 as a newer release on the update check's loopback server (signed with
# the test key), answers Yes to the check's question and waits until the setup
# program it started has ended.
update_installation_through_the_check() {  # setup
  update_case_begin
  cp "$1" "$UPD_ROOT/files/$TW_SETUP"
  describe_release "$(newer_version)" "$UPD_URL/files/$TW_SETUP" "$(sign_file "$UPD_ROOT/files/$TW_SETUP")"
  check_start
  expect_eq "$(box_text)" "$UPD_QUESTION" "the update check's question"
  box_press 6
  check_wait
  expect_eq "$UPD_CHECK_RC" 0 "exit code of the update check that started the setup"
  expect_eq "$(requests "/files/$TW_SETUP")" 1 "downloads of the setup program"
  local dated="productSetup_Setup_$(date +%-m_%-d_%Y).exe" data_win i
  cmp -s "$1" "$UPD_DATA/$dated" || fail "the verified setup is not at $dated: $(ls "$UPD_DATA")"
  data_win=$(upd data-folder | field data_folder)
  for i in $(seq 1 600); do
    [ -z "$(prefix_pids "$data_win\\$dated")" ] && break
    sleep 0.2
  done
  [ -z "$(prefix_pids "$data_win\\$dated")" ] || fail "the setup started by the update check did not end"
  update_case_end
  trap installer_prefix_end EXIT
}

# The installation goes into a prefix made for it, as on a machine that never had
# Tidewarden: no settings key, no service, no Run value. The shared prefix's
# server is ended meanwhile so that only this prefix's windows are on the screen.
installer_prefix_begin() {
  INSTALLER_SHARED_PREFIX=$WINEPREFIX
  WINEPREFIX="$INSTALLER_SHARED_PREFIX" wineserver -k 2>/dev/null || true
  export WINEPREFIX="$TW_WINE_HOME/prefix-$TW_WINE_ARCH-fresh"
  rm -rf "$WINEPREFIX"
  trap installer_prefix_end EXIT
  tw_prefix_ready || fail "the fresh prefix could not be created"
  if wine reg query "$TW_SETTINGS_KEY" >/dev/null 2>&1; then fail "the fresh prefix has settings"; fi
}

installer_prefix_end() {
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
  # The shared prefix's persistent server again, for the cases after this one.
  WINEPREFIX="$INSTALLER_SHARED_PREFIX" wineserver -p 2>/dev/null || true
}

test_installer_installs_updates_and_uninstalls_silently() {
  local setup="$TW_WINDOWS_BUILD/$TW_SETUP"
  [ -f "$setup" ] || fail "no setup program $setup"
  installer_prefix_begin

  # A first installation, silent with /S, into the fresh prefix.
  wine "$setup" /S
  check_installed_files
  check_running_installation
  save_window_screenshots

  # An update through the update check: it downloads this setup program from the
  # loopback server, verifies its signature and runs it with "/verysilent", which
  # stops the old service and tray monitor and starts new ones.
  local old_service old_tray
  old_service=$(prefix_pids "$TW_INSTALL_WIN\\twsrv.exe")
  old_tray=$(prefix_pids "$TW_INSTALL_WIN\\twtray.exe")
  update_installation_through_the_check "$setup"
  check_installed_files
  check_running_installation
  [ "$(prefix_pids "$TW_INSTALL_WIN\\twsrv.exe")" != "$old_service" ] || fail "the update did not restart the service"
  [ "$(prefix_pids "$TW_INSTALL_WIN\\twtray.exe")" != "$old_tray" ] || fail "the update did not restart the tray monitor"

  # The uninstaller, silent with /verysilent.
  run_uninstaller /verysilent
  if wine reg query "$TW_SERVICE_KEY" >/dev/null 2>&1; then fail "the service is still registered"; fi
  if reg_text "$TW_RUN_KEY" Tidewarden >/dev/null; then fail "the Run value is still there"; fi
  if wine reg query "$TW_UNINSTALL_KEY" >/dev/null 2>&1; then fail "the uninstall entry is still there"; fi
  [ -z "$(start_menu_dir)" ] || fail "the Start menu folder is still there"
  expect_eq "$(prefix_pids "$TW_INSTALL_WIN\\" | wc -l)" 0 "programs still running from the installation"
  wait_no_window "$TW_TRAY_TITLE"
  save_setup_dialog_screenshot
  publish_screenshots
}

# The user documentation shows the pictures of this run (README.md shows them
# from docs/screenshots/ of the checkout).
publish_screenshots() {
  local name
  for name in control-panel-memory-status control-panel-optimize control-panel-settings control-panel-advanced \
    control-panel-data-safe control-panel-memory-furlex control-panel-windows-tuning about-box tray-menu setup-dialog; do
    doc_shot "$TW_ARTIFACTS/screenshots/$name.png" "$name.png"
  done
}
# The product's setup program cannot run on a 64-bit-only host; read it instead:
# a 32-bit Windows program that asks for administrator rights and carries exactly
# the built 32-bit programs, update library and help file.
test_installer_for_32bit_windows_carries_the_built_files() {
  local setup="$TW_PRODUCT_BUILD/$TW_SETUP"
  [ -f "$setup" ] || fail "no setup program $setup"
  expect_eq "$(i686-w64-mingw32-objdump -f "$setup" | awk '/file format/ { print $4 }')" pei-i386 "setup program format"
  expect_eq "$(driver manifest "$(winepath -w "$setup")" | field level)" requireAdministrator "setup execution level"

  local out
  out=$(mktemp -d)
  7zz x -y -o"$out" "$setup" >/dev/null || fail "7zz cannot read $setup"
  local file
  for file in twsrv.exe twtray.exe tw.exe tidewarden.chm update.dll; do
    if [ "$file" = update.dll ] && [ ! -f "$TW_PRODUCT_BUILD/update.dll" ]; then
      [ ! -e "$out/update.dll" ] || fail "update.dll is packed but the build made none"
      continue
    fi
    cmp -s "$out/$file" "$TW_PRODUCT_BUILD/$file" || fail "$file is not packed or not the built one"
  done
  for file in "$out"/*; do
    case ${file##*/} in
      twsrv.exe | twtray.exe | tw.exe | tidewarden.chm | update.dll | uninstall.exe | '$PLUGINSDIR') ;;
      *) fail "unexpected file in the setup program: ${file##*/}" ;;
    esac
  done
  rm -rf "$out"
}

# The help file is a compiled HTML help file that an independent reader (chmlib)
# opens, with a topic for every part of the programs a user meets, links that
# lead somewhere, and the names the programs themselves show.
test_help_file_is_a_chm_with_every_topic() {
  local chm="$TW_PRODUCT_BUILD/tidewarden.chm"
  [ -f "$chm" ] || fail "no help file beside the programs in $TW_PRODUCT_BUILD"
  [ -f "$TW_WINDOWS_BUILD/tidewarden.chm" ] || fail "no help file beside the programs in $TW_WINDOWS_BUILD"
  expect_eq "$(head -c 4 "$chm")" ITSF "help file signature"
  expect_eq "$(od -An -tu4 -j4 -N4 "$chm" | tr -d ' ')" 3 "help file format version"

  local listing entry
  listing=$(enum_chmLib "$chm" | awk '{ print $NF }') || fail "chmlib cannot read the help file"
  for entry in '/#SYSTEM' '/#TOPICS' '/#URLTBL' '/#STRINGS' '/$FIftiMain' '/toc.hhc' '/index.hhk'; do
    grep -qxF "$entry" <<<"$listing" || fail "the help file has no $entry"
  done

  local out
  out=$(mktemp -d)
  extract_chmLib "$chm" "$out" >/dev/null || fail "chmlib cannot extract the help file"

  # The contents: "name|file" for each entry.
  local toc
  toc=$(tr -d '\r' <"$out/toc.hhc" | awk -F'"' '
    /param name="Name"/ { name = $4 }
    /param name="Local"/ { print name "|" $4 }')
  local topic name file title
  for topic in "Welcome to Tidewarden" "Installing and removing Tidewarden" "The tray monitor" \
    "The control panel" "Memory Status page" "Optimize page" "Settings page" "Advance Settings page" \
    "Data Safe page" "Memory Furlex Plus page" "Windows tuning switches" "Service setup dialog" \
    "Service console commands"; do
    file=$(awk -F'|' -v n="$topic" '$1 == n { print $2; exit }' <<<"$toc")
    [ -n "$file" ] || fail "no topic '$topic' in the contents"
    [ -f "$out/$file" ] || fail "topic '$topic' names $file, which the help file lacks"
    title=$(tr -d '\r\n' <"$out/$file" | sed -n 's:.*<title>\([^<]*\)</title>.*:\1:p')
    expect_eq "$title" "$topic" "title of $file"
  done

  # Every link of the contents, the index and the topics leads to a file and anchor inside.
  local page target anchor
  while IFS='|' read -r page target; do
    anchor=${target#*#}
    [ "$anchor" = "$target" ] && anchor=""
    target=${target%%#*}
    [ -z "$target" ] && target=$page
    [ -f "$out/$target" ] || fail "$page links to $target, which the help file lacks"
    if [ -n "$anchor" ]; then grep -q "id=\"$anchor\"" "$out/$target" || fail "$page links to $target#$anchor, which has no such anchor"; fi
  done < <(cd "$out" && grep -oE '(href|value)="[^":]+\.(html|css)(#[^"]*)?"|href="#[^"]+"' ./*.html toc.hhc index.hhk |
    sed -E 's:^\./::; s:^([^:]+)\:[a-z]+="([^"]*)"$:\1|\2:')

  # The tray topic has a row for every item of the tray monitor's own menu.
  local item
  while read -r item; do
    grep -qF "<td class=\"ui\">${item//&/}</td>" "$out/tray.html" || fail "the tray topic does not describe the menu item '${item//&/}'"
  done < <(i686-w64-mingw32-windres -i "$TW_PRODUCT_BUILD/twtray.exe" -O rc | awk '/^[0-9]+ MENU/,/^END/' |
    sed -n 's/.*MENUITEM "\([^"]*\)".*/\1/p')

  # The console topic names every command the service program lists in its usage.
  local command
  for command in $(strings -el "$TW_PRODUCT_BUILD/twsrv.exe" | sed -n 's/^\(-[a-z]*\) : .*/\1/p'); do
    grep -qF "<code>$command</code>" "$out/service.html" || fail "the console topic does not describe $command"
  done
  [ -n "$command" ] || fail "no console commands found in twsrv.exe"

  # The tuning topic names every switch and the Windows value behind it.
  for item in "Force windows to use large system cache." "Force windows to keep its Core Kernel Executive in memory" \
    "Force windows that it should not update time stamps" "Increase performance by allocating more Critical threads" \
    "Disable Creating Short File names" LargeSystemCache DisablePagingExecutive NtfsDisableLastAccessUpdate \
    AdditionalCriticalWorkerThreads AdditionalDelayedWorkerThreads NtfsDisable8dot3NameCreation; do
    grep -qF "$item" "$out/tuning.html" || fail "the tuning topic does not mention '$item'"
  done
  rm -rf "$out"
}
