#!/usr/bin/env bash
# The package check of the build scripts: with everything installed it never calls apt; without
# root and sudo a missing package gives the install command and a failure, and still no apt call.
set -uo pipefail
root="$1"
stubs="$(mktemp -d)"
trap 'rm -rf "$stubs"' EXIT
marker="$stubs/apt-called"
fail=0

# apt-get that records being called and fails.
printf '#!/bin/sh\ntouch "%s"\nexit 99\n' "$marker" >"$stubs/apt-get"
chmod +x "$stubs/apt-get"

# 1. Everything installed (as on any machine that ran the scripts once): no apt call.
if ! PATH="$stubs:$PATH" bash -c "source '$root/scripts/common.sh'; vesk_ensure_packages \"\${VESK_PACKAGES[@]}\""; then
    echo "FAIL: the package check failed with every package installed"
    fail=1
fi
if [ -e "$marker" ]; then
    echo "FAIL: apt-get was called although nothing was missing"
    fail=1
fi

# 2. Not root, no sudo, one package missing: the message, a non-zero exit, no apt call.
bin="$stubs/bin"
mkdir -p "$bin"
for tool in bash dpkg-query grep dirname nproc; do
    ln -s "$(command -v "$tool")" "$bin/$tool"
done
printf '#!/bin/sh\necho 1000\n' >"$bin/id"
chmod +x "$bin/id"
cp "$stubs/apt-get" "$bin/apt-get"
out="$(PATH="$bin" bash -c "source '$root/scripts/common.sh'; vesk_ensure_packages bash vesk-no-such-package" 2>&1)"
status=$?
if [ $status -eq 0 ]; then
    echo "FAIL: a missing package without root or sudo did not fail"
    fail=1
fi
if ! grep -q "apt-get install -y --no-install-recommends vesk-no-such-package" <<<"$out"; then
    echo "FAIL: the message does not give the install command: $out"
    fail=1
fi
if grep -q "install -y --no-install-recommends bash" <<<"$out"; then
    echo "FAIL: an installed package was named as missing: $out"
    fail=1
fi
if [ -e "$marker" ]; then
    echo "FAIL: apt-get was called without root or sudo"
    fail=1
fi

# 3. Every package the scripts name is a real, installed package (a virtual name never counts as
# installed, so it would send every run to apt).
source "$root/scripts/common.sh"
for p in "${VESK_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        echo "FAIL: $p is named by the scripts but is not an installed package"
        fail=1
    fi
done

[ $fail -eq 0 ] && echo "package check: all cases passed"
exit $fail
