# The three programs of both builds: built, carrying their resources, starting
# under Wine.

# Both builds are deliverables: ARCH TRIPLE FORMAT for each.
TW_BUILDS="win32 i686-w64-mingw32 pei-i386
win64 x86_64-w64-mingw32 pei-x86-64"

test_programs_carry_version_and_manifest() {
  local arch triple format program level
  while read -r arch triple format; do
    for program in twsrv twtray tw; do
      local exe
      exe=$(winepath -w "$TW_BUILD_ROOT/$arch/$program.exe")
      expect_eq "$(driver version "$exe" | field FileVersion)" "1, 0, 0, 1" "$arch $program FileVersion"
      case $program in twsrv) level=requireAdministrator ;; *) level=asInvoker ;; esac
      local manifest
      manifest=$(driver manifest "$exe")
      expect_eq "$(field level <<<"$manifest")" "$level" "$arch $program execution level"
      expect_eq "$(field common_controls <<<"$manifest")" 1 "$arch $program common controls 6"
    done
  done <<<"$TW_BUILDS"
}

test_programs_import_only_system_dlls() {
  local arch triple format program dll
  while read -r arch triple format; do
    for program in twsrv twtray tw; do
      local exe="$TW_BUILD_ROOT/$arch/$program.exe"
      [ "$("$triple-objdump" -f "$exe" | awk '/file format/ { print $4 }')" = "$format" ] ||
        fail "$arch $program is not a $format program"
      for dll in $("$triple-objdump" -p "$exe" | awk '/DLL Name/ { print tolower($3) }'); do
        case $dll in
          kernel32.dll | user32.dll | gdi32.dll | advapi32.dll | shell32.dll | comctl32.dll | comdlg32.dll | \
            shlwapi.dll | version.dll | wininet.dll | ole32.dll | oleaut32.dll | msvcrt.dll | ntdll.dll | \
            urlmon.dll | crypt32.dll | update.dll) ;;
          *) fail "$arch $program imports $dll, which Windows does not ship" ;;
        esac
      done
    done
  done <<<"$TW_BUILDS"
}

test_programs_start_under_wine() {
  local out
  out=$(tw_wine twsrv -info)
  [[ "$out" == *"Tidewarden With Server Tune Technology."* ]] || fail "twsrv printed: $out"

  wine "$(tw_exe twtray)" &
  local tray=$!
  on_exit tray_cleanup
  driver wait-window "$TRAY_TITLE" 10000 || fail "twtray did not open its window"
  # A second monitor on the same desktop ends at once.
  timeout 20 wine "$(tw_exe twtray)" || fail "a second twtray did not end at once"
  driver close "$TRAY_TITLE" || fail "twtray did not close"
  wait $tray
}

# Every program takes the current directory out of its library search at start;
# the switch it uses, tried from a folder holding a library that nothing else has.
test_programs_keep_libraries_out_of_the_current_directory() {
  local folder
  folder=$(mktemp -d "$WINEPREFIX/drive_c/tw-planted.XXXXXX")
  cp "$TW_WINDOWS_BUILD/update.dll" "$folder/twplanted.dll"
  local out
  out=$(driver library-search "$(winepath -w "$folder")" twplanted.dll)
  rm -rf "$folder"
  echo "$out"
  expect_eq "$(field loaded_before <<<"$out")" 1 "a bare name loads from the current directory by default"
  expect_eq "$(field switched <<<"$out")" 1 "the switch is available"
  expect_eq "$(field loaded_after <<<"$out")" 0 "a bare name loads from the current directory after the switch"
}
