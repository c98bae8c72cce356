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

vesk_start_xvfb 121 160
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
