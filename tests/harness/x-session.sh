# shellcheck shell=bash
# Sourced by the tests that run the built program in a real X server: the server, a window
# manager, the program in a game folder, its windows and boxes and where they stand, and waiting
# for what they do.
#
# Needs: `program` (the built executable) and `work` (a private folder) set before the functions
# are called; x_session_end called on exit. Optional: `launcher`, the command the program runs
# under (wine, for a Windows program); `screen_width` and `screen_height` for a screen other than
# 1024 x 768; `scale`, the device pixels in each of the window's own pixels when the program is
# scaled (the places that click is given are multiplied by it); box_text, defined by the sourcing
# script when it reads boxes.
# Gives: fail, wait_for, x_session_start, window_manager_start, quorvale_start, quorvale_stop,
# search_windows, program_windows, find_window, find_client_area, outer_frame, centred,
# check_centred, click, click_slot, click_run, button_centre, box_window, answer_box,
# make_game_files, check_alive, x_session_end; and the game's file list of game-files.sh.
# shellcheck disable=SC2154 # what Needs says the sourcing script sets
# shellcheck disable=SC2016 # wait_for's conditions are single-quoted: it evaluates them at each try

xvfb=
window_manager=
watcher=
quorvale=
window=
launcher=()
readonly screen_width=${screen_width:-1024} screen_height=${screen_height:-768} scale=${scale:-1}

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Waits for a shell condition, up to ten seconds or the seconds given.
wait_for() {
    for _ in $(seq $((${2:-10} * 10))); do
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
    # Xvfb takes a free display itself and writes its number once it is ready. It keeps what is
    # set on it when its last client goes, as a window manager's properties stay after it ends.
    Xvfb -displayfd 3 -noreset -screen 0 "${screen_width}x${screen_height}x24" -nolisten tcp \
        3>"$work/display" 2>"$work/xvfb.log" &
    xvfb=$!
    wait_for '[ -s "$work/display" ]'
    DISPLAY=":$(head -n 1 "$work/display")"
    export DISPLAY
}

# Starts the window manager `$1` and waits until it takes requests:
#   none         no window manager
#   openbox      openbox, with its own settings
#   left-behind  none, but the list of what it supports that a window manager leaves on the root
#                window when it ends, which still says that it tells frames beforehand
window_manager_start() {
    case $1 in
    none) ;;
    openbox)
        XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" openbox \
            >"$work/openbox.log" 2>&1 &
        window_manager=$!
        # The list of the windows it manages is the last thing it sets up before it takes requests.
        wait_for 'grep -q "^_NET_CLIENT_LIST(WINDOW)" <<<"$(xprop -root _NET_CLIENT_LIST)"'
        grep -q _NET_REQUEST_FRAME_EXTENTS <<<"$(xprop -root _NET_SUPPORTED)" ||
            fail "openbox does not tell frames beforehand"
        ;;
    left-behind)
        xprop -root -format _NET_SUPPORTED 32a -set _NET_SUPPORTED _NET_REQUEST_FRAME_EXTENTS
        ;;
    *) fail "no window manager $1" ;;
    esac
}

# Records from now on where the windows on the screen are created, moved and mapped.
watch_windows() {
    stdbuf -oL xev -root -event substructure -event property >"$work/windows" 2>&1 &
    watcher=$!
    # The watch has begun once it sees a property of the root window change.
    wait_for 'xprop -root -format _QUORVALE_WATCH 8s -set _QUORVALE_WATCH on &&
        grep -q _QUORVALE_WATCH "$work/windows"'
}

# Where the top-level window `$1` (an id in hexadecimal) stood since it was created (the last
# window of that id, since the server hands ids out again), one line each time it was created or
# moved ("at X Y") and each time it was mapped ("mapped").
window_history() {
    awk -v id="$1" '
        /^[A-Za-z]+ event,/ { kind = $1; next }
        index($0, "window " id ",") {
            if (kind == "CreateNotify")
                lines = 0
            if (kind == "MapNotify")
                history[++lines] = "mapped"
            else if ((kind == "CreateNotify" || kind == "ConfigureNotify") &&
                     match($0, /\(-?[0-9]+,-?[0-9]+\)/)) {
                place = substr($0, RSTART + 1, RLENGTH - 2)
                sub(",", " ", place)
                history[++lines] = "at " place
            }
            kind = ""
        }
        END { for (line = 1; line <= lines; ++line) print history[line] }' "$work/windows"
}

