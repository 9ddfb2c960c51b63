#!/usr/bin/env bash
# Starts the Windows Velunor.exe under Wine on a private Xvfb display, waits for its main
# window, takes a screenshot, asks it to close as its close button does (WM_CLOSE to the main
# window, posted by the test build's CloseMainWindow.exe) and checks that it quits by itself
# with exit code 0.
# Usage: scripts/check-windows-standalone.sh WINE_PREFIX Velunor.exe CloseMainWindow.exe SCREENSHOT.png
# WINE_PREFIX must be this check's own: a Wine session started by programs without a display
# (the other tests) keeps its display-less desktop, and in it JUCE's window code finds no
# graphics adapter (CreateDXGIFactory fails) and crashes on the null result.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
prefix="$1" program="$2" closer="$3" screenshot="$4"
wine=("$top/scripts/wine-run.sh" "$prefix")

work="$(mktemp -d)"
source "$top/scripts/private-display.sh"
app_pid=""
cleanup() {
    [ -z "$app_pid" ] || kill "$app_pid" 2>/dev/null || true
    "${wine[@]}" --shutdown # the session's desktop belongs to this display, which goes now
    stop_private_display
    rm -rf "$work"
}
trap cleanup EXIT

start_private_display

"${wine[@]}" "$program" >"$work/app.log" 2>&1 &
app_pid=$!

# The main window: mapped, named Velunor and larger than JUCE's hidden helper windows.
main_window() {
    local id
    for id in $(xwininfo -root -tree 2>/dev/null | sed -nE 's/^ *(0x[0-9a-f]+) "Velunor".* ([0-9]+)x([0-9]+)\+.*/\1 \2 \3/p' \
                | awk '$2 >= 200 && $3 >= 200 { print $1 }'); do
        case "$(xwininfo -id "$id" 2>/dev/null)" in *"Map State: IsViewable"*) echo "$id"; return ;; esac
    done
    return 0
}

window=""
for _ in $(seq 600); do
    window="$(main_window)"
    [ -n "$window" ] && break
    kill -0 "$app_pid" 2>/dev/null || { echo "Velunor.exe ended before showing a window:" >&2; cat "$work/app.log" >&2; exit 1; }
    sleep 0.1
done
[ -n "$window" ] || { echo "no Velunor window appeared within 60 s" >&2; exit 1; }
xwininfo -id "$window" | sed -nE 's/^ *(Width|Height|Map State): /  \1: /p'
sleep 2 # let the editor paint its first frame
import -window root "$screenshot"
# A window that painted nothing is one flat colour; the editor has text, sliders and a banner.
colours="$(import -window "$window" -format '%k' info:)"
echo "screenshot: $screenshot (the window shows $colours colours)"
[ "$colours" -ge 16 ] || { echo "the window looks unpainted" >&2; exit 1; }

"${wine[@]}" "$closer" Velunor || { echo "could not post WM_CLOSE to the Velunor window" >&2; exit 1; }
for _ in $(seq 300); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app_pid" 2>/dev/null; then
    echo "Velunor.exe did not quit within 30 s of being asked to close" >&2
    cat "$work/app.log" >&2
    xwininfo -root -tree | grep -i velunor >&2 || true
    exit 1
fi
status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 0 ] || { echo "Velunor.exe quit with exit code $status:" >&2; cat "$work/app.log" >&2; exit 1; }
echo "Velunor.exe closed cleanly"
