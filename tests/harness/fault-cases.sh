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
# - the reasons that the program gives for the faults on its platform: disk_full, read_only_medium,
#   not_permitted (an immutable file), folder_in_the_way (a folder where a file should be), and
#   backup_folder_blocked (the failure of making the backup folder with a file in the way).
# Gives: fault_suite_namespace, skip, the helpers of a case (needs_mounts, mount_tmpfs, mount_fat,
# mount_read_only, make_immutable, watch, make_backups, fill, keep, expect_transfer, check_files,
# check_end), the shared cases case_*, and run_cases.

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

make_immutable() {
    add_flag i "$1"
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

case_save_into_full_backup_disk() {
    needs_mounts
    make_game "$game_dir"
    mkdir "$game_dir/Quorvale"
    mount_tmpfs 64k "$game_dir/Quorvale"
    make_backups "$game_dir/Quorvale" 1
    fill "$game_dir/macros.txt" 256K
    fill "$game_dir/skillgrp.mul" 256K
    keep

    quorvale_start "$game_dir"
    click_slot save 1
    answer_box Quorvale \
        "$(passed_over_report 1 save macros.txt "$disk_full" skillgrp.mul "$disk_full")"
    expect_transfer 1 save macros.txt skillgrp.mul
    check_end
}

case_restore_into_full_game_disk() {
    needs_mounts
    mkdir -p "$game_dir"
    mount_tmpfs 64k "$game_dir"
    make_game "$game_dir"
    mkdir "$game_dir/Quorvale"
    mount_tmpfs 4m "$game_dir/Quorvale"
    make_backups "$game_dir/Quorvale" 1
    fill "$game_dir/Quorvale/character1macros.txt" 256K
    fill "$game_dir/Quorvale/character1skillgrp.mul" 256K
    keep

    quorvale_start "$game_dir"
    click_slot restore 1
    answer_box Quorvale \
        "$(passed_over_report 1 restore macros.txt "$disk_full" skillgrp.mul "$disk_full")"
    expect_transfer 1 restore macros.txt skillgrp.mul
    check_end
}

# The backup folder lies in the game folder, so both are read-only.
case_read_only_game_folder() {
    needs_mounts
    make_game "$game_dir"
    make_backups "$game_dir/Quorvale" 1
    mount_read_only "$game_dir"
    keep

    quorvale_start "$game_dir"
    local file all=()
    for file in $(slot_files 1); do all+=("$file" "$read_only_medium"); done
    click_slot save 1
    answer_box Quorvale "$(passed_over_report 1 save "${all[@]}")"
    click_slot restore 1
    answer_box Quorvale "$(passed_over_report 1 restore "${all[@]}")"
    check_end
}

case_immutable_files() {
    [ "$(id -u)" -eq 0 ] || skip "needs root to make a file immutable"
    make_game "$game_dir"
    make_backups "$game_dir/Quorvale" 1
    make_immutable "$game_dir/macros.txt" &&
        make_immutable "$game_dir/Quorvale/character1desktop.uo1" ||
        skip "this file system has no immutable flag"
    keep

    quorvale_start "$game_dir"
    click_slot save 1
    answer_box Quorvale "$(passed_over_report 1 save desktop.uo1 "$not_permitted")"
    expect_transfer 1 save desktop.uo1
    click_slot restore 1
    answer_box Quorvale "$(passed_over_report 1 restore macros.txt "$not_permitted")"
    expect_transfer 1 restore macros.txt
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
    click_slot save 1
    answer_box "Error Reading Disk" "$missing_folder_question"
    answer_box Quorvale "Failure 76: Path not found"
    check_alive
    click_slot restore 1
    answer_box "Error Reading Disk" "$missing_folder_question"
    answer_box Quorvale "Failure 76: Path not found"
    check_alive
    # The stand-in game went with the folder.
    click_run
    answer_box Quorvale "Failure 53: File not found"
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
        passed_over_report 1 save uo.cfg "$folder_in_the_way")"
    check_end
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
    mkdir -p "$case_dir/now"
    set +e
    (
        set -e
        trap case_end EXIT
        game=game
        game_dir="$case_dir/now/$game"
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
