#!/usr/bin/env bash
# Runs a Windows program under Wine, quietly and without a display unless DISPLAY is set.
# Usage: scripts/wine-run.sh PREFIX PROGRAM.exe [ARGS...]   (the test build's emulator)
#        scripts/wine-run.sh PREFIX --shutdown              (ends Wine's background processes)
#        scripts/wine-run.sh PREFIX --init                  (makes the prefix, then shuts down)
# The prefix is made on first use, once even when ctest starts many tests at the same time.
set -euo pipefail
export WINEPREFIX="$1"; shift
export WINEDEBUG=-all                                       # also silences the wine32 hint
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" # no Mono/Gecko prompts, no menus
# Wine runs with its address layout unrandomised: it needs one fixed page (the shared user data,
# at 0x7ffe0000) free, and now and then a randomised layout has something there already; Wine
# then quits at once with exit code 1 and, with its messages off, says nothing.
# Where the layout cannot be fixed (a sandbox may refuse it), Wine runs as it is.
unrandomised=(setarch "$(uname -m)" --addr-no-randomize)
"${unrandomised[@]}" true 2>/dev/null || unrandomised=()

if [ "${1:-}" = --shutdown ]; then
    # Wine's services outlive the programs and would keep running after the tests.
    wineserver -k 2>/dev/null || true # fails when nothing runs, which is fine
    wineserver -w
    exit 0
fi

if [ ! -e "$WINEPREFIX/.velunor-ready" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    (
        flock 9
        if [ ! -e "$WINEPREFIX/.velunor-ready" ]; then
            "${unrandomised[@]}" wineboot --init >/dev/null 2>&1
            # Without a window manager (Xvfb) Wine otherwise waits ~2 s for every closed window.
            "${unrandomised[@]}" wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
            touch "$WINEPREFIX/.velunor-ready"
        fi
    ) 9>"$WINEPREFIX.lock"
fi

if [ "${1:-}" = --init ]; then
    exec "$0" "$WINEPREFIX" --shutdown
fi

# The first Windows program of a Wine session starts Wine's background processes (services,
# devices, desktop), and they inherit its stderr. Under ctest that is the test's output pipe,
# and ctest would wait for it to close, so for as long as the session lasts. Give the program
# a file for stderr instead and pass its text on once the program has ended.
errors="$(mktemp)"
status=0
"${unrandomised[@]}" wine "$@" 2>"$errors" || status=$?
cat "$errors" >&2
rm -f "$errors"
exit "$status"
