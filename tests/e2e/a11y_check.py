#!/usr/bin/python3
"""Walks the accessible tree (AT-SPI) of the running QuilloPRJ, as a screen reader sees it, and
fails on any interactive control without a name. It looks at the main window with its
dashboard and start panel, and the pages of the first-run wizard it goes through by role and
name, as a person would with a screen reader. On a control it cannot find it prints the tree."""
import os
import sys
import time

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from a11y import click, find, nodes, program, unnamed  # noqa: E402

app = program()
print("step: the main window and its dashboard")
find(app, "push button", "Coisas", timeout=60)
find(app, "push button", "Ajuda")
bad = unnamed(app, "main window, dashboard and start panel")
# The first-run wizard stands in front until it is done: its pages, one after the other, as
# far as they go without answers.
for page in range(1, 4):
    time.sleep(1)
    if not any(r == "push button" and n == "Avançar"
               and node.getState().contains(pyatspi.STATE_ENABLED)
               for node, r, n, _ in nodes(app)):
        break  # this page needs answers before the next
    click(app, "push button", "Avançar")
    time.sleep(1)
    bad += unnamed(app, f"first-run wizard, page {page + 1}")
if bad:
    sys.exit(f"FAIL: {len(bad)} interactive control(s) without an accessible name")
print("accessibility check ok")
