#!/bin/bash
# Builds the libFuzzer targets with clang (instrumented engine libraries) and runs them.
# Usage: scripts/fuzz.sh [--parallel N] [target[,target...]|all] [seconds] [libFuzzer options...]
#   default: fuzz_wip_reader for 60 s. "all" runs every target for the given seconds and prints
#   one line per target (executions, result); a crashing input is kept beside its log in
#   build/fuzz/logs. --parallel N runs N targets at a time (the lines still come in target
#   order); run it under nice on a shared machine. Only the named targets are built.
# Each target runs with a malloc limit: any single allocation above it fails the run, so a
# reader that allocates past what it promises is caught, not hoped against. The resident
# limit (2048 MiB) catches what no single allocation shows: growth through many small ones,
# such as a frame list expanded into billions of set entries.
set -e
cd "$(dirname "$0")/.."
source scripts/common.sh
vesk_ensure_packages clang llvm
parallel=1
if [ "${1:-}" = --parallel ]; then
    parallel=${2:?--parallel needs a number}
    shift 2
fi
target=${1:-fuzz_wip_reader}
seconds=${2:-60}
[ $# -gt 0 ] && shift
[ $# -gt 0 ] && shift
CC=clang CXX=clang++ vesk_configure "$VESK_ROOT/build/fuzz" RelWithDebInfo -DVESK_FUZZ=ON -DVESK_TESTS=OFF \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined"

# The largest single allocation each reader may make, in MiB (the rest: 256). The PSD and .wip
# readers build canvases the fuzz targets keep to 4 Mpx; their tile and channel buffers stay
# well under these.
malloc_limit() {
    case "$1" in
    fuzz_psd_reader | fuzz_wip_reader) echo 1024 ;;
    *) echo 256 ;;
    esac
}

# Seeds: the writers' files in fuzz/seeds, the inputs found before (kept as test cases in
# tests/fuzz_cases) and, for the PSD reader, real files: the collection VESK_PSD_TESTDATA names,
# else the project's own few in tests/data/psd.
psd_seeds=${VESK_PSD_TESTDATA:-tests/data/psd}
if [ ! -d "$psd_seeds" ]; then
    echo "VESK_PSD_TESTDATA names no folder: $psd_seeds" >&2
    exit 2
fi
seed_folders() {
    local d
    for d in fuzz/seeds/"$1" tests/fuzz_cases/"$1"; do
        [ -d "$d" ] && echo "$d"
    done
    if [ "$1" = fuzz_psd_reader ]; then
        echo "$psd_seeds"
    fi
}

# Undefined behaviour is as much a finding as a crash: the first report ends the run.
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

run_one() {
    local name=$1 seconds=$2 log=build/fuzz/logs/$1.log
    mkdir -p build/fuzz/corpus/"$name" build/fuzz/logs/"$name".crashes
    local seeds=()
    mapfile -t seeds < <(seed_folders "$name")
    set +e
    build/fuzz/fuzz/"$name" build/fuzz/corpus/"$name" "${seeds[@]}" -max_len=65536 -rss_limit_mb=2048 \
        -malloc_limit_mb="$(malloc_limit "$name")" -max_total_time="$seconds" \
        -artifact_prefix=build/fuzz/logs/"$name".crashes/ "${@:3}" >"$log" 2>&1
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

names=()
if [ "$target" = all ]; then
    for source in fuzz/fuzz_*.cpp; do
        names+=("$(basename "$source" .cpp)")
    done
else
    IFS=, read -ra names <<<"$target"
fi
cmake --build build/fuzz -j3 --target "${names[@]}"

failed=0
if [ "$parallel" -le 1 ] || [ ${#names[@]} -le 1 ]; then
    for name in "${names[@]}"; do
        run_one "$name" "$seconds" "$@" || failed=1
    done
    exit $failed
fi
# Each run writes its line to a file of its own; they are printed in target order at the end
# (and each as it finishes, on stderr, so a long run shows progress).
mkdir -p build/fuzz/logs
running=0
for name in "${names[@]}"; do
    if [ $running -ge "$parallel" ]; then
        wait -n || true
        running=$((running - 1))
    fi
    (run_one "$name" "$seconds" "$@" >build/fuzz/logs/"$name".result || true; cat build/fuzz/logs/"$name".result >&2) &
    running=$((running + 1))
done
wait || true
echo "--" >&2
for name in "${names[@]}"; do
    line=$(cat build/fuzz/logs/"$name".result 2>/dev/null || echo "$name: no result")
    echo "$line"
    case "$line" in *FAILED* | *"no result"*) failed=1 ;; esac
done
exit $failed
