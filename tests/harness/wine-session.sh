# shellcheck shell=bash
# Sourced by the tests that run Quorvale.exe under wine in a real X server and drive it with real
# X input, on top of x-session.sh: the wine session, the boxes read from inside it, and the
# stand-in game.
#
# Needs: what x-session.sh needs, and `wine` (the build's wine wrapper of one prefix), `probe`
# (window_probe.exe) and `stand_in` (the stand-in game); wine_session_end called on exit.
# Gives: what x-session.sh gives, and wine_session_start, wine_session_end, box_text,
# windows_path, map_drive, unmap_drive, wine_server, make_game, next_start, report_starts_into and
# settle, with find_client_area as Windows puts the client area.
# shellcheck disable=SC2154 # what Needs says the sourcing script sets
# shellcheck disable=SC2016 # wait_for's conditions are single-quoted: it evaluates them at each try

. "$(dirname "${BASH_SOURCE[0]}")/x-session.sh"

# Every process of a wine session draws on the X server that its first process met: one started
# without a display, or on another X server, leaves this test no window. So an earlier session of
# the prefix ends first; then a first program starts the session's own processes from this test's
# folder, on its X server. The tests that run this hold the prefix alone. Wine reads the names of
# files in the character set of the locale, so that in the C locale it finds no folder with a
# non-ASCII letter in its name: the session has a UTF-8 locale.
wine_session_start() {
    export LC_ALL=C.UTF-8
    "$wine" wineserver -w
    x_session_start
    launcher=("$wine")
    (cd "$work" && "$wine" "$probe" geometry "no such window" </dev/null >/dev/null 2>&1) || true
}

# Wine with no window manager, as the prefix is set, draws the window's frame into its X window:
# the client area begins where Windows puts it in the window.
find_client_area() {
    local geometry outer_left outer_top
    geometry=$("$wine" "$probe" geometry Quorvale) || fail "Windows knows no window titled Quorvale"
    read -r outer_left outer_top _ < <(sed -n 's/^outer //p' <<<"$geometry")
    read -r client_left client_top _ < <(sed -n 's/^client //p' <<<"$geometry")
    client_left=$((client_left - outer_left)) client_top=$((client_top - outer_top))
}

# Ends the session, with any stand-in game still held, and then its X server.
wine_session_end() {
    quorvale_stop
    "$wine" wineserver -k 2>/dev/null || true
    "$wine" wineserver -w
    x_session_end
}

# The title and the texts of the box titled `$1` that the program shows, read by a program of the
# same session, since X knows no text of a window.
box_text() {
    for _ in $(seq 100); do
        "$wine" "$probe" texts "$1" && return 0
        sleep 0.1
    done
    return 1
}

# The Windows path of the path `$1`: on the drive that map_drive gave its folder, else on the
# drive Z: that a wine prefix gives the root folder.
mapped_drive='' mapped_folder=''
windows_path() {
    local path=$1 drive=Z:
    if [ -n "$mapped_drive" ] && [[ "$path/" == "$mapped_folder/"* ]]; then
        drive=$mapped_drive
        path=${path#"$mapped_folder"}
        path=${path:-/}
    fi
    path=${path//\//\\}
    echo "$drive$path"
}

# The prefix that the wine wrapper runs its programs in.
wine_prefix() {
    sed -n "s/^WINEPREFIX='\(.*\)'\$/\1/p" "$wine"
}

# Gives the folder `$2` the drive letter `$1` (such as q), as a medium of its own, until
# unmap_drive.
map_drive() {
    ln -s "$2" "$(wine_prefix)/dosdevices/$1:"
    mapped_drive="${1^^}:" mapped_folder=$2
}

unmap_drive() {
    [ -z "$mapped_drive" ] || rm -f "$(wine_prefix)/dosdevices/${mapped_drive,,}"
    mapped_drive='' mapped_folder=''
}

# The process id of the wine server of the session.
wine_server() {
    local process prefix
    prefix=$(wine_prefix)
    for process in /proc/[0-9]*; do
        case $(cat "$process/comm" 2>/dev/null) in
        wineserver*)
            tr '\0' '\n' 2>/dev/null <"$process/environ" | grep -qxF "WINEPREFIX=$prefix" &&
                echo "${process#/proc/}" && return 0
            ;;
        esac
    done
    return 1
}

# The stand-in game started by Run reports each start into a "run-" file in the folder `$1`, where
# the test reads it whatever the game folder is.
reports=
report_starts_into() {
    reports=$1
    mkdir -p "$reports/read"
    export QUORVALE_STANDIN_REPORTS
    QUORVALE_STANDIN_REPORTS=$(windows_path "$reports")
}

# The game's eight files in the folder `$1`, and the stand-in game as its uo.exe: a link, since
# the built program would not fit into a small file system.
make_game() {
    make_game_files "$1"
    ln -s "$stand_in" "$1/uo.exe"
}

# Waits for the next start of the stand-in game and checks its report: it ran in the game folder
# `$1` and was given no arguments and the show mode that leaves the focus with the program. Gives
# the game's process id.
next_start() {
    local report said
    wait_for 'report=$(find "$reports" -maxdepth 1 -name "run-*" | head -n 1); [ -n "$report" ]'
    wait_for '[ $(wc -l <"$report") -eq 4 ]'
    said=$(tr '\n' '|' <"$report")
    [ "$said" = "$(windows_path "$1")|0|show mode given|4|" ] || fail "the game started so: $said"
    mv "$report" "$reports/read/"
    echo "${report##*/run-}"
}

# Clicks Run and waits for the stand-in game to start. By then the program has handled all input
# before the click, and no box of it is open, since an open box would hold the click back.
settle() {
    click_run
    next_start "$game_dir" >/dev/null
}
