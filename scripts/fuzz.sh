#!/bin/bash
# Builds the libFuzzer targets with clang (instrumented engine libraries) and runs one.
# Usage: scripts/fuzz.sh [target] [libFuzzer options...]; default fuzz_wip_reader for 60 s.
set -e
cd "$(dirname "$0")/.."
target=${1:-fuzz_wip_reader}
[ $# -gt 0 ] && shift
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESK_FUZZ=ON \
    -DVESK_TESTS=OFF -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" >/dev/null
cmake --build build/fuzz -j3 --target "$target"
mkdir -p build/fuzz/corpus/"$target"
# New inputs go to the first folder; the seeds written by the program (fuzz/seeds) only start it.
seeds=fuzz/seeds/"$target"
[ -d "$seeds" ] || seeds=
exec build/fuzz/fuzz/"$target" build/fuzz/corpus/"$target" $seeds -max_len=65536 -rss_limit_mb=2048 \
    ${@:--max_total_time=60}
