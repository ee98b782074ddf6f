# The distribution: the compiled help file, the setup program and its uninstaller.
#
# One setup program serves 32-bit and 64-bit Windows. The product's, in the
# 32-bit build, has a 32-bit stub and carries the programs of both builds; the
# 64-bit build makes the same setup program around a 64-bit stub. Where the kernel
# runs 32-bit code these cases run the product itself (in a 32-bit prefix it
# installs the 32-bit programs, in a 64-bit prefix the 64-bit ones); where it
# cannot, they run the 64-bit-stub twin, and the product is checked by reading it.

TW_SETUP=TidewardenSetup.exe

# The setup program that runs here.
setup_under_test() {
  if tw_can_run_32bit; then
    echo "$TW_PRODUCT_BUILD/$TW_SETUP"
  else
    echo "${TW_PRODUCT_BUILD%/*}/win64/$TW_SETUP"
  fi
}


# The uninstaller goes on from a copy in the temporary folder and returns at once;
# it is done when the installation folder is gone (it removes that last).
run_uninstaller() {  # folder switch
  wine "$1\\uninstall.exe" "$2"
  local i
  for i in $(seq 1 300); do
    [ -e "$(prefix_path "$1")" ] || return 0
    sleep 0.1
  done
  fail "the uninstaller left $1: $(ls "$(prefix_path "$1")" | tr '\n' ' ')"
}

# The installation in $1 runs: the service from the installed program, the tray
# monitor with the user's ordinary rights; the Run value and the uninstall entry
# are in the registry view of the installed programs (in a 64-bit prefix the
# 64-bit view, and nothing of it in the 32-bit view).
check_running_installation() {  # folder
  wait_service_state RUNNING 10
  local image
  image=$(reg_text "$TW_SERVICE_KEY" ImagePath) || { wine reg query "$TW_SERVICE_KEY" >&2 || true; }
  expect_eq "$image" "\"$1\\twsrv.exe\"" "registered service program"
  expect_eq "$(reg_dword "$TW_SERVICE_KEY" Start)" 2 "service start type (automatic)"
  driver wait-window "$TRAY_TITLE" 10000 >/dev/null || fail "the tray monitor did not start"
  expect_eq "$(driver process "$TRAY_TITLE" | field elevated)" 0 "tray monitor started elevated"
  expect_eq "$(prefix_pids "$1\\twtray.exe" | wc -l)" 1 "tray monitors running from the installation"
  expect_eq "$(prefix_pids "$1\\twsrv.exe" | wc -l)" 1 "services running from the installation"
  local run
  run=$(reg_text "$TW_RUN_KEY" Tidewarden) || fail "no Run value Tidewarden"
  expect_eq "${run//\"/}" "$1\\twtray.exe" "Run value"
  expect_eq "$(reg_text "$TW_UNINSTALL_KEY" UninstallString)" "\"$1\\uninstall.exe\"" "uninstall command"
  if [ "$TW_WINE_ARCH" = win64 ]; then
    if reg_text "$TW_RUN_KEY" Tidewarden /reg:32 >/dev/null; then fail "a Run value in the 32-bit registry view"; fi
    if reg_text "$TW_UNINSTALL_KEY" UninstallString /reg:32 >/dev/null; then
      fail "an uninstall entry in the 32-bit registry view"
    fi
  fi
  local menu
  menu=$(start_menu_dir)
  [ -n "$menu" ] || fail "no Start menu folder Tidewarden"
  expect_eq "$(ls "$menu" | grep -c '\.lnk$')" 4 "Start menu shortcuts"
}

# The settings a user changed, as "name=value" lines.
user_settings() {
  local name
  for name in Settings RamAvailable MaxCacheSize; do
    echo "$name=$(reg_dword "$TW_SETTINGS_KEY" $name)"
  done
}

# Runs the setup program with Wine's security traces into $1 (this Wine keeps no
# security descriptors on files: it maps a DACL to Unix permission bits and makes
# one up from them when asked, so what the setup program hands the system is
# read from its calls).
run_traced_setup() {  # trace setup args...
  local trace=$1
  shift
  WINEDEBUG=trace+advapi,trace+security wine "$@" 2>"$trace"
}

