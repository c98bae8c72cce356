#!/usr/bin/env bash
# Builds the benchmarks in bench/ (optimised, no tests) and runs them all, or those named.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

vesk_ensure_packages "${VESK_PACKAGES[@]}" libbenchmark-dev libmypaint-dev libpixman-1-dev libpng-dev \
    libopencv-imgproc-dev
build="$VESK_ROOT/build/bench"
vesk_configure "$build" Release -DVESK_BENCH=ON -DVESK_TESTS=OFF
cmake --build "$build" -j "$(vesk_jobs)"
shopt -s nullglob
for b in "$build"/bench/bench_*; do
    name="$(basename "$b")"
    if [ $# -eq 0 ] || [[ " $* " == *" $name "* ]]; then
        echo "== $name"
        "$b" --benchmark_min_time=0.2
    fi
done