# The top-level window that holds the main window: its frame under a window manager, else itself.
top_level_window() {
    local parent
    parent=$(xwininfo -tree -id "$window" | grep '^ *Parent window id: ')
    case $parent in
    *"(the root window)"*) printf '0x%x\n' "$window" ;;
    *)
        parent=${parent#*Parent window id: }
        echo "${parent%% *}"
        ;;
    esac
}

# The main window's outer frame, border and title bar included, from the client area and the
# frame the window manager gives it: "LEFT TOP WIDTH HEIGHT".
outer_frame() {
    local geometry extents frame_left frame_right frame_top frame_bottom
    geometry=$(xwininfo -id "$window")
    field() { sed -n "s/^ *$1: *//p" <<<"$geometry"; }
    extents=$(xprop -id "$window" _NET_FRAME_EXTENTS | sed -n 's/^.* = //p' | tr -d ' ')
    IFS=, read -r frame_left frame_right frame_top frame_bottom <<<"${extents:-0,0,0,0}"
    echo "$(($(field 'Absolute upper-left X') - frame_left))" \
        "$(($(field 'Absolute upper-left Y') - frame_top))" \
        "$(($(field Width) + frame_left + frame_right))" \
        "$(($(field Height) + frame_top + frame_bottom))"
}

# Whether an edge `$1` pixels from the screen's edge stands in the middle of the `$2` pixels that
# the window leaves free across or down. Between two pixels it stands on the one before; a scaled
# window moves by whole pixels of its own, so the two sides may differ by up to one of those.
centred() {
    local before=$1 free=$2
    if [ "$scale" -eq 1 ]; then
        [ "$before" -eq $((free / 2)) ]
    else
        local uneven=$((2 * before - free))
        [ "${uneven#-}" -le "$scale" ]
    fi
}

# Checks that the main window's outer frame stands in the middle of the screen, and that it was
# there when the window was first mapped and has not moved since. Tells the screen around it.
check_centred() {
    local left top width height history first_place later_places
    read -r left top width height < <(outer_frame)
    echo "outer frame ${width} x ${height} at ${left}, ${top}:" \
        "$left left, $((screen_width - left - width)) right," \
        "$top above, $((screen_height - top - height)) below"
    centred "$left" $((screen_width - width)) || fail "outer frame's left edge at $left"
    centred "$top" $((screen_height - height)) || fail "outer frame's top edge at $top"

    history=$(window_history "$(top_level_window)")
    # The last place before the first map, and every place after it.
    first_place=$(sed -n '/^mapped$/{g; p; q}; /^at /h' <<<"$history")
    later_places=$(sed -n '/^mapped$/,$p' <<<"$history" | grep '^at ' || true)
    [ "$first_place" = "at $left $top" ] ||
        fail "first mapped elsewhere: $(tr '\n' ' ' <<<"$history")"
    [ -z "$later_places" ] || ! grep -vqx "at $left $top" <<<"$later_places" ||
        fail "moved after it was mapped: $(tr '\n' ' ' <<<"$history")"
}

# Starts the program in the game folder `$1`, with the command line that follows, and waits for
# its window.
quorvale_start() {
    local folder=$1
    shift
    (cd "$folder" && QT_QPA_PLATFORM=xcb exec "${launcher[@]}" "$program" "$@") &
    quorvale=$!
    window=$(find_window Quorvale)
    [ -n "$window" ] || fail "no window titled Quorvale"
    find_client_area
}

# Where the client area begins in the program's X window, which click counts from: with no window
# manager, at its corner. A script whose program draws its own frame redefines this.
find_client_area() {
    client_left=0 client_top=0
}

quorvale_stop() {
    [ -z "$quorvale" ] || kill "$quorvale" 2>/dev/null || true
    [ -z "$quorvale" ] || wait "$quorvale" 2>/dev/null || true
    quorvale=
    window=
}

