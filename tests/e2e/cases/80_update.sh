# The update library and the control panel's update check, run by the update
# driver (which imports update.dll as tw does and carries tw's version) against
# a loopback web server (python3's http.server on 127.0.0.1, with a few extra
# answers: redirections, bodies of unannounced length) that each case starts
# and stops. The setup program offered is a small stand-in that records how it
# was started; its release record is signed with a test key made here, whose
# public half goes into the UpdatePublicKey setting.

UPD_EXPORTS="_QVAddFile@8 _QVClearFiles@0 _QVDownloadFiles@4 _QVIsConnected@0 _QVSetOption@8"

# Export names of a DLL, sorted, on one line.
dll_exports() {  # objdump dll
  "$1" -p "$2" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | awk '/\[/ && !/Table/ { print $NF }' | sort |
    tr '\n' ' ' | sed 's/ $//'
}

# Names a program finds in update.dll: those it imports at start, and the
# decorated names it looks up when it first calls the library, sorted, on one
# line.
update_imports() {  # objdump exe
  { start_imports "$1" "$2" update.dll
    grep -aoE '_QV[A-Za-z]+@[0-9]+' "$2"
  } | sort -u | tr '\n' ' ' | sed 's/ $//'
}

# Names a program imports from a library when it starts, one per line.
start_imports() {  # objdump exe dll
  "$1" -p "$2" | awk -v dll="$3" '/DLL Name:/ { inside = (tolower($3) == dll); next }
                     inside && /^\t *[0-9a-f]+\t/ { print $3 } inside && /^$/ { inside = 0 }'
}

# A second server on this machine's first address that is not loopback, where
# plain http is not allowed; empty UPD_LAN_URL when the machine has none.
lan_server_start() {
  local address
  UPD_LAN_PID=""
  on_exit 'lan_server_stop'
  address=$(hostname -I 2>/dev/null | tr ' ' '\n' | grep -E '^[0-9]+(\.[0-9]+){3}$' | grep -v '^127\.' | head -n 1 || true)
  UPD_LAN_URL=""
  [ -n "$address" ] || return 0
  mkdir -p "$UPD_WORK/lan"
  cp -r "$UPD_ROOT/files" "$UPD_WORK/lan/"
  serve_folder "$address" "$UPD_WORK/lan" "$UPD_WORK/lan.log"
  UPD_LAN_PID=$SERVED_PID
  UPD_LAN_URL="http://$address:$SERVED_PORT"
}

lan_server_stop() {
  [ -n "${UPD_LAN_PID:-}" ] || return 0
  kill "$UPD_LAN_PID" 2>/dev/null || true
  wait "$UPD_LAN_PID" 2>/dev/null || true
  UPD_LAN_PID=""
}

lan_requests() { [ -z "$UPD_LAN_URL" ] || grep -c '"GET ' "$UPD_WORK/lan.log" || true; }

# The stand-in setup the check started has written down its arguments.
wait_setup_ran() {
  local i
  for i in $(seq 1 100); do
    [ -f "$UPD_DATA/setup-ran.txt" ] && return 0
    sleep 0.1
  done
  fail "the setup program did not run"
}

# The check ran no setup and kept nothing of a download.
expect_no_setup_ran() {  # what
  sleep 0.5
  [ ! -e "$UPD_DATA/setup-ran.txt" ] || fail "a setup ran ($1)"
  [ -z "$(ls "$UPD_DATA" 2>/dev/null | grep -v '^twupdate.ini$')" ] || fail "files kept ($1): $(ls "$UPD_DATA")"
}

