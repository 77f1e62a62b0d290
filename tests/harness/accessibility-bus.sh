# Sourced after x-session.sh by the tests that read the program as an assistive program does: a
# session bus of the test's own, which carries the accessibility bus that at-spi2-core starts on
# it. The program looks for the bus once, when it starts, so it is started first.
#
# Needs: `work` (a private folder); accessibility_bus_end called on exit.
# Gives: accessibility_bus_start, accessibility_bus_end; DBUS_SESSION_BUS_ADDRESS exported.
# shellcheck shell=bash
# shellcheck disable=SC2154 # what Needs says the sourcing script sets
# shellcheck disable=SC2016 # wait_for's conditions are single-quoted: it evaluates them at each try

session_bus=

accessibility_bus_start() {
    dbus-daemon --session --nofork --nopidfile --address="unix:path=$work/bus" --print-address=3 \
        3>"$work/bus-address" >"$work/dbus.log" 2>&1 &
    session_bus=$!
    wait_for '[ -s "$work/bus-address" ]'
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/bus"
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
        >/dev/null
}

accessibility_bus_end() {
    [ -z "$session_bus" ] || kill "$session_bus" 2>/dev/null || true
    [ -z "$session_bus" ] || wait "$session_bus" 2>/dev/null || true
    session_bus=
}
