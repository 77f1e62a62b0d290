#!/usr/bin/python3
"""Prints the accessible tree of the window titled TITLE of the program of process PROCESS_ID,
read through the accessibility bus with pyatspi as a screen reader reads it: one line for each
object, in the order the tree gives them, indented by two spaces for each level below the
window, with its role, its name in quotes, and its value where it has one. Waits up to ten
seconds for the window; fails when none comes.

Usage: accessible-tree.py PROCESS_ID TITLE
Needs: the session's accessibility bus (DBUS_SESSION_BUS_ADDRESS) and python3-pyatspi.
"""
import sys
import time

import pyatspi


def window_of(pid, title):
    for application in pyatspi.Registry.getDesktop(0):
        if application is None or application.get_process_id() != pid:
            continue
        for window in application:
            if window is not None and window.name == title:
                return window
    return None


def value_of(node):
    try:
        return " %g" % node.queryValue().currentValue
    except NotImplementedError:
        return ""


def print_tree(node, depth=0):
    print("%s%s '%s'%s" % ("  " * depth, node.getRoleName(), node.name, value_of(node)))
    for child in node:
        print_tree(child, depth + 1)


pid, title = int(sys.argv[1]), sys.argv[2]
for attempt in range(100):
    window = window_of(pid, title)
    if window is not None:
        print_tree(window)
        sys.exit(0)
    time.sleep(0.1)
sys.exit("no window titled %s of the program on the accessibility bus" % title)