test_update_library_exports_the_decorated_names() {
  local build objdump
  for build in "$TW_PRODUCT_BUILD:i686-w64-mingw32-objdump" "$TW_WINDOWS_BUILD:$TW_WINE_TRIPLE-objdump"; do
    objdump=${build#*:}
    build=${build%%:*}
    expect_eq "$(dll_exports "$objdump" "$build/update.dll")" "$UPD_EXPORTS" "exports of $build/update.dll"
    expect_eq "$(update_imports "$objdump" "$build/tests/e2e/twupdriver.exe")" "$UPD_EXPORTS" \
      "what a client in $build imports from update.dll"
    expect_eq "$(update_imports "$objdump" "$build/tw.exe")" "$UPD_EXPORTS" "what tw in $build imports from update.dll"
    # tw's start waits for none of the libraries it needs only on request: each
    # is loaded at its first call (the update check, the file dialogs).
    local dll
    for dll in update.dll crypt32.dll comdlg32.dll; do
      expect_eq "$(start_imports "$objdump" "$build/tw.exe" $dll)" "" "what tw in $build imports from $dll at start"
    done
    for dll in $("$objdump" -p "$build/update.dll" | awk '/DLL Name/ { print tolower($3) }'); do
      case $dll in
        kernel32.dll | user32.dll | gdi32.dll | comctl32.dll | wininet.dll | msvcrt.dll | advapi32.dll) ;;
        *) fail "update.dll imports $dll, which Windows does not ship" ;;
      esac
    done
  done
  [ "$(i686-w64-mingw32-objdump -f "$TW_PRODUCT_BUILD/update.dll" | awk '/file format/ { print $4 }')" = pei-i386 ] ||
    fail "the product's update.dll is not 32-bit"

  local found
  found=$(upd exports "$(winepath -w "$TW_WINDOWS_BUILD/update.dll")")
  echo "$found"
  local name
  for name in $UPD_EXPORTS; do expect_eq "$(field "$name" <<<"$found")" 1 "GetProcAddress $name"; done
}

