#!/usr/bin/env bash
# Runs a window test on an X display of its own: a virtual one (Xvfb, whose Mesa llvmpipe gives
# an OpenGL 4.5 context) started for this run and stopped after it. Tests that read the screen
# back, move the pointer or own the clipboard then run side by side without seeing each other.
# Usage: own_display.sh <test executable> [arguments...]
# VESK_TEST_DISPLAYS: the display numbers to try, "first-last" (default 200-999);
# VESK_TEST_SCREEN: the screen, WIDTHxHEIGHTxDEPTH (default 1920x1080x24).
set -u
range=${VESK_TEST_DISPLAYS:-200-999}
first=${range%-*}
last=${range#*-}
screen=${VESK_TEST_SCREEN:-1920x1080x24}

xvfb=""
stop() {
    if [ -n "$xvfb" ]; then
        kill "$xvfb" 2>/dev/null
        wait "$xvfb" 2>/dev/null
    fi
}
trap stop EXIT
trap 'exit 143' TERM INT

# Xvfb takes a display by its lock file, so of two runs that try one number the second fails and
# moves on. Start at a number of this process's own so that side-by-side runs seldom meet.
count=$((last - first + 1))
start=$(($$ % count))
for ((i = 0; i < count; ++i)); do
    n=$((first + (start + i) % count))
    [ -e "/tmp/.X${n}-lock" ] && continue
    # -terminate: the server also ends when the test's last connection closes, should this
    # script be killed before it could stop it.
    Xvfb ":$n" -screen 0 "$screen" -nolisten tcp -terminate >/dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 1 100); do
        if [ -e "/tmp/.X11-unix/X$n" ] && [ "$(tr -d ' \n' <"/tmp/.X${n}-lock" 2>/dev/null)" = "$xvfb" ]; then
            break
        fi
        kill -0 "$xvfb" 2>/dev/null || break
        sleep 0.05
    done
    if kill -0 "$xvfb" 2>/dev/null && [ -e "/tmp/.X11-unix/X$n" ] &&
        [ "$(tr -d ' \n' <"/tmp/.X${n}-lock" 2>/dev/null)" = "$xvfb" ]; then
        export DISPLAY=":$n"
        break
    fi
    wait "$xvfb" 2>/dev/null
    xvfb=""
done
if [ -z "$xvfb" ]; then
    echo "own_display.sh: no free X display in $range" >&2
    exit 1
fi
"$@"
