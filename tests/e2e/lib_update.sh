# The update check in the end-to-end cases (sourced by lib.sh): the update
# driver twupdriver (it imports update.dll as tw does and carries tw's
# version), a loopback web server (python3's http.server on 127.0.0.1, with a
# few extra answers: redirections, bodies of unannounced length) that each case
# starts and stops, and releases signed with a test key made here, whose public
# half goes into the UpdatePublicKey setting. The setup program offered is a
# small stand-in (twtestsetup) that records how it was started.

# The texts of the check's message boxes (the driver shows each line break as "|").
UPD_CAPTION_NO_NEW="No new update is available"
UPD_CAPTION_NOT_NOW="No update is available now"
UPD_QUESTION="A New Update is available.||Do you wish to download and install update now ?"
UPD_REFUSED="The downloaded update could not be verified as a Quenvolt release.||It has been deleted and was not run."
UPD_CANNOT_CONNECT="Quenvolt Tidewarden cannot connect to the server for downloading updates.||"

upd() { tw_wine twupdriver "$@"; }

# The test key pair, made once per build directory.
update_test_key() {
  UPD_KEYS="$TW_ARTIFACTS/update-keys"
  if [ ! -s "$UPD_KEYS/public.b64" ]; then
    mkdir -p "$UPD_KEYS"
    openssl genrsa -out "$UPD_KEYS/private.pem" 2048 2>/dev/null
    openssl rsa -in "$UPD_KEYS/private.pem" -pubout -outform DER 2>/dev/null | base64 -w0 >"$UPD_KEYS/public.b64"
  fi
}

sign_file() {  # file → base64 signature
  openssl dgst -sha256 -sign "$UPD_KEYS/private.pem" "$1" | base64 -w0
}

sign_text() {  # text → base64 signature over its bytes
  printf '%s' "$1" | openssl dgst -sha256 -sign "$UPD_KEYS/private.pem" | base64 -w0
}

# The release record of a setup file: product, release, file name, SHA-256.
release_record() {  # version file [name]
  printf 'Tidewarden|%s|%s|%s' "$1" "${3:-$(basename "$2")}" "$(sha256sum "$2" | cut -d' ' -f1)"
}

# The web server of the cases: python3's file server over a root folder, plus
#   /redirect/CODE/NAME?to=URL  answers CODE with Location URL (NAME is free, so
#                               the address can end in a setup's file name)
#   /hops/N                     N redirections in a row, then a small body
#   /stream/N                   N bytes without an announced length
#   /endless                    announces a terabyte and trickles bytes
update_server_script() {
  UPD_SERVER_SCRIPT="$TW_ARTIFACTS/update/server.py"
  mkdir -p "$(dirname "$UPD_SERVER_SCRIPT")"
  cat >"$UPD_SERVER_SCRIPT" <<'PY'
import http.server, sys, time, urllib.parse

host, root = sys.argv[1], sys.argv[2]

class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=root, **kwargs)

    def redirect(self, code, location):
        self.send_response(code)
        self.send_header("Location", location)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        parts = url.path.split("/")
        try:
            if parts[1] == "redirect":
                return self.redirect(int(parts[2]), urllib.parse.parse_qs(url.query)["to"][0])
            if parts[1] == "hops":
                left = int(parts[2])
                if left > 0:
                    return self.redirect(302, "/hops/%d" % (left - 1))
                body = b"arrived\n"
                self.send_response(200)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                return self.wfile.write(body)
            if parts[1] == "stream":
                left = int(parts[2])
                self.send_response(200)
                self.end_headers()
                while left > 0:
                    chunk = min(left, 65536)
                    self.wfile.write(b"s" * chunk)
                    left -= chunk
                return
            if parts[1] == "endless":
                self.send_response(200)
                self.send_header("Content-Length", str(1 << 40))
                self.end_headers()
                until = time.time() + 30
                while time.time() < until:
                    self.wfile.write(b"e" * 1024)
                    time.sleep(0.05)
                return
        except OSError:
            return  # the client went away
        return super().do_GET()

server = http.server.ThreadingHTTPServer((host, 0), Handler)
print("Serving HTTP on %s port %d" % (host, server.server_address[1]), flush=True)
server.serve_forever()
PY
}

# Serves a root folder on a free port of an address (chosen by the server) for
# at most two minutes; the server announces its port once it listens. Sets
# SERVED_PID and SERVED_PORT.
serve_folder() {  # address root log
  : >"$3"
  timeout 120 python3 -u "$UPD_SERVER_SCRIPT" "$1" "$2" >>"$3" 2>&1 &
  SERVED_PID=$!
  local i
  for i in $(seq 1 200); do
    SERVED_PORT=$(sed -n "s/^Serving HTTP on ${1//./\\.} port \([0-9]*\).*/\1/p" "$3")
    [ -n "$SERVED_PORT" ] && return 0
    kill -0 "$SERVED_PID" 2>/dev/null || break
    sleep 0.05
  done
  cat "$3"
  fail "the web server on $1 did not start"
}

update_server_start() {
  serve_folder 127.0.0.1 "$UPD_ROOT" "$UPD_WORK/server.log"
  UPD_SERVER_PID=$SERVED_PID
  UPD_PORT=$SERVED_PORT
}

update_server_stop() {
  if [ -n "${UPD_SERVER_PID:-}" ]; then
    kill "$UPD_SERVER_PID" 2>/dev/null || true
    wait "$UPD_SERVER_PID" 2>/dev/null || true
    UPD_SERVER_PID=""
  fi
}

