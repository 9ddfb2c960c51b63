#!/usr/bin/env bash
# Runs a Windows program under Wine on a private Xvfb display, for the tests that need Wine to
# deliver messages posted to a plug-in's own hidden window: without a display, Wine never
# delivers them. Usage: scripts/wine-run-on-display.sh WINE_PREFIX PROGRAM.exe [ARGS...]
# WINE_PREFIX must be this display's own: a Wine session keeps the display it started with.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
prefix="$1"; shift
wine=("$top/scripts/wine-run.sh" "$prefix")

work="$(mktemp -d)"
source "$top/scripts/private-display.sh"
cleanup() {
    "${wine[@]}" --shutdown # the session's desktop belongs to this display, which goes now
    stop_private_display
    rm -rf "$work"
}
trap cleanup EXIT

start_private_display
"${wine[@]}" "$@"