# "FLAGS PATH" for each file or folder whose security the traced run set (FLAGS
# in hex).
traced_security_changes() {  # trace
  tr -d '\r' <"$1" | sed -n 's/.*:SetNamedSecurityInfoW L"\(.*\)" 1 \(-\{0,1\}[0-9][0-9]*\) .*/\2 \1/p' |
    while read -r flags path; do printf '%#x %s\n' $((flags & 0xffffffff)) "${path//\\\\/\\}"; done
}

# In the traced run, the folder $2, and nothing else, was given permissions that
# only administrators and the system can change: owned by the administrators, a
# protected DACL (nothing inherited from the drive) in which SYSTEM and
# Administrators have full control and Users may read and run
# (FILE_GENERIC_READ | FILE_GENERIC_EXECUTE), each passed on to what is inside.
check_protected_folder() {  # trace folder
  expect_eq "$(traced_security_changes "$1")" "0x80000005 $2" "security set (owner, DACL, protected DACL)"
  local sddl
  sddl=$(tr -d '\r' <"$1" | sed -n 's/.*ConvertStringSecurityDescriptorToSecurityDescriptorW L"\([^"]*\)".*/\1/p' | sort -u)
  [[ "$sddl" =~ ^O:([A-Z]+)D:([A-Z]*)(\(.*\))$ ]] || fail "not one security descriptor converted: '$sddl'"
  expect_eq "${BASH_REMATCH[1]}" BA "owner"
  [[ "${BASH_REMATCH[2]}" == *P* ]] || fail "the DACL is not protected: '$sddl'"
  expect_eq "$(grep -o '([^)]*)' <<<"${BASH_REMATCH[3]}" | sort | tr -d '\n')" \
    "(A;OICI;0x1200a9;;;BU)(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)" "entries of the DACL"
}
# Every window of the installed programs, saved for the user documentation
# (README.md and docs/screenshots.md link these files). One control panel shows
# its pages one after the other through real clicks on its page buttons.
save_window_screenshots() {
  local shots="$TW_ARTIFACTS/screenshots" window x y page
  mkdir -p "$shots"
  panel_open --as-is --exe "$TW_INSTALL_WIN\\tw.exe"
  window=$(x_window "$PANEL_TITLE")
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
  driver wait-window "$ABOUT_TITLE" 5000 >/dev/null || fail "the About box did not open"
  sleep 1
  # The box's own X window: a picture of the whole screen shows Wine's pop-up
  # windows without a window manager as black.
  window=$(x_window "$ABOUT_TITLE")
  xwd -id "$window" -silent | convert xwd:- "$shots/about-box.png" || fail "no picture of the About box"
  driver close "$ABOUT_TITLE" >/dev/null || fail "the About box did not close"
  panel_close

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
  panel_open --as-is --exe "$TW_WINDOWS_BUILD/tw.exe" --no-wait remove
  driver wait-window "$SETUP_TITLE" 15000 >/dev/null || fail "tw.exe remove opened no setup dialog"
  sleep 2  # it starts its work 512 ms after opening
  tw_screenshot "$TW_ARTIFACTS/screenshots/setup-dialog.png"
  driver close "$SETUP_TITLE" >/dev/null || fail "the setup dialog did not close"
  panel_wait_exit 30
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
  box_press $IDYES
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
}

