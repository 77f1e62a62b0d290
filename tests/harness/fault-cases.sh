# shellcheck shell=bash
# Sourced by the fault suites that run the built program, the Linux one and the Windows one under
# wine, in a real X server on game folders that misbehave: the tree of a case and what it should
# hold, mounts, the transfers and their reports, the cases that both platforms meet alike, and the
# running of the cases.
#
# Needs: x-session.sh sourced first; fault_suite_namespace called first of all; and from the
# sourcing script:
# - make_game FOLDER: the game's eight files in FOLDER, each with bytes of its own, and a stand-in
#   game uo.exe that settle can tell started;
# - settle: clicks Run and waits for the stand-in game to start, so that the program has handled
#   all input before the click, and checks how the game was started;
# - box_text TITLE (see x-session.sh);
# - the reasons that the program gives for the faults on its platform: read_only_medium,
#   folder_in_the_way (a folder where a file should be), and backup_folder_blocked (the failure of
#   making the backup folder with a file in the way);
# - separator, which the program writes between the backup folder and a backup's name;
# - refused_backup SLOT FILE: how a report names the backup of FILE of slot SLOT that refused a
#   Save's overwrite, when the platform's services say which file refused;
# - folder_named FOLDER: the folder as the program names the folder it was started in;
# - save_in_the_removed_game_folder: clicks Save of slot 1 after the game folder was removed
#   under the running program, and answers what the platform shows;
# - all_cases, the names of the cases that run_cases runs when none is named.
# Gives: fault_suite_namespace, skip, the helpers of a case (needs_mounts, mount_tmpfs, mount_fat,
# mount_read_only, add_flag, watch, make_backups, fill, keep, transfer_copies, expect_transfer,
# passed_over_report, backups_not_found, answer_nothing_to_save, run_failure, check_files,
# check_end), the shared cases case_*, and run_cases.
# shellcheck disable=SC2154 # what Needs says the sourcing script sets
# shellcheck disable=SC2016 # wait_for's conditions are single-quoted: it evaluates them at each try

# Root runs the suite in a mount namespace of its own, so that every mount goes with it.
fault_suite_namespace() {
    if [ "$(id -u)" -eq 0 ] && [ -z "${QUORVALE_FAULTS_NAMESPACE:-}" ] &&
        unshare -m --propagation private true 2>/dev/null; then
        exec env QUORVALE_FAULTS_NAMESPACE=1 unshare -m --propagation private "$0" "$@"
    fi
    can_mount=false
    [ -z "${QUORVALE_FAULTS_NAMESPACE:-}" ] || can_mount=true
}

## What every case shares. A case works in `$case_dir`: `now` is the tree the program works on,
## `expected` the copy of it that the case keeps and brings to what `now` should hold; the program
## runs in the folder `$game` of it.

skip() {
    echo "SKIP: $*" >&2
    exit 77
}

needs_mounts() {
    $can_mount || skip "needs root to mount a small file system"
}

mounts=()
mount_tmpfs() {
    mount -t tmpfs -o "size=$1" quorvale-faults "$2"
    mounts+=("$2")
}

# A FAT file system of `$1` in an image, mounted over the folder `$2`: with the kernel's vfat where
# it has one, through fusefat otherwise.
mount_fat() {
    local image
    image="$case_dir/$(basename "$2").img"
    truncate -s "$1" "$image"
    mkfs.vfat "$image" >/dev/null
    mount -t vfat -o loop "$image" "$2" 2>/dev/null ||
        fusefat -o rw+ "$image" "$2" >/dev/null 2>&1 || return 1
    mounts+=("$2")
}

mount_read_only() {
    mount --bind "$1" "$1"
    mounts+=("$1")
    mount -o remount,bind,ro "$1"
}

# Sets the flag `$1` of chattr (i immutable, a append-only) on `$2` until the case ends.
flagged=()
add_flag() {
    chattr "+$1" "$2" 2>/dev/null || return 1
    flagged+=("$1:$2")
}

