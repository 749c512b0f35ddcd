#!/usr/bin/python3
"""Walks the accessible tree (AT-SPI) of the running QuilloPRJ, as a screen reader sees it, and
fails on any interactive control without a name. It looks at the main window with its
dashboard and start panel, and the pages of the first-run wizard it goes through by role and
name, as a person would with a screen reader. On a control it cannot find it prints the tree."""
import sys
import time

import pyatspi

INTERACTIVE = {
    "push button", "toggle button", "check box", "radio button", "combo box", "text",
    "password text", "spin button", "slider", "list", "list box", "table", "tree",
    "tree table", "page tab", "menu item", "check menu item", "radio menu item",
}


def program(timeout=60):
    end = time.time() + timeout
    while time.time() < end:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == "Quillo Algo":
                return app
        time.sleep(0.5)
    sys.exit("FAIL: QuilloPRJ never appeared on the accessibility bus")


def nodes(node, path=()):
    try:
        showing = node.getState().contains(pyatspi.STATE_SHOWING)
        role, name = node.getRoleName(), node.name or ""
    except Exception:  # a node that went away while walking
        return
    here = path + (f"[{role}] {name!r}",)
    if showing or not path:
        yield node, role, name, here
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from nodes(child, here)


def dump(app):
    for _, _, _, path in nodes(app):
        print("  " * (len(path) - 1) + path[-1])


def find(app, role, name, timeout=20, enabled=False):
    end = time.time() + timeout
    while time.time() < end:
        for node, r, n, _ in nodes(app):
            if r == role and n == name and (
                    not enabled or node.getState().contains(pyatspi.STATE_ENABLED)):
                return node
        time.sleep(0.3)
    print(f"FAIL: no {role} named {name!r}; the program's accessible tree:")
    dump(app)
    sys.exit(1)


def click(app, role, name):
    """Presses an enabled control; the tree may change under a first try."""
    for _ in range(5):
        try:
            find(app, role, name, enabled=True).queryAction().doAction(0)
            return
        except Exception:  # the node went away while the window changed
            time.sleep(0.5)
    find(app, role, name, timeout=2, enabled=True).queryAction().doAction(0)


def unnamed(app, where):
    bad = []
    seen = 0
    for node, role, name, path in nodes(app):
        if role in INTERACTIVE:
            seen += 1
            if not name.strip():
                bad.append(" > ".join(path[-4:]))
    if seen < 10:
        print(f"FAIL: only {seen} controls seen in {where}; the program's accessible tree:")
        dump(app)
        sys.exit(1)
    print(f"{where}: {seen} controls, "
          f"{'every one has a name' if not bad else f'{len(bad)} without a name'}")
    for b in bad:
        print(f"  UNNAMED {b}")
    return bad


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
