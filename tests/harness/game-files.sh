# shellcheck shell=bash
# Sourced by every script that makes a game folder or checks one: the game's settings files, as
# the program names them. harness_tests checks that this list says what the program does.
#
# Needs: nothing. Gives: game_files, slot_files SLOT.

# The eight files, each once.
# shellcheck disable=SC2034 # for the scripts that source this
readonly game_files=(uo.cfg macros.txt desktop.uo1 desktop.uo2 desktop.uo3 desktop.uo4 desktop.uo5
    skillgrp.mul)

# The four files of slot `$1` in transfer order: slots 1 to 5 use desktop.uo1 to desktop.uo5, and
# slots 6 to 10 use them again.
slot_files() {
    echo uo.cfg macros.txt "desktop.uo$((($1 - 1) % 5 + 1))" skillgrp.mul
}