test_installer_installs_updates_and_uninstalls_silently() {
  local setup trace="$TW_ARTIFACTS/installer-first-install.trace"
  setup=$(setup_under_test)
  [ -f "$setup" ] || fail "no setup program $setup"
  installer_prefix_begin

  # A first installation, silent with /S, into the fresh prefix: the programs of
  # this prefix's kind in its Program Files (the 64-bit one in a 64-bit prefix),
  # which passes its own permissions on.
  run_traced_setup "$trace" "$setup" /S
  check_installed_files "$TW_INSTALL_WIN"
  [ ! -e "$WINEPREFIX/drive_c/Program Files (x86)/Tidewarden" ] || fail "files in the 32-bit Program Files"
  check_running_installation "$TW_INSTALL_WIN"
  expect_eq "$(pe_machine "$(prefix_path "$(reg_text "$TW_SERVICE_KEY" ImagePath | tr -d '"')")")" \
    "$(expected_machine)" "machine of the registered service program"
  expect_eq "$(traced_security_changes "$trace")" "" "security set in Program Files"
  save_window_screenshots

  # The user's settings, changed through the programs' own settings code.
  driver set-mode 3 >/dev/null
  local settings
  settings=$(user_settings)
  expect_eq "$(grep '^Settings=' <<<"$settings")" Settings=3 "the mode just set"

  # An update through the update check: it downloads this setup program from the
  # loopback server, verifies its signature and runs it with "/verysilent", which
  # stops the old service and tray monitor and starts new ones.
  local old_service old_tray
  old_service=$(prefix_pids "$TW_INSTALL_WIN\\twsrv.exe")
  old_tray=$(prefix_pids "$TW_INSTALL_WIN\\twtray.exe")
  update_installation_through_the_check "$setup"
  check_installed_files "$TW_INSTALL_WIN"
  check_running_installation "$TW_INSTALL_WIN"
  [ "$(prefix_pids "$TW_INSTALL_WIN\\twsrv.exe")" != "$old_service" ] || fail "the update did not restart the service"
  [ "$(prefix_pids "$TW_INSTALL_WIN\\twtray.exe")" != "$old_tray" ] || fail "the update did not restart the tray monitor"
  expect_eq "$(user_settings)" "$settings" "settings after the update"

  # The uninstaller, silent with /verysilent, leaves only the settings.
  run_uninstaller "$TW_INSTALL_WIN" /verysilent
  if wine reg query "$TW_SERVICE_KEY" >/dev/null 2>&1; then fail "the service is still registered"; fi
  if reg_text "$TW_RUN_KEY" Tidewarden >/dev/null; then fail "the Run value is still there"; fi
  if wine reg query "$TW_UNINSTALL_KEY" >/dev/null 2>&1; then fail "the uninstall entry is still there"; fi
  [ -z "$(start_menu_dir)" ] || fail "the Start menu folder is still there"
  expect_eq "$(prefix_pids "$TW_INSTALL_WIN\\" | wc -l)" 0 "programs still running from the installation"
  expect_gone "$TRAY_TITLE" 10000
  expect_eq "$(user_settings)" "$settings" "settings after the uninstallation"
  save_setup_dialog_screenshot
  publish_screenshots
}

# A folder outside Program Files (here at the root of C:, where every user may
# make folders) is given permissions that only administrators and the system can
# change, on the first installation and again on an update into it; a folder
# behind a link is refused with nothing changed.
test_installer_protects_a_folder_outside_program_files() {
  local setup rc folder='C:\Tidewarden' trace="$TW_ARTIFACTS/installer-own-folder"
  setup=$(setup_under_test)
  installer_prefix_begin

  local target="$WINEPREFIX/link-target"
  mkdir -p "$target"
  ln -s "$target" "$WINEPREFIX/drive_c/TwLink"
  rc=0
  wine "$setup" /S '/D=C:\TwLink\Tidewarden' || rc=$?
  expect_eq "$rc" 2 "exit code of the setup program given a folder behind a link"
  expect_eq "$(ls -A "$target")" "" "files written behind the link"
  if wine reg query "$TW_SERVICE_KEY" >/dev/null 2>&1; then fail "a refused folder got a service"; fi
  if wine reg query "$TW_UNINSTALL_KEY" >/dev/null 2>&1; then fail "a refused folder got an uninstall entry"; fi

  run_traced_setup "$trace-install.trace" "$setup" /S "/D=$folder"
  check_installed_files "$folder"
  check_running_installation "$folder"
  check_protected_folder "$trace-install.trace" "$folder"

  # An update, without /D=, goes into the earlier installation's folder.
  run_traced_setup "$trace-update.trace" "$setup" /S
  check_installed_files "$folder"
  check_running_installation "$folder"
  check_protected_folder "$trace-update.trace" "$folder"
}

# On 64-bit Windows, an installation of the 32-bit programs (what the setup
# program installed there before it carried the 64-bit ones) gives way to the
# 64-bit programs in the 64-bit Program Files: its service, Run value and
# uninstall entry now name the 64-bit programs, its files go (a file of the
# user's stays, and with it the folder), and its settings come along.
test_installer_moves_a_32bit_installation_to_the_64bit_programs() {
  if [ "$TW_WINE_ARCH" != win64 ]; then
    echo "a 32-bit prefix has no 64-bit programs to move to"
    return 0
  fi
  local setup old='C:\Program Files (x86)\Tidewarden' old_dir file
  setup=$(setup_under_test)
  installer_prefix_begin

  old_dir=$(prefix_path "$old")
  mkdir -p "$old_dir"
  for file in twsrv.exe twtray.exe tw.exe update.dll tidewarden.chm; do cp "$TW_PRODUCT_BUILD/$file" "$old_dir/"; done
  cp "$TW_PRODUCT_BUILD/$TW_SETUP" "$old_dir/uninstall.exe"
  echo "my notes" >"$old_dir/notes.txt"
  wine reg add "$TW_UNINSTALL_KEY" /v InstallLocation /d "$old" /f /reg:32 >/dev/null
  wine reg add "$TW_UNINSTALL_KEY" /v UninstallString /d "\"$old\\uninstall.exe\"" /f /reg:32 >/dev/null
  wine reg add "$TW_RUN_KEY" /v Tidewarden /d "\"$old\\twtray.exe\"" /f /reg:32 >/dev/null
  wine reg add "$TW_SETTINGS_KEY" /v Settings /t REG_DWORD /d 2 /f /reg:32 >/dev/null
  wine reg add "$TW_SETTINGS_KEY" /v RamAvailable /t REG_DWORD /d 200 /f /reg:32 >/dev/null
  wine reg add "$TW_SETTINGS_KEY" /v PT /t REG_SZ /d "2026-01-31" /f /reg:32 >/dev/null
  wine sc create "$TW_SERVICE" binPath= "\"$old\\twsrv.exe\"" start= demand >/dev/null

  wine "$setup" /S
  check_installed_files "$TW_INSTALL_WIN"
  check_running_installation "$TW_INSTALL_WIN"
  expect_eq "$(ls "$old_dir" | tr '\n' ' ')" "notes.txt " "what is left of the 32-bit installation"
  if reg_text "$TW_UNINSTALL_KEY" InstallLocation /reg:32 >/dev/null; then fail "the 32-bit uninstall entry is still there"; fi
  expect_eq "$(reg_dword "$TW_SETTINGS_KEY" Settings)" 2 "Settings in the 64-bit view"
  expect_eq "$(reg_dword "$TW_SETTINGS_KEY" RamAvailable)" 200 "RamAvailable in the 64-bit view"
  expect_eq "$(reg_value "$TW_SETTINGS_KEY" PT)" "REG_SZ 2026-01-31" "PT in the 64-bit view"
}

# The product's setup program: a 32-bit Windows program that asks for
# administrator rights and carries exactly the built 32-bit and 64-bit programs
# and the help file; its 64-bit-stub twin carries the same files.
test_installer_product_has_a_32bit_stub_and_both_builds() {
  local product="$TW_PRODUCT_BUILD/$TW_SETUP" twin="${TW_PRODUCT_BUILD%/*}/win64/$TW_SETUP"
  [ -f "$product" ] || fail "no setup program $product"
  [ -f "$twin" ] || fail "no setup program $twin"
  expect_eq "$(pe_machine "$product")" 14c "machine of the product's setup program"
  expect_eq "$(pe_machine "$twin")" 8664 "machine of the 64-bit-stub setup program"
  expect_eq "$(driver manifest "$(winepath -w "$product")" | field level)" requireAdministrator "setup execution level"

  local expected build file
  expected=$(for build in "$TW_PRODUCT_BUILD" "${TW_PRODUCT_BUILD%/*}/win64"; do
    for file in twsrv.exe twtray.exe tw.exe update.dll; do sha256sum <"$build/$file"; done
  done
    sha256sum <"$TW_PRODUCT_BUILD/tidewarden.chm"
    sha256sum <"$TW_PRODUCT_BUILD/PolicyDefinitions/tidewarden.admx"
    sha256sum <"$TW_PRODUCT_BUILD/PolicyDefinitions/en-US/tidewarden.adml")
  expected=$(sort <<<"$expected")
  local setup out packed
  for setup in "$product" "$twin"; do
    out=$(mktemp -d)
    # Both builds' files have the same names; -aou keeps each under a name of its own.
    7zz x -y -aou -o"$out" "$setup" >/dev/null || fail "7zz cannot read $setup"
    packed=$(find "$out" -type f ! -path '*/$PLUGINSDIR/*' ! -name 'uninstall*.exe' -exec sh -c 'sha256sum <"$1"' _ {} \; | sort)
    rm -rf "$out"
    expect_eq "$packed" "$expected" "files packed in $setup"
  done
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
