#!/usr/bin/env bash
# Installs what is missing, builds with assertions on and runs every test.
#   --sanitize   build with AddressSanitizer and UndefinedBehaviorSanitizer (separate build folder)
#   other arguments go to ctest (for example -L engine or -R settings)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

sanitize=0
ctest_args=()
for a in "$@"; do
    case "$a" in
    --sanitize) sanitize=1 ;;
    *) ctest_args+=("$a") ;;
    esac
done

vesk_ensure_packages "${VESK_PACKAGES[@]}"

if [ $sanitize -eq 1 ]; then
    build="$VESK_ROOT/build/asan"
    vesk_configure "$build" RelWithDebInfo -DVESK_SANITIZE=ON -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g"
    export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
else
    build="$VESK_ROOT/build/test"
    # Release optimisation with assertions kept on.
    vesk_configure "$build" RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g"
fi
cmake --build "$build" -j "$(vesk_jobs)"

# OpenGL tests need an X display with Mesa's llvmpipe; start one when there is none.
xvfb_pid=""
cleanup() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
    for n in $(seq 90 120); do
        if [ ! -e "/tmp/.X${n}-lock" ] && [ ! -e "/tmp/.X11-unix/X${n}" ]; then
            Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
            xvfb_pid=$!
            export DISPLAY=":$n"
            break
        fi
    done
    for _ in $(seq 1 50); do
        [ -e "/tmp/.X11-unix/X${DISPLAY#:}" ] && break
        sleep 0.1
    done
fi
export LIBGL_ALWAYS_SOFTWARE=1

status=0
(cd "$build" && ctest --output-on-failure -j "$(vesk_jobs)" "${ctest_args[@]}") || status=$?

# The shell thumbnail library is a Windows DLL: built with mingw-w64 and tested under wine.
if [ -x "$VESK_ROOT/scripts/test-thumbnail.sh" ] && [ ${#ctest_args[@]} -eq 0 ]; then
    "$VESK_ROOT/scripts/test-thumbnail.sh" || status=$?
fi
exit $status
