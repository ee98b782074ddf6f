# The setup program and the Windows Installer packages in the end-to-end
# cases (sourced by lib.sh): a fresh prefix per case, where things are
# installed, and what an installation leaves.

TW_INSTALL_WIN='C:\Program Files\Tidewarden'
TW_UNINSTALL_KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tidewarden'

# The Unix path of a folder on C: of the prefix, without a (slow) Wine call.
prefix_path() {  # windows-path
  local path=${1#[Cc]:\\}
  echo "$WINEPREFIX/drive_c/${path//\\//}"
}

# The text of a registry value of any string type; fails when it is missing.
# A 64-bit prefix has a second registry view for 32-bit programs ("/reg:32").
reg_text() {  # key name [/reg:32|/reg:64]
  wine reg query "$1" /v "$2" ${3:+"$3"} 2>/dev/null | tr -d '\r' |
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

# The folder holds exactly the programs of the build for this prefix, the help
# file, the administrative templates and (from the setup program, not from the
# Windows Installer package) the uninstaller.
check_installed_files() {  # folder [no-uninstaller]
  local dir file listing
  dir=$(prefix_path "$1")
  for file in twsrv.exe twtray.exe tw.exe update.dll; do
    cmp -s "$dir/$file" "$TW_WINDOWS_BUILD/$file" || fail "$file in $1 is not installed or not the built one"
    expect_eq "$(pe_machine "$dir/$file")" "$(expected_machine)" "machine of the installed $file"
  done
  cmp -s "$dir/tidewarden.chm" "$TW_PRODUCT_BUILD/tidewarden.chm" || fail "the help file is not installed or not the built one"
  for file in tidewarden.admx en-US/tidewarden.adml; do
    cmp -s "$dir/PolicyDefinitions/$file" "$TW_WINDOWS_BUILD/PolicyDefinitions/$file" ||
      fail "the administrative template $file is not installed or not the built one"
  done
  listing="PolicyDefinitions tidewarden.chm tw.exe twsrv.exe twtray.exe uninstall.exe update.dll "
  if [ "${2:-}" = no-uninstaller ]; then
    listing=${listing/uninstall.exe /}
  else
    [ -f "$dir/uninstall.exe" ] || fail "no uninstaller in $1"
  fi
  expect_eq "$(ls "$dir" | sort | tr '\n' ' ')" "$listing" "files in $1"
  expect_eq "$(cd "$dir/PolicyDefinitions" && find . -type f | sort | tr '\n' ' ')" \
    "./en-US/tidewarden.adml ./tidewarden.admx " "administrative templates in $1"
}

# The installation goes into a prefix made for it, as on a machine that never had
# Tidewarden: no settings key, no service, no Run value. The shared prefix's
# server is ended meanwhile so that only this prefix's windows are on the screen.
# Each case gets a copy of one such prefix, made once and kept beside the shared
# one (a copy takes a second, making a prefix half a minute).
installer_prefix_begin() {
  INSTALLER_SHARED_PREFIX=$WINEPREFIX
  WINEPREFIX="$INSTALLER_SHARED_PREFIX" wineserver -k 2>/dev/null || true
  WINEPREFIX="$INSTALLER_SHARED_PREFIX" wineserver -w 2>/dev/null || true
  local pristine="$TW_WINE_HOME/prefix-$TW_WINE_ARCH-pristine"
  if [ ! -f "$pristine/.tidewarden-ready" ]; then
    WINEPREFIX="$pristine" tw_prefix_ready || fail "a prefix could not be created"
    WINEPREFIX="$pristine" wineserver -k 2>/dev/null || true
    WINEPREFIX="$pristine" wineserver -w 2>/dev/null || true
  fi
  export WINEPREFIX="$TW_WINE_HOME/prefix-$TW_WINE_ARCH-fresh"
  rm -rf "$WINEPREFIX"
  on_exit installer_prefix_end
  cp -a --reflink=auto "$pristine" "$WINEPREFIX" || fail "the prefix could not be copied"
  tw_prefix_ready || fail "the copied prefix does not start"
  if wine reg query "$TW_SETTINGS_KEY" >/dev/null 2>&1; then fail "the fresh prefix has settings"; fi
}

installer_prefix_end() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  rm -rf "$WINEPREFIX"
  # The shared prefix's persistent server again, for the cases after this one,
  # and its session started here by a program that holds none of the case's
  # pipes: the service manager and the devices start with the session's first
  # program, which the next case should not have to wait for.
  export WINEPREFIX=$INSTALLER_SHARED_PREFIX
  wineserver -p 2>/dev/null || true
  wine cmd /c exit >/dev/null 2>&1 </dev/null || true
}

# The machine a Windows program is built for, from its PE header: 14c (x86) or 8664 (x64).
pe_machine() {  # file
  local header
  header=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
  [ "$(od -An -c -j"$header" -N4 "$1" | tr -d ' ')" = 'PE\0\0' ] || { echo "not-pe"; return; }
  printf '%x\n' "0x$(od -An -tx2 -j$((header + 4)) -N2 "$1" | tr -d ' ')"
}

# The programs that belong in this prefix: the 64-bit ones in a 64-bit prefix.
expected_machine() { if [ "$TW_WINE_ARCH" = win64 ]; then echo 8664; else echo 14c; fi; }
