#!/bin/bash
# Builds the libFuzzer targets with clang (instrumented engine libraries) and runs them.
# Usage: scripts/fuzz.sh [target|all] [seconds] [libFuzzer options...]
#   default: fuzz_wip_reader for 60 s. "all" runs every target in turn for the given seconds
#   and prints one line per target (executions, result); a crashing input is kept beside its
#   log in build/fuzz/logs.
# Each target runs with a malloc limit: any single allocation above it fails the run, so a
# reader that allocates past what it promises is caught, not hoped against.
set -e
cd "$(dirname "$0")/.."
source scripts/common.sh
vesk_ensure_packages clang llvm
target=${1:-fuzz_wip_reader}
seconds=${2:-60}
[ $# -gt 0 ] && shift
[ $# -gt 0 ] && shift
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESK_FUZZ=ON \
    -DVESK_TESTS=OFF -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" >/dev/null

# The largest single allocation each reader may make, in MiB (the rest: 256). The PSD and .wip
# readers build canvases the fuzz targets keep to 4 Mpx; their tile and channel buffers stay
# well under these.
malloc_limit() {
    case "$1" in
    fuzz_psd_reader | fuzz_wip_reader) echo 1024 ;;
    *) echo 256 ;;
    esac
}

run_one() {
    local name=$1 log=build/fuzz/logs/$1.log
    mkdir -p build/fuzz/corpus/"$name" build/fuzz/logs/"$name".crashes
    local seeds=fuzz/seeds/"$name"
    [ -d "$seeds" ] || seeds=
    set +e
    build/fuzz/fuzz/"$name" build/fuzz/corpus/"$name" $seeds -max_len=65536 -rss_limit_mb=2048 \
        -malloc_limit_mb="$(malloc_limit "$name")" -max_total_time="$seconds" \
        -artifact_prefix=build/fuzz/logs/"$name".crashes/ "${@:2}" >"$log" 2>&1
    local rc=$?
    set -e
    local runs
    runs=$(grep -o 'Done [0-9]* runs' "$log" | grep -o '[0-9]*' | tail -1)
    if [ $rc -eq 0 ]; then
        echo "$name: ${runs:-?} executions in ${seconds} s, no crash"
    else
        echo "$name: FAILED (exit $rc) - see $log and $(dirname "$log")/$name.crashes"
    fi
    return $rc
}

if [ "$target" = all ]; then
    cmake --build build/fuzz -j3
    failed=0
    for exe in build/fuzz/fuzz/fuzz_*; do
        [ -x "$exe" ] || continue
        run_one "$(basename "$exe")" "$@" || failed=1
    done
    exit $failed
fi
cmake --build build/fuzz -j3 --target "$target"
run_one "$target" "$@"
