#!/usr/bin/python3
"""Prints the title and the texts of every box that the program of process PROCESS_ID shows,
read through the accessibility bus as an assistive program reads them: one line each, the title
first. Waits up to ten seconds for a box; fails when none comes.

Usage: accessible-boxes.py PROCESS_ID
Needs: the session's accessibility bus (DBUS_SESSION_BUS_ADDRESS) and python3-gi with Atspi 2.0.
"""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi


def alerts(pid):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(i)
        if application is None or application.get_process_id() != pid:
            continue
        for j in range(application.get_child_count()):
            window = application.get_child_at_index(j)
            if (window is not None and window.get_role() == Atspi.Role.ALERT
                    and window.get_state_set().contains(Atspi.StateType.SHOWING)):
                yield window


def label_texts(node):
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child.get_role() == Atspi.Role.LABEL:
            yield child.get_name()
        yield from label_texts(child)


pid = int(sys.argv[1])
for attempt in range(100):
    boxes = list(alerts(pid))
    if boxes:
        for box in boxes:
            print(box.get_name())
            for text in label_texts(box):
                print(text)
        sys.exit(0)
    time.sleep(0.1)
sys.exit("no box of the program on the accessibility bus")
