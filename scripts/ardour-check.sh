#!/usr/bin/env bash
# Plays the Release Velunor.vst3 in Ardour 7.3 with no sound card (Ardour's None/Dummy backend,
# driven headless by ardour7-lua) and checks bypass and latency compensation as a host shows
# them: Velunor at its defaults, bypassed by its Bypass parameter, by Ardour's bypass button
# and by Ardour's deactivate; Bypass automated on at 3 s and off at 5 s with the delay and the
# reverb on; and Bypass clicked on and off while the transport rolls in real time. Prints one
# row a case and exits non-zero when a property fails. A check for a person to run: neither CI
# nor ctest runs it. Usage: scripts/ardour-check.sh [REPEATS]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
here="$top/tests/daw/ardour"
repeats="${1:-1}"
[[ "$repeats" =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 [REPEATS]" >&2; exit 2; }
start=$SECONDS
"$top/scripts/setup.sh" --ardour

# The same build and the same installed bundle as scripts/run.sh's.
build="$top/build/release"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELUNOR_LTO=ON -DVELUNOR_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target Velunor_VST3
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Velunor.vst3"
cp -R "$build/Velunor_artefacts/Release/VST3/Velunor.vst3" "$HOME/.vst3/"

work="$top/build/ardour-check"
rm -rf "$work"
# Ardour's settings and plug-in cache live in the scratch folder, so that the check neither
# depends on nor changes the user's own Ardour.
export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
# No display either: the plug-in would open any it finds, and one that goes away mid-run takes
# the run with it.
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$XDG_CONFIG_HOME/ardour7/scripts" "$XDG_CONFIG_HOME/ardour7/export"
cp "$here/signal.lua" "$XDG_CONFIG_HOME/ardour7/scripts/"
# Our preset exports through the 32-bit float WAV format that Ardour ships ("BWAV 32float
# Export", by its id), so that every sample comes out as the plug-in made it.
cp "$here/float-wav.preset" "$XDG_CONFIG_HOME/ardour7/export/"
# The headless tools never scan for plug-ins themselves: they read only the scanner's cache,
# and take it for stale unless it was written in a later second than the module it describes.
sleep 1
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f "$HOME/.vst3/Velunor.vst3" \
    > "$work/scan.log" 2>&1 || { cat "$work/scan.log" >&2; exit 1; }

# Ardour 7.3's headless exports corrupt its heap now and then: the process aborts (double free,
# heap corruption) or segfaults as the export finishes or the session closes, in about one export
# of three, two of three in the sessions with a Ref track, with or without Velunor in them; and
# some of those runs leave damaged samples in the file. So a case counts only from a run that exited
# cleanly and whose Dry track came out as the source went in. Ten attempts, each from a fresh
# session, make a spurious failure rare and still end the check on a fault that stays.
attempts=10

# One attempt of a case: a fresh session, filled, then exported or rolled in real time. Every
# Ardour step has a time limit, since a process stuck in its exit would stall the check; its
# output, and the shell's word on how it ended, go to the attempt's log.
attempt() {
    local folder="$1" signal="$2" scenario="$3" session="$1/session" log="$1/ardour.log"
    rm -rf "$session" "$folder/export" "$folder/export.wav"
    { ardour7-new_session -m 6 -s 48000 "$session" check &&
        timeout 300 ardour7-lua "$here/build_session.lua" "$session" check "$signal" "$scenario" &&
        if [ "$scenario" = live ]; then
            timeout 300 ardour7-lua "$here/live_toggle.lua" "$session" check &&
                python3 "$here/analyze.py" check "$session"
        else
            mkdir -p "$folder/export" &&
                timeout 300 ardour7-lua "$here/export.lua" "$session" check "$folder/export" &&
                mv "$folder"/export/*.wav "$folder/export.wav" &&
                python3 "$here/analyze.py" check "$session" "$folder/export.wav"
        fi
    } > "$log" 2>&1
}

cases=(
    "defaults noise default"
    "bypass-parameter noise bypass"
    "bypass-button noise button"
    "deactivate noise deactivate"
    "automated sine automated"
    "automated noise automated"
    "realtime sine live"
    "realtime noise live"
)
results="$work/results.jsonl"
status=0
for repeat in $(seq "$repeats"); do
    for c in "${cases[@]}"; do
        read -r name signal scenario <<< "$c"
        label="$name $signal"
        ((repeats == 1)) || label="$label #$repeat"
        folder="$work/run$repeat/$name-$signal"
        mkdir -p "$folder"
        n=1
        until attempt "$folder" "$signal" "$scenario"; do
            echo "$label: attempt $n did not run cleanly: $(tail -n 1 "$folder/ardour.log")"
            mv "$folder/ardour.log" "$folder/ardour.log.$n"
            ((++n <= attempts)) || break
        done
        if ((n > attempts)); then
            echo "FAILED $label: no clean run in $attempts attempts"
            status=1
            continue
        fi
        export_file=()
        [ "$scenario" = live ] || export_file=("$folder/export.wav")
        python3 "$here/analyze.py" case "$results" "$label" "$scenario" "$folder/session" "$folder/ardour.log" "${export_file[@]}"
    done
done

echo
[ ! -s "$results" ] || python3 "$here/analyze.py" table "$results" || status=1
echo "== ardour-check: $((SECONDS - start)) s (scratch folder: build/ardour-check)"
exit "$status"
