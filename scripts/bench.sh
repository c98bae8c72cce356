#!/usr/bin/env bash
# Builds the benchmarks in bench/ (optimised, no tests) and runs them all, or those named.
# Every peer a benchmark races is installed first, so that no peer row is left out: pixman
# (compositing), zlib (the .wip streams), ImageMagick and psd-tools (PSD), libmypaint (dabs),
# libpng (PNG export), OpenCV (filters and resizes), and the X display and xcb the start-up
# and GL benchmarks need (an Xvfb is started when there is no display).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

vesk_ensure_packages "${VESK_PACKAGES[@]}" libbenchmark-dev libmypaint-dev libpixman-1-dev libpng-dev \
    libopencv-imgproc-dev zlib1g-dev libxcb1-dev imagemagick xvfb
build="$VESK_ROOT/build/bench"
vesk_configure "$build" Release -DVESK_BENCH=ON -DVESK_TESTS=OFF
cmake --build "$build" -j "$(vesk_jobs)"

xvfb_pid=""
cleanup() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
    for n in $(seq 121 160); do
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
export LIBGL_ALWAYS_SOFTWARE="${LIBGL_ALWAYS_SOFTWARE:-1}"
export VESK_PAINT_BINARY="$build/vesk-paint"

shopt -s nullglob
for b in "$build"/bench/bench_*; do
    name="$(basename "$b")"
    if [ $# -eq 0 ] || [[ " $* " == *" $name "* ]]; then
        echo "== $name"
        "$b" --benchmark_min_time=0.2
    fi
done
