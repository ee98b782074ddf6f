# Build steps shared by scripts/test and scripts/run. Source it; BUILD_ROOT is the
# build directory (default: build/ in the checkout).
TW_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_ROOT="${TW_BUILD_DIR:-$TW_ROOT/build}"
TW_JOBS=$(nproc 2>/dev/null || echo 2)

tw_configure_and_build() {  # dir [cmake args...]
  local dir=$1
  shift
  cmake -S "$TW_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" >"$dir.configure.log" 2>&1 ||
    { cat "$dir.configure.log" >&2; return 1; }
  cmake --build "$dir" -j "$TW_JOBS" >"$dir.build.log" 2>&1 || { tail -n 60 "$dir.build.log" >&2; return 1; }
}

tw_build_host() {
  echo "build: host (unit tests)" >&2
  mkdir -p "$BUILD_ROOT"
  tw_configure_and_build "$BUILD_ROOT/host"
}

# Both deliverables on every machine: the 32-bit programs (for 32-bit Windows)
# and the 64-bit ones (for 64-bit Windows). The Wine suite runs whichever this
# machine's Wine runs natively best, and a subset on the other where it can.
tw_build_windows() {
  mkdir -p "$BUILD_ROOT"
  echo "build: win32 (i686-w64-mingw32)" >&2
  tw_configure_and_build "$BUILD_ROOT/win32" -DCMAKE_TOOLCHAIN_FILE="$TW_ROOT/cmake/mingw-i686.cmake" || return 1
  echo "build: win64 (x86_64-w64-mingw32)" >&2
  tw_configure_and_build "$BUILD_ROOT/win64" -DCMAKE_TOOLCHAIN_FILE="$TW_ROOT/cmake/mingw-x86_64.cmake" || return 1
  tw_build_setup
}

# The setup program carries the programs of both builds, so it is packed once
# both exist: win32/TidewardenSetup.exe (the product, 32-bit stub) and
# win64/TidewardenSetup.exe (the same files, 64-bit stub, for 64-bit-only hosts).
# The same step makes the Windows Installer packages win32/Tidewarden.msi and
# win64/Tidewarden-x64.msi (the 64-bit one takes the 32-bit build's help file).
tw_build_setup() {
  local arch
  for arch in win32 win64; do
    [ -f "$BUILD_ROOT/$arch/CMakeCache.txt" ] ||
      { echo "build: the setup program needs both builds; $BUILD_ROOT/$arch is missing" >&2; return 1; }
  done
  for arch in win32 win64; do
    echo "build: setup program and Windows Installer package in $arch" >&2
    cmake --build "$BUILD_ROOT/$arch" --target installer >>"$BUILD_ROOT/$arch.build.log" 2>&1 ||
      { tail -n 30 "$BUILD_ROOT/$arch.build.log" >&2; return 1; }
  done
}