# The windows that `xdotool search` finds with the options given, one id a line, and none only
# when a whole walk of the window tree found none. This xdotool ends at the first window that goes
# while it walks the tree, before it has read it (an X error it does not catch), as wine's
# short-lived windows go whenever a program of the session starts or ends: a walk cut short so
# tells nothing, and is walked again.
search_windows() {
    local said walks
    for walks in $(seq 100); do
        if said=$(xdotool search "$@" 2>&1); then
            grep -E '^[0-9]+$' <<<"$said" || true
            return 0
        fi
        [ -n "$said" ] || return 0
    done
    echo "xdotool search $* was cut short $walks times in a row: $said" >&2
    return 1
}

# The visible windows of the program titled `$1`, one id a line.
program_windows() {
    search_windows --all --onlyvisible --pid "$quorvale" --name "^$1\$"
}

# Waits for a visible window of the program titled `$1` and gives its id: up to thirty seconds,
# since a wine program started while every core is busy with other tests may take more than ten.
find_window() {
    local deadline=$((SECONDS + 30)) found=
    while [ -z "$found" ] && [ "$SECONDS" -lt "$deadline" ]; do
        found=$(program_windows "$1") || true
        [ -n "$found" ] || sleep 0.1
    done
    echo "${found%%$'\n'*}"
}

# Clicks the main window at `$1`, `$2` in its client area, in the window's own pixels.
click() {
    xdotool mousemove --window "$window" $((client_left + $1 * scale)) $((client_top + $2 * scale)) \
        click 1
}

# The visible window of the program titled `$1` that is not its main window.
box_window() {
    local found
    found=$(program_windows "$1") || true
    grep -vx "$window" <<<"$found" | head -n 1 || true
}

# Waits for the box titled `$1`, up to `$3` seconds (10 unless given), checks that it says `$2`,
# and answers it with Return. The script gives `box_text TITLE`: the title and the texts of the box
# that the program shows, one a line.
answer_box() {
    local title=$1 text=$2 box said
    wait_for 'box=$(box_window "$title"); [ -n "$box" ]' "${3:-10}"
    said=$(box_text "$title") || fail "the box titled $title cannot be read"
    [ "$said" = "$title"$'\n'"$text" ] || fail "the box says: $(echo "$said" | tr '\n' '|')"
    xdotool windowfocus --sync "$box" key Return
    wait_for '[ -z "$(box_window "$title")" ]'
}

## The game folder and the window of the program.

. "$(dirname "${BASH_SOURCE[0]}")/game-files.sh"
# shellcheck disable=SC2034 # for the scripts that source this
readonly missing_folder_question="The Quorvale Directory was not found in your UO directory, press \
OK to create it."

# Writes the game's eight files into the folder `$1`, each with bytes of its own.
make_game_files() {
    mkdir -p "$1"
    local file
    for file in "${game_files[@]}"; do
        printf "the game's own %s\n" "$file" >"$1/$file"
    done
}

# The centre of the button of slot `$2` for `$1` (save or restore), as x and y in the window. The
# buttons are 49 by 25 pixels; slot 1's Save button stands at 96, 16, its Restore button 48 to the
# right, each row 24 below the one before, and slots 6 to 10 200 to the right of slots 1 to 5.
button_centre() {
    local x=$(($2 <= 5 ? 96 : 296)) y=$((16 + ($2 - 1) % 5 * 24))
    [ "$1" = save ] || x=$((x + 48))
    echo $((x + 24)) $((y + 12))
}

click_slot() {
    local x y
    read -r x y < <(button_centre "$1" "$2")
    click "$x" "$y"
}

# Clicks Run: the button stands at 408, 112 and is 65 by 25 pixels.
click_run() {
    click 440 124
}

check_alive() {
    kill -0 "$quorvale" 2>/dev/null || fail "the program has ended"
    xwininfo -id "$window" 2>/dev/null | grep -q 'Map State: IsViewable' ||
        fail "its window is no longer shown"
}

x_session_end() {
    quorvale_stop
    local helper
    for helper in "$watcher" "$window_manager"; do
        [ -z "$helper" ] || kill "$helper" 2>/dev/null || true
        [ -z "$helper" ] || wait "$helper" 2>/dev/null || true
    done
    watcher=
    window_manager=
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
    [ -z "$xvfb" ] || wait "$xvfb" 2>/dev/null || true
    xvfb=
}
