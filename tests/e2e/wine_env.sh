# Wine environment shared by the end-to-end suite and scripts/run: one prefix
# per build under the build directory, created once and reused, and one Xvfb.
#
# Both builds are deliverables: the 32-bit programs run under 32-bit Wine, the
# 64-bit ones under 64-bit Wine, which runs on every x86-64 kernel. 32-bit Wine
# needs a kernel that executes 32-bit code; some cannot (no 32-bit compatibility
# mode: even the 32-bit loader fails with "Exec format error").
#
# tw_wine_select [win32|win64] sets TW_WINE_ARCH and TW_WINE_TRIPLE for that
# build (by default the one this machine runs natively best) and puts wrappers
# for wine first on PATH so that every wine tool uses its loader. Source this
# file with TW_WINE_HOME set to a directory for the prefixes.

export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

# Whether a Wine loader starts on this kernel, whatever prefix the caller has
# chosen or left empty (the loader refuses to start at all with an empty
# WINEPREFIX, which is how the suite asks for the other build's own prefix).
tw_loader_runs() {  # loader
  env -u WINEPREFIX "$1" --version >/dev/null 2>&1
}
# What the loader says when it does not start, on one line.
tw_loader_says() {  # loader
  env -u WINEPREFIX "$1" --version 2>&1 | head -n 3 | tr '\n' ' '
}
tw_can_run_32bit() { tw_loader_runs /usr/lib/wine/wine; }
tw_can_run_64bit() { tw_loader_runs /usr/lib/wine/wine64; }

# The build this machine's Wine runs natively best: the 32-bit programs where the
# kernel runs 32-bit code, else the 64-bit ones.
tw_native_arch() {
  if tw_can_run_32bit; then
    echo win32
  elif tw_can_run_64bit; then
    echo win64
  else
    return 1
  fi
}

tw_wine_select() {  # [win32|win64]
  local want=${1:-} loader
  if [ -z "$want" ]; then
    want=$(tw_native_arch) || { echo "wine: neither 32-bit nor 64-bit Wine can run here" >&2; return 1; }
  fi
  case $want in
    win32)
      tw_can_run_32bit || {
        echo "wine: 32-bit Wine cannot run here: $(tw_loader_says /usr/lib/wine/wine)" >&2
        return 1
      }
      TW_WINE_ARCH=win32 TW_WINE_TRIPLE=i686-w64-mingw32 loader=/usr/lib/wine/wine
      ;;
    win64)
      tw_can_run_64bit || {
        echo "wine: 64-bit Wine cannot run here: $(tw_loader_says /usr/lib/wine/wine64)" >&2
        return 1
      }
      TW_WINE_ARCH=win64 TW_WINE_TRIPLE=x86_64-w64-mingw32 loader=/usr/lib/wine/wine64
      ;;
    *)
      echo "wine: no build '$want' (win32 or win64)" >&2
      return 1
      ;;
  esac
  export TW_WINE_ARCH TW_WINE_TRIPLE WINEARCH=$TW_WINE_ARCH
  export WINEPREFIX="${WINEPREFIX:-$TW_WINE_HOME/prefix-$TW_WINE_ARCH}"
  export WINELOADER=$loader
  local bin="$TW_WINE_HOME/bin-$TW_WINE_ARCH"
  mkdir -p "$bin"
  printf '#!/bin/sh\nexec %s "$@"\n' "$loader" >"$bin/wine"
  cp "$bin/wine" "$bin/wine-stable"
  chmod +x "$bin/wine" "$bin/wine-stable"
  case ":$PATH:" in *":$bin:"*) ;; *) export PATH="$bin:$PATH" ;; esac
}

# Creates the prefix the first time; later runs find it ready.
tw_prefix_ready() {
  if [ ! -f "$WINEPREFIX/.tidewarden-ready" ]; then
    rm -rf "$WINEPREFIX"
    echo "wine: creating prefix $WINEPREFIX" >&2
    wineboot -i >/dev/null 2>&1 || return 1
    # A service started in the same wineserver session as wineboot fails; let it end.
    wineserver -w
    touch "$WINEPREFIX/.tidewarden-ready"
  fi
  # A persistent server keeps every later wine call fast; ended by tw_wine_stop.
  wineserver -p 2>/dev/null || true  # already running: keep it
  # A program that crashes ends there, with Wine's line about the fault in the
  # case's log: the prefix's debugger would attach to it and wait, with no one
  # to answer, until the whole run is stopped.
  wine reg delete 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /f >/dev/null 2>&1 || true
}

TW_XVFB_PID=""
# Starts a private Xvfb unless a display is already there.
tw_display_start() {
  if [ -n "${DISPLAY:-}" ] && [ -z "${TW_FORCE_XVFB:-}" ]; then return 0; fi
  local n
  for n in $(seq 91 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    TW_XVFB_PID=$!
    local i
    for i in $(seq 1 100); do
      if [ -e "/tmp/.X11-unix/X$n" ]; then
        export DISPLAY=":$n"
        return 0
      fi
      kill -0 "$TW_XVFB_PID" 2>/dev/null || break
      sleep 0.05
    done
    kill "$TW_XVFB_PID" 2>/dev/null
    TW_XVFB_PID=""
  done
  echo "wine: could not start Xvfb" >&2
  return 1
}

tw_display_stop() {
  if [ -n "$TW_XVFB_PID" ]; then
    kill "$TW_XVFB_PID" 2>/dev/null
    wait "$TW_XVFB_PID" 2>/dev/null
    TW_XVFB_PID=""
  fi
}

# Ends every process of this prefix (only ours: the server is the prefix's own).
tw_wine_stop() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
}

tw_screenshot() {  # file
  mkdir -p "$(dirname "$1")"
  xwd -root -silent 2>/dev/null | convert xwd:- "$1" 2>/dev/null
}
