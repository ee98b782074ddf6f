# Wine environment shared by the end-to-end suite and scripts/run: one prefix
# under the build directory, created once and reused, and one Xvfb.
#
# The programs are 32-bit and run under 32-bit Wine where the kernel executes
# 32-bit code. Some kernels cannot (no 32-bit compatibility mode: even the 32-bit
# loader fails with "Exec format error"); there the same sources, built for
# 64-bit Windows, run under 64-bit Wine.
#
# tw_wine_select sets TW_WINE_ARCH (win32 or win64) and TW_WINE_TRIPLE; it puts
# wrappers for wine first on PATH so that every wine tool uses the chosen loader.
# Source this file with TW_WINE_HOME set to a directory for the prefix.

export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

tw_can_run_32bit() { /usr/lib/wine/wine --version >/dev/null 2>&1; }

tw_wine_select() {
  local loader
  if tw_can_run_32bit; then
    TW_WINE_ARCH=win32 TW_WINE_TRIPLE=i686-w64-mingw32 loader=/usr/lib/wine/wine
  elif [ -x /usr/lib/wine/wine64 ]; then
    TW_WINE_ARCH=win64 TW_WINE_TRIPLE=x86_64-w64-mingw32 loader=/usr/lib/wine/wine64
  else
    echo "wine: neither 32-bit nor 64-bit Wine can run here" >&2
    return 1
  fi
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
