#!/usr/bin/env bash
# Installs the build into a private prefix and checks what a Linux desktop
# needs to offer Mirevo for workspace documents.
# usage: desktop-install.sh BUILD_DIR
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" > /dev/null

test -x "$prefix/bin/Mirevo"
desktop-file-validate "$prefix/share/applications/mirevo.desktop"
grep -q '^MimeType=application/x-mirevo-workspace;$' "$prefix/share/applications/mirevo.desktop"
grep -q '^Exec=Mirevo %f$' "$prefix/share/applications/mirevo.desktop"
test -s "$prefix/share/icons/hicolor/scalable/apps/mirevo.svg"

# The install ran update-mime-database: *.orvmv is now known as a workspace.
grep -q 'application/x-mirevo-workspace:\*\.orvmv' "$prefix/share/mime/globs2"
grep -q 'application/x-mirevo-workspace' "$prefix/share/applications/mimeinfo.cache"
# The headless service: a user unit that starts the installed program, not enabled.
unit="$prefix/share/systemd/user/mirevo.service"
grep -qx "ExecStart=$prefix/bin/Mirevo --headless" "$unit"
grep -qx 'ExecReload=/bin/kill -HUP $MAINPID' "$unit"
test ! -e "$prefix/share/systemd/user/default.target.wants"

echo "installed and registered in $prefix"
