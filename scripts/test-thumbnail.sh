#!/usr/bin/env bash
# Builds VeskPaintThumb, the Windows shell thumbnail library, with the mingw-w64 cross compiler and
# runs its tests under wine in a fresh wine prefix inside the build folder. Needs no X display.
# scripts/test.sh calls this after the main test run; it can also be run on its own.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

vesk_ensure_packages cmake ninja-build g++-mingw-w64-x86-64-win32 wine wine64

build="$VESK_ROOT/build/thumbnail"
cmake -S "$VESK_ROOT/src/thumbnail" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$VESK_ROOT/cmake/mingw-w64-x86_64.cmake" -DVESK_WINEPREFIX="$build/wineprefix" >/dev/null
cmake --build "$build" -j "$(vesk_jobs)"

# The same environment the ctest entries set, so the server started here is theirs.
export WINEPREFIX="$build/wineprefix"
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
unset DISPLAY

rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
stop_wine() {
    wineserver -k 2>/dev/null || true
}
trap stop_wine EXIT
# A persistent server with wine's own services already running: each test then starts in a moment,
# and no service started by a test holds on to ctest's output pipe.
wineserver -p
echo "Creating wine prefix in $WINEPREFIX"
wineboot -i </dev/null >"$build/wineboot.log" 2>&1

(cd "$build" && ctest --output-on-failure)
