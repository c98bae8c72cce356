#!/usr/bin/env bash
# Installs what is missing, builds a release build and starts Vesk Paint with the given arguments.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

vesk_ensure_packages "${VESK_PACKAGES[@]}"
build="$VESK_ROOT/build/release"
vesk_configure "$build" Release -DVESK_TESTS=OFF
cmake --build "$build" --target vesk-paint -j "$(vesk_jobs)"
exec "$build/vesk-paint" "$@"