test_update_library_fetches_queued_files_over_loopback_http() {
  update_case_begin
  head -c 3000000 /dev/urandom >"$UPD_ROOT/files/large.bin"
  echo "second file" >"$UPD_ROOT/files/small.txt"
  local c_drive out
  c_drive=$(winepath -u 'C:\')
  rm -f "$c_drive/tw-large.bin" "$c_drive/tw-small.txt"

  out=$(upd fetch --hidden "$UPD_URL/files/large.bin" 'C:\tw-large.bin' "$UPD_URL/files/small.txt" 'C:\tw-small.txt')
  echo "$out"
  expect_eq "$(field result <<<"$out")" 1 "both files fetched"
  expect_eq "$(field progress_window <<<"$out")" 0 "no progress window with hidden = 1"
  cmp "$UPD_ROOT/files/large.bin" "$c_drive/tw-large.bin" || fail "the large file arrived changed"
  cmp "$UPD_ROOT/files/small.txt" "$c_drive/tw-small.txt" || fail "the small file arrived changed"
  rm -f "$c_drive/tw-large.bin" "$c_drive/tw-small.txt"

  out=$(upd fetch "$UPD_URL/files/large.bin" 'C:\tw-large.bin')
  echo "$out"
  expect_eq "$(field result <<<"$out")" 1 "fetched with the progress window"
  expect_eq "$(field progress_window <<<"$out")" 1 "a progress window with hidden = 0"
  expect_eq "$(field progress_visible <<<"$out")" 1 "the progress window shown"
  expect_eq "$(field owner_disabled_meanwhile <<<"$out")" 1 "the owner disabled while the window is up"
  expect_eq "$(field owner_enabled_after <<<"$out")" 1 "the owner enabled again"
  expect_eq "$(field progress_gone_after <<<"$out")" 1 "the progress window gone"
  cmp "$UPD_ROOT/files/large.bin" "$c_drive/tw-large.bin" || fail "the file arrived changed"
  rm -f "$c_drive/tw-large.bin"

  # A cleared list forgets what was queued before.
  out=$(upd fetch --hidden --clear-first "$UPD_URL/files/missing.bin" "$UPD_URL/files/small.txt" 'C:\tw-small.txt')
  expect_eq "$(field result <<<"$out")" 1 "only the file queued after clearing is fetched"
  expect_eq "$(requests /files/missing.bin)" 0 "requests for the cleared file"
  rm -f "$c_drive/tw-small.txt"
}

test_update_library_refuses_failed_and_unsafe_transfers() {
  update_case_begin
  head -c 40000000 /dev/urandom >"$UPD_ROOT/files/large.bin"
  echo "present" >"$UPD_ROOT/files/small.txt"
  local c_drive out
  c_drive=$(winepath -u 'C:\')
  local row url what
  # A 404 page, plain http to another host, a user name that makes another host
  # look like loopback.
  for row in "$UPD_URL/files/missing.bin|a 404 answer" \
    "http://updates.example.invalid/files/small.txt|plain http to another host" \
    "http://127.0.0.1@updates.example.invalid/files/small.txt|a user name before the host" \
    "https://user@127.0.0.1:$UPD_PORT/files/small.txt|a user name with https"; do
    url=${row%%|*}
    what=${row#*|}
    rm -f "$c_drive/tw-refused.bin"
    out=$(upd fetch --hidden "$url" 'C:\tw-refused.bin')
    expect_eq "$(field result <<<"$out")" 0 "$what"
    [ ! -e "$c_drive/tw-refused.bin" ] || fail "$what left a file behind"
  done

  out=$(upd fetch --hidden "$UPD_URL/files/small.txt" 'C:\tw-first.txt' "$UPD_URL/files/missing.bin" 'C:\tw-second.bin')
  expect_eq "$(field result <<<"$out")" 0 "one of two files missing"
  [ ! -e "$c_drive/tw-second.bin" ] || fail "the missing file left a file behind"
  rm -f "$c_drive/tw-first.txt"

  # Cancel in the progress window: nothing is left of the partial file.
  out=$(upd fetch --cancel "$UPD_URL/files/large.bin" 'C:\tw-cancelled.bin')
  echo "$out"
  expect_eq "$(field progress_window <<<"$out")" 1 "the progress window to cancel in"
  expect_eq "$(field result <<<"$out")" 0 "a cancelled download"
  expect_eq "$(field owner_enabled_after <<<"$out")" 1 "the owner enabled again after cancelling"
  [ ! -e "$c_drive/tw-cancelled.bin" ] || fail "the cancelled download left a file behind"

  # Nobody listening any more.
  update_server_stop
  out=$(upd fetch --hidden "$UPD_URL/files/small.txt" 'C:\tw-refused.bin')
  expect_eq "$(field result <<<"$out")" 0 "a closed port"
  [ ! -e "$c_drive/tw-refused.bin" ] || fail "a closed port left a file behind"
}

# One fetch with the library, hidden: its result, and whether it left a file.
fetch_row() {  # what expected-result [fetch options...] URL
  local what=$1 expected=$2 c_drive out
  shift 2
  c_drive=$(winepath -u 'C:\')
  rm -f "$c_drive/tw-row.bin"
  out=$(upd fetch --hidden "$@" 'C:\tw-row.bin')
  echo "$what: $(tr '\n' ' ' <<<"$out")"
  expect_eq "$(field result <<<"$out")" "$expected" "$what"
  if [ "$expected" = 0 ]; then
    [ ! -e "$c_drive/tw-row.bin" ] || fail "$what left a file behind"
  else
    [ -e "$c_drive/tw-row.bin" ] || fail "$what left no file"
  fi
  FETCHED="$c_drive/tw-row.bin"
  FETCH_MS=$(field milliseconds <<<"$out")
}

test_update_library_caps_the_size_of_each_file() {
  update_case_begin
  head -c 1000 /dev/urandom >"$UPD_ROOT/files/thousand.bin"
  fetch_row "a file exactly at the cap" 1 --max-bytes 1000 "$UPD_URL/files/thousand.bin"
  cmp "$UPD_ROOT/files/thousand.bin" "$FETCHED" || fail "the file at the cap arrived changed"
  fetch_row "a file announced one byte over the cap" 0 --max-bytes 999 "$UPD_URL/files/thousand.bin"
  fetch_row "a body of unannounced length at the cap" 1 --max-bytes 5000 "$UPD_URL/stream/5000"
  expect_eq "$(stat -c %s "$FETCHED")" 5000 "bytes of the unannounced body"
  fetch_row "a body of unannounced length over the cap" 0 --max-bytes 4999 "$UPD_URL/stream/5000"
  fetch_row "an unannounced body within the default cap" 1 "$UPD_URL/stream/3000000"
  # A terabyte announced: refused before anything is read, not after the
  # server's thirty seconds of trickling.
  fetch_row "a terabyte announced, with the default cap" 0 "$UPD_URL/endless"
  [ "$FETCH_MS" -lt 10000 ] || fail "the refusal of a terabyte took $FETCH_MS ms"
  rm -f "$FETCHED"

  # The check takes a description of a few lines, not a large file.
  describe_release "$(newer_version)"
  { printf ';'; head -c 70000 /dev/zero | tr '\0' 'x'; printf '\r\n'; } >>"$UPD_ROOT/tidewarden/update.asp"
  check_answers "$UPD_CAPTION_NOT_NOW" "an oversized description"
  [ ! -e "$UPD_DATA/twupdate.ini" ] || fail "an oversized description was kept"
}

test_update_library_checks_every_redirection_before_following_it() {
  update_case_begin
  echo "small" >"$UPD_ROOT/files/small.txt"
  lan_server_start
  echo "another machine: ${UPD_LAN_URL:-none}"
  local code
  for code in 301 302 303 307 308; do
    fetch_row "a $code redirection to loopback http" 1 "$UPD_URL/redirect/$code/x?to=$UPD_URL/files/small.txt"
  done
  cmp "$UPD_ROOT/files/small.txt" "$FETCHED" || fail "the redirected file arrived changed"
  fetch_row "a relative redirection" 1 "$UPD_URL/redirect/302/x?to=/files/small.txt"
  fetch_row "five redirections in a row" 1 "$UPD_URL/hops/5"
  expect_eq "$(cat "$FETCHED")" "arrived" "the body after five redirections"
  fetch_row "six redirections in a row" 0 "$UPD_URL/hops/6"
  expect_eq "$(requests /hops/0)" 1 "requests that reached the end of a chain (only the one of five)"
  fetch_row "a redirection to plain http on a named host" 0 \
    "$UPD_URL/redirect/302/x?to=http://updates.example.invalid/files/small.txt"
  fetch_row "a redirection to another scheme" 0 "$UPD_URL/redirect/302/x?to=ftp://127.0.0.1/files/small.txt"
  fetch_row "a redirection with a user name before the host" 0 \
    "$UPD_URL/redirect/302/x?to=http://127.0.0.1@updates.example.invalid/files/small.txt"
  if [ -n "$UPD_LAN_URL" ]; then
    fetch_row "the other machine's server itself, https only" 0 "$UPD_LAN_URL/files/small.txt"
    fetch_row "a redirection to plain http on another machine" 0 "$UPD_URL/redirect/302/x?to=$UPD_LAN_URL/files/small.txt"
    expect_eq "$(lan_requests)" 0 "requests that reached the other machine"
  fi
  rm -f "$FETCHED"
}

test_update_check_takes_only_rsa_keys_of_2048_bits_or_more() {
  update_test_key
  local keys="$TW_ARTIFACTS/update/keys-refused"
  mkdir -p "$keys"
  openssl genrsa 1024 2>/dev/null | openssl rsa -pubout -outform DER 2>/dev/null | base64 -w0 >"$keys/rsa1024.b64"
  openssl ecparam -genkey -name prime256v1 2>/dev/null | openssl ec -pubout -outform DER 2>/dev/null |
    base64 -w0 >"$keys/p256.b64"
  local test_key
  test_key=$(cat "$UPD_KEYS/public.b64")
  wine reg delete "$TW_SETTINGS_KEY" /v UpdatePublicKey /f >/dev/null 2>&1 || true
  expect_eq "$(upd key-bits | field bits)" 3072 "the built-in key"
  expect_eq "$(upd key-bits "$test_key" | field bits)" 2048 "the test key"
  expect_eq "$(upd key-bits "$(cat "$keys/rsa1024.b64")" | field bits)" 0 "a 1024-bit key"
  expect_eq "$(upd key-bits "$(cat "$keys/p256.b64")" | field bits)" 0 "an elliptic-curve key"
  expect_eq "$(upd key-bits "${test_key:0:200}" | field bits)" 0 "a cut-off key"
  expect_eq "$(upd key-bits "$test_key"'!' | field bits)" 0 "a key with a stray character"
  expect_eq "$(upd key-bits "not a key" | field bits)" 0 "a text"
  # The setting, when there is one, in place of the built-in key.
  wine reg add "$TW_SETTINGS_KEY" /v UpdatePublicKey /t REG_SZ /d "$test_key" /f >/dev/null
  local bits
  bits=$(upd key-bits | field bits)
  wine reg delete "$TW_SETTINGS_KEY" /v UpdatePublicKey /f >/dev/null 2>&1 || true
  expect_eq "$bits" 2048 "the key of the setting"
}

test_update_check_same_release_says_no_new_update_and_a_second_press_does_nothing() {
  update_case_begin
  [ -n "$UPD_PT_WAS" ] || wine reg add "$TW_SETTINGS_KEY" /v PT /t REG_SZ /d OEM-E2E /f >/dev/null
  describe_release "$UPD_OWN"
  check_start --twice
  expect_eq "$(box_text)" "$UPD_CAPTION_NO_NEW" "message for the same release"
  box_press $IDOK
  local out
  check_wait
  out=$(check_output)
  echo "$out"
  [ -n "$(field press_2_returned_after_ms <<<"$out")" ] || fail "the second press showed something: $out"
  [ "$(field press_2_returned_after_ms <<<"$out")" -lt 1000 ] || fail "the second press took its time: $out"
  expect_eq "$(requests /tidewarden/update.asp)" 1 "requests for the description (two presses)"
  local tag=${UPD_PT_WAS#REG_SZ }
  [ -n "$UPD_PT_WAS" ] || tag=OEM-E2E
  expect_eq "$(requests "/tidewarden/update.asp?pt=$tag ")" 1 "the endpoint carries the product tag"
  [ -f "$UPD_DATA/twupdate.ini" ] || fail "the description was not kept in the data folder"
  [ -z "$(ls "$UPD_DATA" | grep -v '^twupdate.ini$')" ] || fail "unexpected files: $(ls "$UPD_DATA")"

  # Older releases are not newer either.
  describe_release "0.9.9.9"
  check_start
  expect_eq "$(box_text)" "$UPD_CAPTION_NO_NEW" "message for an older release"
  box_press $IDOK
  check_wait
}

test_update_check_newer_release_is_downloaded_verified_and_run() {
  update_case_begin
  describe_release "$(newer_version)"
  check_start
  expect_eq "$(box_text)" "$UPD_QUESTION" "the question for a newer release"
  tw_screenshot "$UPD_WORK/question.png"
  doc_shot "$UPD_WORK/question.png" update-question.png
  box_press $IDYES
  local out
  check_wait
  out=$(check_output)
  echo "$out"
  expect_eq "$UPD_CHECK_RC" 0 "exit code of the program that ran the setup"
  [ -z "$(field press_1_returned_after_ms <<<"$out")" ] || fail "the program went on after starting the setup: $out"

  wait_setup_ran
  expect_eq "$(tr -d '\r' <"$UPD_DATA/setup-ran.txt")" "/verysilent" "the setup's arguments"
  local dated="productSetup_Setup_$(date +%-m_%-d_%Y).exe"
  cmp "$UPD_ROOT/files/twtestsetup.exe" "$UPD_DATA/$dated" || fail "no verified copy at $dated: $(ls "$UPD_DATA")"
  [ ! -e "$UPD_DATA/twupdate.tmp" ] || fail "the temporary download was left behind"
  expect_eq "$(requests /files/twtestsetup.exe)" 1 "downloads of the setup"
}

# Waits for a check that has shown no box to end, and checks that it came back.
check_came_back() {  # what
  local out
  check_wait
  out=$(check_output)
  echo "$out"
  [ -n "$(field press_1_returned_after_ms <<<"$out")" ] || fail "the check did not come back ($1): $out"
}

# Runs a check that shows one message box, closes it with OK and waits for the
# check to come back.
check_answers() {  # expected-text what [check options...]
  local text=$1 what=$2
  shift 2
  check_start "$@"
  expect_eq "$(box_text)" "$text" "message for $what"
  box_press $IDOK
  check_came_back "$what"
}

# Runs a check that offers a newer release, answers Yes, and expects the
# download to be refused and the check to come back.
check_refuses_download() {  # what
  check_start
  expect_eq "$(box_text)" "$UPD_QUESTION" "the question ($1)"
  box_press $IDYES
  expect_eq "$(box_text)" "$UPD_REFUSED" "the refusal ($1)"
  box_press $IDOK
  check_came_back "$1"
}

test_update_check_refuses_a_tampered_or_unsigned_setup() {
  update_case_begin
  local setup="$UPD_ROOT/files/twtestsetup.exe" record
  record=$(release_record "$(newer_version)" "$setup")
  # The server holds a changed file under the record of the real one: it is
  # downloaded, found to differ from the record, deleted and not run.
  describe_release_with_record "$(newer_version)" "$UPD_URL/files/twtestsetup.exe" "$record" "$(sign_text "$record")" \
    "$(sign_file "$setup")"
  printf 'tampered' >>"$setup"
  check_refuses_download "a tampered setup"
  expect_no_setup_ran "a tampered setup"
  expect_eq "$(requests /files/twtestsetup.exe)" 1 "downloads of the tampered setup"

  # A record that is not signed, or signed by another key, vouches for no
  # release: there is no newer one, and nothing is downloaded.
  openssl genrsa -out "$UPD_WORK/other.pem" 2048 2>/dev/null
  local other_signature
  other_signature=$(printf '%s' "$record" | openssl dgst -sha256 -sign "$UPD_WORK/other.pem" | base64 -w0)
  local what signature
  for what in "an unsigned record" "a record signed by another key" "no record"; do
    case $what in
      "an unsigned record") signature="" ;;
      "a record signed by another key") signature=$other_signature ;;
      "no record") record="" signature="" ;;
    esac
    describe_release_with_record "$(newer_version)" "$UPD_URL/files/twtestsetup.exe" "$record" "$signature" \
      "$(sign_file "$setup")"
    check_answers "$UPD_CAPTION_NO_NEW" "$what"
    expect_no_setup_ran "$what"
  done
  expect_eq "$(requests /files/twtestsetup.exe)" 1 "downloads after the tampered one"
}

test_update_check_refuses_an_older_signed_setup_offered_as_newer() {
  update_case_begin
  # The release before this one: a real setup with both its real signatures.
  local old_setup="$UPD_ROOT/files/old/twtestsetup.exe" old_version old_record
  mkdir -p "$(dirname "$old_setup")"
  cp "$UPD_ROOT/files/twtestsetup.exe" "$old_setup"
  printf 'the release before' >>"$old_setup"
  old_version=$(older_version)
  old_record=$(release_record "$old_version" "$old_setup")

  # Offered under a newer version, with its own record and signatures: the
  # signed version is the older one, so there is no newer release.
  describe_release_with_record "$(newer_version)" "$UPD_URL/files/old/twtestsetup.exe" "$old_record" \
    "$(sign_text "$old_record")" "$(sign_file "$old_setup")"
  check_answers "$UPD_CAPTION_NO_NEW" "an older release offered as newer"
  expect_eq "$(requests /files/)" 0 "downloads of the older release"
  expect_no_setup_ran "an older release offered as newer"

  # Its record honestly stating its version: still not newer.
  describe_release "$old_version" "$UPD_URL/files/old/twtestsetup.exe"
  check_answers "$UPD_CAPTION_NO_NEW" "the older release as it is"

  # The newer release's record, with the older setup behind its address: the
  # download does not match the record; it is deleted and never run.
  local new_record
  new_record=$(release_record "$(newer_version)" "$UPD_ROOT/files/twtestsetup.exe")
  describe_release_with_record "$(newer_version)" "$UPD_URL/files/old/twtestsetup.exe" "$new_record" \
    "$(sign_text "$new_record")" "$(sign_file "$old_setup")"
  check_refuses_download "the older setup behind the newer record"
  expect_eq "$(requests /files/old/twtestsetup.exe)" 1 "downloads of the older setup"
  expect_no_setup_ran "the older setup behind the newer record"
}

test_update_check_offers_the_setup_for_the_running_system() {
  update_case_begin
  # One setup per kind of Windows beside the plain one, each told apart by
  # what it carries at its end.
  local kind setup
  for kind in any x86 x64; do
    mkdir -p "$UPD_ROOT/files/$kind"
    setup="$UPD_ROOT/files/$kind/twtestsetup.exe"
    cp "$UPD_ROOT/files/twtestsetup.exe" "$setup"
    printf 'for %s' "$kind" >>"$setup"
  done
  local version record
  version=$(newer_version)
  describe_release "$version" "$UPD_URL/files/any/twtestsetup.exe"
  for kind in x86 x64; do
    record=$(release_record "$version" "$UPD_ROOT/files/$kind/twtestsetup.exe")
    printf 'PROGRAM_URL_%s=%s\r\nPROGRAM_RELEASE_%s=%s\r\nPROGRAM_RELEASE_SIGNATURE_%s=%s\r\n' \
      "${kind^^}" "$UPD_URL/files/$kind/twtestsetup.exe" "${kind^^}" "$record" "${kind^^}" "$(sign_text "$record")" \
      >>"$UPD_ROOT/tidewarden/update.asp"
  done
  # The prefix's kind of Windows, whichever build runs in it.
  local own=x86 other=x64
  [ "$TW_WINE_ARCH" = win64 ] && own=x64 other=x86
  check_start
  expect_eq "$(box_text)" "$UPD_QUESTION" "the question for a newer release"
  box_press $IDYES
  check_wait
  wait_setup_ran
  expect_eq "$(requests "/files/$own/")" 1 "downloads of the $own setup"
  expect_eq "$(requests "/files/$other/")" 0 "downloads of the $other setup"
  expect_eq "$(requests /files/any/)" 0 "downloads of the plain setup"
  cmp "$UPD_ROOT/files/$own/twtestsetup.exe" "$UPD_DATA/productSetup_Setup_$(date +%-m_%-d_%Y).exe" ||
    fail "the setup run is not the $own one"
}

test_update_check_offline_shows_nothing_and_may_be_tried_again() {
  update_case_begin
  describe_release "$(newer_version)"
  # No box to press: a box would hold the check until check_wait gives up.
  check_start --twice --offline
  check_came_back "offline"
  local out
  out=$(check_output)
  [ -n "$(field press_2_returned_after_ms <<<"$out")" ] || fail "the second press did not come back: $out"
  expect_eq "$(field is_connected_calls <<<"$out")" 2 "connection tests (the second press tries again)"
  expect_eq "$(requests /)" 0 "requests while offline"
  [ ! -e "$UPD_DATA" ] || fail "the data folder was made while offline"
}

test_update_check_cannot_connect_when_the_download_begins() {
  update_case_begin
  describe_release "$(newer_version)"
  # Connected for the check, gone when the download of the setup begins.
  check_start --offline-after 1
  expect_eq "$(box_text)" "$UPD_QUESTION" "the question for a newer release"
  box_press $IDYES
  expect_eq "$(box_text)" "$UPD_CANNOT_CONNECT" "the message when the connection is gone"
  box_press $IDOK
  check_came_back "no connection for the download"
  expect_eq "$(field is_connected_calls <<<"$(check_output)")" 2 "connection tests"
  expect_eq "$(requests /files/)" 0 "downloads without a connection"
  expect_no_setup_ran "no connection for the download"
}

test_update_check_with_the_server_down_says_no_update_now() {
  update_case_begin
  describe_release "$(newer_version)"
  update_server_stop
  check_start --twice
  expect_eq "$(box_text)" "$UPD_CAPTION_NOT_NOW" "message with the server down"
  box_press $IDOK
  local out
  check_wait
  out=$(check_output)
  echo "$out"
  [ -n "$(field press_2_returned_after_ms <<<"$out")" ] || fail "the second press showed something: $out"
  [ ! -e "$UPD_DATA/twupdate.ini" ] || fail "a description appeared without a server"
}

test_update_check_answered_no_downloads_nothing() {
  update_case_begin
  describe_release "$(newer_version)"
  check_start
  expect_eq "$(box_text)" "$UPD_QUESTION" "the question for a newer release"
  box_press $IDNO
  local out
  check_wait
  out=$(check_output)
  echo "$out"
  [ -n "$(field press_1_returned_after_ms <<<"$out")" ] || fail "the check did not come back: $out"
  expect_eq "$(requests /files/)" 0 "downloads after answering No"
  [ -z "$(ls "$UPD_DATA" | grep -v '^twupdate.ini$')" ] || fail "unexpected files: $(ls "$UPD_DATA")"
}

test_update_check_never_uses_plain_http_to_another_host() {
  update_case_begin
  # The update server setting names plain http on another host: nothing is fetched.
  wine reg add "$TW_SETTINGS_KEY" /v UpdateServer /t REG_SZ /d "http://updates.example.invalid" /f >/dev/null
  describe_release "$(newer_version)"
  check_start
  expect_eq "$(box_text)" "$UPD_CAPTION_NOT_NOW" "message for a plain-http update server"
  box_press $IDOK
  check_wait

  # A description that offers the setup over plain http from another host, or
  # over loopback http that redirects there: the download is refused and
  # nothing runs.
  wine reg add "$TW_SETTINGS_KEY" /v UpdateServer /t REG_SZ /d "$UPD_URL" /f >/dev/null
  lan_server_start
  local elsewhere=${UPD_LAN_URL:-http://updates.example.invalid}
  local address
  for address in "$elsewhere/files/twtestsetup.exe" \
    "$UPD_URL/redirect/302/twtestsetup.exe?to=$elsewhere/files/twtestsetup.exe"; do
    describe_release "$(newer_version)" "$address"
    check_start
    expect_eq "$(box_text)" "$UPD_QUESTION" "the question for a newer release"
    box_press $IDYES
    check_came_back "$address"
    expect_no_setup_ran "$address"
  done
  expect_eq "$(lan_requests)" "$([ -z "$UPD_LAN_URL" ] || echo 0)" "requests that reached $elsewhere"
}

# The control panel's own update button. The service is registered (not
# started) so that start-up goes straight to the main window.
test_update_button_of_the_control_panel_checks_once_per_run() {
  update_case_begin
  describe_release "$UPD_OWN"
  panel_open
  driver command panel $ID_UPDATE
  expect_eq "$(box_text)" "$UPD_CAPTION_NO_NEW" "message for the same release"
  box_press $IDOK
  ! driver wait-gone panel 100 >/dev/null 2>&1 || fail "the main window went away"
  # A second press reaches no server and shows nothing.
  driver command panel $ID_UPDATE
  if driver box "$PANEL_TITLE" 3000 >/dev/null 2>&1; then fail "the second press showed a message"; fi
  expect_eq "$(requests /tidewarden/update.asp)" 1 "requests for the description (two presses)"
  driver close panel || fail "the main window did not close"
  panel_wait_exit 60
}

# update.dll is loaded when the update check first calls it: tw starts without
# it, and the button then ends the check as without a connection, with no
# message and without ending tw.
test_update_button_of_the_control_panel_without_the_update_library() {
  local dir="$TW_ARTIFACTS/tw-without-update-dll"
  rm -rf "$dir" && mkdir -p "$dir"
  cp "$(tw_exe tw)" "$dir/tw.exe"
  panel_open --exe "$dir/tw.exe"
  driver command panel $ID_UPDATE
  if driver box "$PANEL_TITLE" 3000 >/dev/null 2>&1; then fail "the button showed a message"; fi
  ! driver wait-gone panel 100 >/dev/null 2>&1 || fail "the main window went away"
  driver close panel || fail "the main window did not close"
  panel_wait_exit 30
  expect_eq "$PANEL_RC" 0 "exit code of tw"
}

test_update_button_of_the_control_panel_installs_a_newer_release() {
  update_case_begin
  describe_release "$(newer_version)"
  panel_open
  driver command panel $ID_UPDATE
  expect_eq "$(box_text)" "$UPD_QUESTION" "the question for a newer release"
  box_press $IDYES
  panel_wait_exit 60
  expect_eq "$PANEL_RC" 0 "exit code of tw once the setup runs"
  wait_setup_ran
  expect_eq "$(tr -d '\r' <"$UPD_DATA/setup-ran.txt")" "/verysilent" "the setup's arguments"
}
