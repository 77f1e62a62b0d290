# Shared by the tests that run the built program in a real X server: the server, the program in a
# game folder, its windows, and waiting for what they do. The script that sources this sets
# `program` (the built executable) and `work` (a private folder), and calls x_session_end on exit.

xvfb=
quorvale=
window=
readonly screen_width=1024 screen_height=768

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Waits for a shell condition, up to ten seconds or the seconds given.
wait_for() {
    local tries
    for tries in $(seq $((${2:-10} * 10))); do
        if eval "$1"; then return 0; fi
        sleep 0.1
    done
    fail "gave up waiting for: $1"
}

# Starts the X server, with a private runtime folder for everything that asks for one.
x_session_start() {
    mkdir -p "$work/runtime"
    chmod 700 "$work/runtime"
    export XDG_RUNTIME_DIR="$work/runtime"
    # Xvfb takes a free display itself and writes its number once it is ready.
    Xvfb -displayfd 3 -screen 0 "${screen_width}x${screen_height}x24" -nolisten tcp \
        3>"$work/display" 2>"$work/xvfb.log" &
    xvfb=$!
    wait_for '[ -s "$work/display" ]'
    export DISPLAY=":$(head -n 1 "$work/display")"
}

# Starts the program in the game folder `$1` and waits for its window.
quorvale_start() {
    (cd "$1" && QT_QPA_PLATFORM=xcb exec "$program") &
    quorvale=$!
    window=$(find_window Quorvale)
    [ -n "$window" ] || fail "no window titled Quorvale"
}

quorvale_stop() {
    [ -z "$quorvale" ] || kill "$quorvale" 2>/dev/null || true
    [ -z "$quorvale" ] || wait "$quorvale" 2>/dev/null || true
    quorvale=
    window=
}

# Waits up to ten seconds for a visible window of the program titled `$1` and gives its id.
find_window() {
    timeout 10 xdotool search --sync --all --onlyvisible --pid "$quorvale" --name "^$1\$" 2>/dev/null |
        head -n 1 || true
}

# Clicks the main window at `$1`, `$2`.
click() {
    xdotool mousemove --window "$window" "$1" "$2" click 1
}

x_session_end() {
    quorvale_stop
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
    [ -z "$xvfb" ] || wait "$xvfb" 2>/dev/null || true
    xvfb=
}