# Every case: a fresh work folder and server root, the stand-in setup and its
# signature, the server running, the settings pointing at it, no data folder.
update_case_begin() {
  UPD_WORK="$TW_ARTIFACTS/update/${FUNCNAME[1]}"
  UPD_ROOT="$UPD_WORK/root"
  rm -rf "$UPD_WORK"
  mkdir -p "$UPD_ROOT/tidewarden" "$UPD_ROOT/files"
  UPD_SERVER_PID=""
  UPD_CHECK_PID=""
  UPD_PT_WAS=$(reg_value "$TW_SETTINGS_KEY" PT || true)
  on_exit update_case_end
  update_test_key
  update_server_script
  cp "$(tw_exe twtestsetup)" "$UPD_ROOT/files/twtestsetup.exe"
  update_server_start
  UPD_URL="http://127.0.0.1:$UPD_PORT"
  wine reg add "$TW_SETTINGS_KEY" /v UpdateServer /t REG_SZ /d "$UPD_URL" /f >/dev/null
  wine reg add "$TW_SETTINGS_KEY" /v UpdatePublicKey /t REG_SZ /d "$(cat "$UPD_KEYS/public.b64")" /f >/dev/null
  UPD_DATA=$(winepath -u "$(upd data-folder | field data_folder)")
  rm -rf "$UPD_DATA"
  UPD_OWN=$(driver version "$(winepath -w "$(tw_exe twupdriver)")" | field FileVersion | tr -d ' ' | tr , .)
  [ -n "$UPD_OWN" ] || fail "the driver has no FileVersion"
}

update_case_end() {
  if [ -n "${UPD_CHECK_PID:-}" ] && kill -0 "$UPD_CHECK_PID" 2>/dev/null; then
    kill "$UPD_CHECK_PID" 2>/dev/null || true
    wait "$UPD_CHECK_PID" 2>/dev/null || true
  fi
  update_server_stop
  wine reg delete "$TW_SETTINGS_KEY" /v UpdateServer /f >/dev/null 2>&1 || true
  wine reg delete "$TW_SETTINGS_KEY" /v UpdatePublicKey /f >/dev/null 2>&1 || true
  [ -n "${UPD_PT_WAS:-}" ] || wine reg delete "$TW_SETTINGS_KEY" /v PT /f >/dev/null 2>&1 || true
}

# The version one above the driver's own (last part plus one), and one below.
newer_version() { awk -F. '{ printf "%d.%d.%d.%d\n", $1, $2, $3, $4 + 1 }' <<<"$UPD_OWN"; }

older_version() {
  awk -F. '$4 > 0 { printf "%d.%d.%d.%d\n", $1, $2, $3, $4 - 1; exit } { exit 1 }' <<<"$UPD_OWN" ||
    fail "no release below $UPD_OWN"
}

# The description the server answers: the keys earlier control panels read
# (version, address, signature over the setup's bytes) and the release record of
# the setup at the address with its signature, as given.
describe_release_with_record() {  # version address record record-signature file-signature
  printf '[CURRENTVERSION]\r\nPROGRAM_VERSION=%s\r\nPROGRAM_URL=%s\r\nPROGRAM_SIGNATURE=%s\r\n' \
    "$1" "$2" "$5" >"$UPD_ROOT/tidewarden/update.asp"
  printf 'PROGRAM_RELEASE=%s\r\nPROGRAM_RELEASE_SIGNATURE=%s\r\n' "$3" "$4" >>"$UPD_ROOT/tidewarden/update.asp"
}

# The same with everything made by the test key for the setup the server holds
# at the address (the stand-in setup when the address leads elsewhere), under
# the version given.
describe_release() {  # version [address] [file signature]
  local address=${2:-$UPD_URL/files/twtestsetup.exe}
  local setup="$UPD_ROOT/files/twtestsetup.exe" local_path=${address#"$UPD_URL"/}
  local_path=${local_path%%\?*}
  [ "$local_path" != "$address" ] && [ -f "$UPD_ROOT/$local_path" ] && setup="$UPD_ROOT/$local_path"
  local record
  record=$(release_record "$1" "$setup")
  describe_release_with_record "$1" "$address" "$record" "$(sign_text "$record")" "${3-$(sign_file "$setup")}"
}

# Starts the update check in the background; its output goes to check.out.
check_start() {  # [--twice]
  wine "$(tw_exe twupdriver)" check "$@" >"$UPD_WORK/check.raw" 2>&1 &
  UPD_CHECK_PID=$!
}

# Waits for the check to end (at most 60 s): its exit code in UPD_CHECK_RC, its
# output in check.out.
check_wait() {
  local i
  for i in $(seq 1 600); do
    kill -0 "$UPD_CHECK_PID" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$UPD_CHECK_PID" 2>/dev/null && fail "the update check did not end"
  UPD_CHECK_RC=0
  wait "$UPD_CHECK_PID" || UPD_CHECK_RC=$?
  UPD_CHECK_PID=""
  tr -d '\r' <"$UPD_WORK/check.raw" >"$UPD_WORK/check.out"
}

check_output() { cat "$UPD_WORK/check.out"; }

# The text of the update check's message box, once it shows (line breaks as "|").
box_text() { driver box "$PANEL_TITLE" 20000 | field text; }

# Answers the message box with one of its buttons ($IDOK, $IDYES, $IDNO).
box_press() { driver answer "$PANEL_TITLE" "$1" >/dev/null || fail "the message box did not close on button $1"; }

requests() { grep -c "\"GET $1" "$UPD_WORK/server.log" || true; }
