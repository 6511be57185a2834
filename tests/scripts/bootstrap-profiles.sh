#!/usr/bin/env bash
# Checks the package profiles of scripts/bootstrap: building and running
# Mirevo installs nothing that only the tests need, the test profile holds
# all of it, and every name is a package Debian knows.
# usage: bootstrap-profiles.sh SOURCE_DIR
set -euo pipefail
bootstrap="$1/scripts/bootstrap"

mapfile -t run < <("$bootstrap" --list run)
mapfile -t everything < <("$bootstrap" --list test)
[ ${#run[@]} -gt 0 ] && [ ${#everything[@]} -gt ${#run[@]} ]

# Peers, hosts, servers and tools that only tests, fuzzing or benchmarks use.
test_only=(ardour jalv lilv-utils tshark ola liblo-tools python3-mido libltc-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev jackd2 xvfb xauth imagemagick
    python3-xlib x11-utils clang libclang-rt-14-dev desktop-file-utils shared-mime-info
    chromium chromium-driver python3-selenium)
failed=0
for p in "${test_only[@]}"; do
    if grep -qx -- "$p" <<< "$(printf '%s\n' "${run[@]}")"; then
        echo "the run profile installs $p, which only tests need" >&2
        failed=1
    fi
    if ! grep -qx -- "$p" <<< "$(printf '%s\n' "${everything[@]}")"; then
        echo "the test profile lacks $p" >&2
        failed=1
    fi
done
for p in "${run[@]}"; do
    if ! grep -qx -- "$p" <<< "$(printf '%s\n' "${everything[@]}")"; then
        echo "the test profile lacks $p of the run profile" >&2
        failed=1
    fi
done

# The scripts a user runs take the profile meant for them.
grep -qx 'scripts/bootstrap run' "$1/scripts/run" || { echo "scripts/run does not install the run profile" >&2; failed=1; }
grep -qx 'scripts/bootstrap run' "$1/scripts/install-plugin" || { echo "scripts/install-plugin does not install the run profile" >&2; failed=1; }
grep -qx 'scripts/bootstrap test' "$1/scripts/test" || { echo "scripts/test does not install the test profile" >&2; failed=1; }
grep -qx 'scripts/bootstrap test' "$1/scripts/fuzz" || { echo "scripts/fuzz does not install the test profile" >&2; failed=1; }

# A misspelt name would fail the install on a fresh machine (one query for all).
if command -v apt-cache > /dev/null; then
    known="$(apt-cache show --no-all-versions "${everything[@]}" 2> /dev/null | sed -n 's/^Package: //p')"
    for p in "${everything[@]}"; do
        if ! grep -qx -- "$p" <<< "$known"; then
            echo "no Debian package named $p" >&2
            failed=1
        fi
    done
fi

exit "$failed"
