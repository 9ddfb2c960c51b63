# Sourced by scripts that run a program on a private X display: start_private_display starts
# Xvfb on a display number it picks itself (so that runs may go side by side) and exports
# DISPLAY; stop_private_display ends it. Needs a folder of the caller's own in $work.
xvfb_pid=""

start_private_display() {
    # Xvfb writes the display number to fd 3 once it accepts connections.
    Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    [ -s "$work/display" ] || { echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2; return 1; }
    export DISPLAY=":$(cat "$work/display")"
}

stop_private_display() {
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
}