# Watches the folder `$1` with the inotifywait options after it, one event a line into
# `$case_dir/events`, from when this returns.
watcher=
watch() {
    local folder=$1
    shift
    stdbuf -oL inotifywait -m "$@" --format '%e %w%f' "$folder" >"$case_dir/events" \
        2>"$case_dir/watcher.log" &
    watcher=$!
    wait_for 'grep -q "Watches established" "$case_dir/watcher.log"'
}

# Other copies of the program and other programs that a case started, ended with it; and
# commands that undo what else it set up, run after them.
others=()
undo=()

case_end() {
    quorvale_stop
    local other
    for other in "${others[@]}"; do
        kill "$other" 2>/dev/null || true
        wait "$other" 2>/dev/null || true
    done
    [ -z "$watcher" ] || kill "$watcher" 2>/dev/null || true
    [ -z "$watcher" ] || wait "$watcher" 2>/dev/null || true
    local command
    for command in "${undo[@]}"; do eval "$command" || true; done
    local index
    for ((index = ${#mounts[@]} - 1; index >= 0; index--)); do
        umount "${mounts[index]}" || umount -l "${mounts[index]}" || true
    done
    local entry
    for entry in "${flagged[@]}"; do chattr "-${entry%%:*}" "${entry#*:}" || true; done
    rm -rf "$case_dir" || true
}

# Writes the four backups of slot `$2` into the backup folder `$1`, each with bytes of its own.
make_backups() {
    mkdir -p "$1"
    local file
    for file in $(slot_files "$2"); do
        printf "slot %s's backup of %s\n" "$2" "$file" >"$1/character$2$file"
    done
}

# Fills the file `$1` with `$2` random bytes.
fill() {
    head -c "$2" /dev/urandom >"$1"
}

# Takes the tree as it stands now as what it should hold.
keep() {
    rm -rf "$case_dir/expected"
    cp -a "$case_dir/now" "$case_dir/expected"
}

# The four copies of a transfer of slot `$1` in the direction `$2` (save or restore) in transfer
# order, one a line: the game file, the source and the destination, relative to the game folder.
transfer_copies() {
    local file backup
    for file in $(slot_files "$1"); do
        backup="Quorvale/character$1$file"
        if [ "$2" = save ]; then
            echo "$file $file $backup"
        else
            echo "$file $backup $file"
        fi
    done
}

# Brings the kept tree to what a transfer of slot `$1` in the direction `$2` leaves, with the
# copies of the game files named after them passed over.
expect_transfer() {
    local slot=$1 direction=$2
    shift 2
    local file source destination
    while read -r file source destination; do
        [[ " $* " != *" $file "* ]] || continue
        # Through symbolic links to the files they name, as the program copies. The kept tree is
        # never written in place, so a hard link stands for a copy.
        ln -f "$(realpath "$case_dir/expected/$game/$source")" \
            "$(realpath -m "$case_dir/expected/$game/$destination")"
    done < <(transfer_copies "$slot" "$direction")
}

# The report of a transfer of slot `$1` in the direction `$2` that passed over the files named in
# the pairs of arguments after them, each with its reason: in the program's own wording, printed
# by the tool that QUORVALE_PASSED_OVER_REPORT names, run as the program is run. A Windows console
# program ends its lines with a carriage return too.
passed_over_report() {
    "${launcher[@]}" "$QUORVALE_PASSED_OVER_REPORT" "$@" | tr -d '\r'
}

# The files and reasons, for passed_over_report, of a Restore of slot `$1` that found none of its
# backups: each backup is named, not the game file that is there.
backups_not_found() {
    local file
    for file in $(slot_files "$1"); do
        echo "Quorvale${separator}character$1$file"
        echo "File not found"
    done
}

# Answers the report of a Save of slot 1 that found none of the game's files in the folder `$1`,
# the folder the program was started in, which the report names.
answer_nothing_to_save() {
    local file not_found=()
    for file in $(slot_files 1); do not_found+=("$file" "File not found"); done
    answer_box Quorvale "$(passed_over_report 1 save "${not_found[@]}")

The game's files were not found in the folder Quorvale was started in: \"$(folder_named "$1")\"."
}

# What Run says when the game cannot be started in the folder `$1`, for failure `$2` with the
# description `$3` and the outcome `$4` ("was not found", "could not be run").
run_failure() {
    printf 'Failure %s: %s\n\n"uo.exe" %s in the folder Quorvale was started in: "%s".' \
        "$2" "$3" "$4" "$(folder_named "$1")"
}

# The tree holds what it should, byte for byte, and nothing beside it.
check_files() {
    diff -r --no-dereference "$case_dir/expected" "$case_dir/now" >"$case_dir/differences" ||
        fail "the files are not what they should be: $(head -n 5 "$case_dir/differences" |
            sed "s|$case_dir/||g" | tr '\n' '|')"
}

# Ends a case: the program has handled everything, is still there, and the files are right.
check_end() {
    settle
    check_alive
    check_files
}

## The cases that both platforms meet alike, each run in a shell of its own by run_case.

# The backup folder lies in the game folder, so both are read-only.
case_read_only_game_folder() {
    needs_mounts
    make_game "$game_dir"
    make_backups "$game_dir/Quorvale" 1
    mount_read_only "$game_dir"
    keep

    quorvale_start "$game_dir"
    local file saves=() restores=()
    for file in $(slot_files 1); do
        saves+=("$(refused_backup 1 "$file")" "$read_only_medium")
        restores+=("$file" "$read_only_medium")
    done
    click_slot save 1
    answer_box Quorvale "$(passed_over_report 1 save "${saves[@]}")"
    click_slot restore 1
    answer_box Quorvale "$(passed_over_report 1 restore "${restores[@]}")"
    check_end
}

case_game_file_is_a_folder() {
    make_game "$game_dir"
    rm "$game_dir/macros.txt"
    mkdir "$game_dir/macros.txt"
    echo "a file in the way" >"$game_dir/macros.txt/inside"
    make_backups "$game_dir/Quorvale" 1
    keep

    quorvale_start "$game_dir"
    click_slot save 1
    answer_box Quorvale "$(passed_over_report 1 save macros.txt "$folder_in_the_way")"
    expect_transfer 1 save macros.txt
    click_slot restore 1
    answer_box Quorvale "$(passed_over_report 1 restore macros.txt "$folder_in_the_way")"
    expect_transfer 1 restore macros.txt
    check_end
}

case_game_folder_removed() {
    make_game "$game_dir"
    make_backups "$game_dir/Quorvale" 1
    quorvale_start "$game_dir"
    rm -rf "$game_dir"
    keep

    # Nothing can be made in a removed folder, not even the backup folder.
    save_in_the_removed_game_folder
    check_alive
    click_slot restore 1
    answer_box "Error Reading Disk" "$missing_folder_question"
    answer_box Quorvale "Failure 76: Path not found"
    check_alive
    # The stand-in game went with the folder, which is named as it was.
    click_run
    answer_box Quorvale "$(run_failure "$game_dir" 53 "File not found" "was not found")"
    check_alive
    check_files
}

case_file_named_quorvale_in_the_way() {
    make_game "$game_dir"
    echo "a file, not the backup folder" >"$game_dir/Quorvale"
    keep

    quorvale_start "$game_dir"
    click_slot save 1
    answer_box "Error Reading Disk" "$missing_folder_question"
    answer_box Quorvale "$backup_folder_blocked"
    check_end
}

# The first copy is passed over ("uo.cfg" is a folder); the second finds no backup folder, and OK
# cannot make it, since a file is in the way. The box that tells the failure that leaves the
# transfer names the copy passed over too.
case_failure_leaving_a_transfer_names_the_files_passed_over() {
    make_game "$game_dir"
    rm "$game_dir/uo.cfg"
    mkdir "$game_dir/uo.cfg"
    echo "a file, not the backup folder" >"$game_dir/Quorvale"
    keep

    quorvale_start "$game_dir"
    click_slot save 1
    answer_box "Error Reading Disk" "$missing_folder_question"
    answer_box Quorvale "$backup_folder_blocked"$'\n\n'"$(
        passed_over_report --none-copied 1 save uo.cfg "$folder_in_the_way")"
    check_end
}

# A Restore of a slot never saved names each backup as the file not found and the folder it was
# looked for in, and changes nothing.
case_restore_of_a_slot_never_saved() {
    make_game "$game_dir"
    make_backups "$game_dir/Quorvale" 1
    keep

    quorvale_start "$game_dir"
    click_slot restore 2
    local named
    mapfile -t named < <(backups_not_found 2)
    answer_box Quorvale "$(passed_over_report 2 restore "${named[@]}")

No backups of Character 2 were found in the folder Quorvale was started in: \"$(folder_named "$game_dir")\"."
    check_end
}

# Started in a folder without the game (the home folder, from the desktop's menu), a Save asks
# nothing and makes nothing: its report says where the game's files were looked for.
case_save_started_in_an_empty_folder() {
    mkdir -p "$game_dir"
    keep

    quorvale_start "$game_dir"
    click_slot save 1
    answer_nothing_to_save "$game_dir"
    check_alive
    check_files
}

# Run in a game folder without "uo.exe" names the game and the folder, and the window goes on.
case_run_with_no_game_in_the_folder() {
    make_game "$game_dir"
    rm "$game_dir/uo.exe"
    keep

    quorvale_start "$game_dir"
    click_run
    answer_box Quorvale "$(run_failure "$game_dir" 53 "File not found" "was not found")"
    check_alive
    check_files
}

case_path_with_spaces_and_non_ascii_letters() {
    game="Ultima Online – Jörð"
    game_dir="$case_dir/now/$game"
    make_game "$game_dir"
    keep

    quorvale_start "$game_dir"
    click_slot save 3
    answer_box "Error Reading Disk" "$missing_folder_question"
    mkdir "$case_dir/expected/$game/Quorvale"
    expect_transfer 3 save
    settle
    local file
    for file in $(slot_files 3); do
        rm "$game_dir/$file"
        echo "changed since" >"$game_dir/$file"
    done
    click_slot restore 3
    expect_transfer 3 restore
    check_end
}

## Running the cases.

passed=0 failed=0 skipped=0
run_case() {
    local name=$1 status=0
    case_dir="$work/$name"
    game=game
    game_dir="$case_dir/now/$game"
    mkdir -p "$case_dir/now"
    set +e
    (
        set -e
        trap case_end EXIT
        "case_${name//-/_}"
    ) >"$work/$name.log" 2>&1
    status=$?
    set -e
    local said
    said=$(tail -n 1 "$work/$name.log")
    if [ $status -eq 0 ]; then
        echo "PASS: $name"
        passed=$((passed + 1))
    elif [ $status -eq 77 ]; then
        echo "SKIP: $name: ${said#SKIP: }"
        skipped=$((skipped + 1))
    else
        sed -e '$d' -e 's/^/    /' "$work/$name.log"
        echo "FAIL: $name: ${said#FAIL: }"
        failed=$((failed + 1))
    fi
}

# Runs the cases named, or every case of `all_cases` when none is, and tells how each went.
run_cases() {
    local name
    for name in "$@"; do
        [[ " ${all_cases[*]} " == *" $name "* ]] || fail "no case named $name"
    done
    [ $# -gt 0 ] || set -- "${all_cases[@]}"
    for name in "$@"; do
        run_case "$name"
    done
    echo "$passed passed, $failed failed, $skipped skipped"
    [ "$failed" -eq 0 ]
}
