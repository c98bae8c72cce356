#!/usr/bin/env bash
# Checks that every source and header includes what it uses. The GCC builds read precompiled
# Qt and standard headers, which hide a missing include until a build without them (the clang
# fuzz build, -DVESK_PCH=OFF) stops at it; this compiles each file alone with clang, no
# precompiled header, to unoptimised assembly that is thrown away (a header: parsed alone).
# Usage: scripts/check-includes.sh [--all | files...]
#   no argument: the .cpp and .h files changed since the branch left main, and uncommitted ones
#                (on main itself: those of the last commit)
#   --all:       every file of src/, tests/, fuzz/ and bench/
# VESK_JOBS caps the parallelism (default: every core).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
vesk_ensure_packages clang

build="$VESK_ROOT/build/includes"
# Benchmarks are configured too, so their files are checked; moc output is made for the files
# that include it, nothing is compiled.
CC=clang CXX=clang++ vesk_configure "$build" Debug -DVESK_PCH=OFF -DVESK_BENCH=ON -DVESK_FUZZ=ON \
    -DVESK_SHARED_LIBS=OFF

cd "$VESK_ROOT"
files=()
if [ "${1:-}" = --all ]; then
    mapfile -t files < <(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'fuzz/*.cpp' 'fuzz/*.h' \
        'bench/*.cpp' 'bench/*.h')
elif [ $# -gt 0 ]; then
    files=("$@")
else
    base=$(git merge-base HEAD main 2>/dev/null || git merge-base HEAD origin/main 2>/dev/null || echo "")
    if [ "$base" = "$(git rev-parse HEAD)" ]; then
        base=$(git rev-parse -q --verify HEAD~1 || echo "")
    fi
    mapfile -t files < <({ [ -z "$base" ] || git diff --name-only "$base" HEAD; git diff --name-only HEAD; } |
        grep -E '^(src|tests|fuzz|bench)/.*\.(cpp|h)$' | sort -u)
fi
# The Windows shell library is a build of its own (mingw-w64), checked by scripts/test-thumbnail.sh.
mapfile -t files < <(printf '%s\n' "${files[@]}" | grep -v -E '^(src/thumbnail|tests/thumbnail)/' | while read -r f; do
    [ -f "$f" ] && echo "$f"
done)
if [ ${#files[@]} -eq 0 ]; then
    echo "No source or header to check"
    exit 0
fi

python3 "$VESK_ROOT/scripts/check_includes.py" "$build/compile_commands.json" "$(vesk_jobs)" "${files[@]}"
