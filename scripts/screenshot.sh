#!/usr/bin/env bash
# Makes the README's picture of the main window: starts Vesk Paint on a virtual X display with a
# settings folder of its own (a first start, nothing of yours read or written), opens a white
# 1920 x 1080 image (named on the command line, so no start screen comes first), paints a few
# strokes in three colours with the mouse and saves the screen as a PNG.
# Usage: scripts/screenshot.sh [output.png]   (default: docs/main-window.png)
# VESK_PAINT_BINARY names a program to use; without it the release build is made as run.sh does.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

out=$(realpath -m "${1:-$VESK_ROOT/docs/main-window.png}")
vesk_ensure_packages "${VESK_PACKAGES[@]}" xdotool
binary=${VESK_PAINT_BINARY:-}
if [ -z "$binary" ]; then
    build="$VESK_ROOT/build/release"
    vesk_configure "$build" Release -DVESK_TESTS=OFF
    cmake --build "$build" --target vesk-paint -j "$(vesk_jobs)"
    binary="$build/vesk-paint"
fi

home=$(mktemp -d)
program=""
finish() {
    [ -z "$program" ] || kill "$program" 2>/dev/null || true
    [ -z "$program" ] || wait "$program" 2>/dev/null || true
    vesk_stop_xvfb
    rm -rf "$home"
}
unset DISPLAY
vesk_start_xvfb 161 199
trap finish EXIT
export LIBGL_ALWAYS_SOFTWARE=1

convert -size 1920x1080 xc:white "$home/painting.png"
HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" "$binary" "$home/painting.png" >"$home/out.log" 2>&1 &
program=$!

# The window is up when X knows it by its title; then its first frames are given time to draw.
window=""
for _ in $(seq 1 300); do
    window=$(xdotool search --onlyvisible --name "Vesk Paint" 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.1
done
if [ -z "$window" ]; then
    echo "The main window did not show; the program said:" >&2
    cat "$home/out.log" >&2
    exit 1
fi
sleep 4

# Strokes across the canvas in the middle of the screen, each colour picked on the colour
# panel's wheel (its place in the default layout of a 1920 x 1080 screen), the brush made smaller.
stroke() {
    xdotool mousemove "$1" "$2" mousedown 1
    local i
    for i in $(seq 1 30); do
        xdotool mousemove $(($1 + ($3 - $1) * i / 30)) $(($2 + ($4 - $2) * i / 30 + (i % 10 - 5) * (i % 10 - 5)))
        sleep 0.02
    done
    xdotool mouseup 1
}
colour() {
    xdotool mousemove "$1" "$2" click 1 mousemove "$3" "$4" click 1
}
xdotool mousemove 900 500
for _ in $(seq 1 6); do
    xdotool key bracketleft
done
colour 1759 53 1790 125
stroke 520 400 1150 430
colour 1702 150 1790 125
stroke 540 520 1180 560
colour 1816 150 1790 125
stroke 560 640 1120 700
xdotool mousemove 1000 5
sleep 2

mkdir -p "$(dirname "$out")"
import -window root "$out"
echo "Wrote $out"
