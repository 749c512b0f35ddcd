"""The running QuilloPRJ as assistive technology sees it over AT-SPI: finding its controls by
role and accessible name, pressing them, and typing and clicking as a person does (through the
accessibility registry's synthesized keyboard and mouse, so the program gets the same events and
focus changes as from real hands). Shared by the scripts of tests/e2e; a control that is not
found fails the script with the accessible tree of the window it was looked for in."""
import os
import subprocess
import sys
import time

import pyatspi

INTERACTIVE = {
    "push button", "toggle button", "check box", "radio button", "combo box", "text",
    "password text", "spin button", "slider", "list", "list box", "table", "tree",
    "tree table", "page tab", "menu item", "check menu item", "radio menu item",
}

KEYS = {"Return": 0xff0d, "BackSpace": 0xff08, "End": 0xff57, "Home": 0xff50,
        "Down": 0xff54, "Up": 0xff52, "Tab": 0xff09, "Escape": 0xff1b, "Menu": 0xff67,
        "Delete": 0xffff}


def step(text):
    print(f"step: {text}", flush=True)


def program(timeout=60):
    end = time.time() + timeout
    while time.time() < end:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == "Quillo Algo":
                return app
        time.sleep(0.5)
    sys.exit("FAIL: QuilloPRJ never appeared on the accessibility bus")


def nodes(node, path=()):
    """Every node under node that is on screen, with its role, name and path. What lies under a
    node that is not on screen is not either (Qt calls the cells of a hidden list showing)."""
    try:
        showing = node.getState().contains(pyatspi.STATE_SHOWING)
        role, name = node.getRoleName(), node.name or ""
    except Exception:  # a node that went away while walking
        return
    here = path + (f"[{role}] {name!r}",)
    if not showing and path:
        return
    yield node, role, name, here
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from nodes(child, here)


def dump(root):
    for _, _, _, path in nodes(root):
        print("  " * (len(path) - 1) + path[-1])


def enabled(node):
    return node.getState().contains(pyatspi.STATE_ENABLED)


def checked(node):
    return node.getState().contains(pyatspi.STATE_CHECKED)


def labels(node):
    """The texts of the labels that name node (its buddy labels), as a screen reader reads them
    beside its name: Qt names a combo box by its current item and ties its label this way."""
    try:
        return [rel.getTarget(i).name or "" for rel in node.getRelationSet()
                if rel.getRelationType() == pyatspi.RELATION_LABELLED_BY
                for i in range(rel.getNTargets())]
    except Exception:  # a node that went away
        return []


def called(node, name, n):
    """The node's name is name, or a label of it says name."""
    return n == name or name in labels(node)


def search(root, role, name):
    """The first node of that role on screen under root with that name or label, or None."""
    for node, r, n, _ in nodes(root):
        if r == role and called(node, name, n):
            return node
    return None


def find(root, role, name, timeout=20, enabled=False):
    """The node of that role with that name or label on screen under root, waiting for it."""
    end = time.time() + timeout
    while time.time() < end:
        for node, r, n, _ in nodes(root):
            if r == role and called(node, name, n) and (
                    not enabled or node.getState().contains(pyatspi.STATE_ENABLED)):
                return node
        time.sleep(0.3)
    print(f"FAIL: no {role} named {name!r}; the accessible tree of {root.name!r}:")
    dump(root)
    sys.exit(1)


def click(root, role, name):
    """Presses an enabled control through its action; the tree may change under a first try."""
    for _ in range(5):
        try:
            find(root, role, name, enabled=True).queryAction().doAction(0)
            return
        except Exception:  # the node went away while the window changed
            time.sleep(0.5)
    find(root, role, name, timeout=2, enabled=True).queryAction().doAction(0)


def wait_for(what, test, timeout=20, root=None):
    """Waits until test() is true; fails with the tree of root when it never is."""
    end = time.time() + timeout
    while time.time() < end:
        if test():
            return
        time.sleep(0.3)
    print(f"FAIL: {what}")
    if root is not None:
        dump(root)
    sys.exit(1)


def key(name, times=1):
    for _ in range(times):
        pyatspi.Registry.generateKeyboardEvent(KEYS[name], None, pyatspi.KEY_SYM)
        time.sleep(0.1)


def type_text(text):
    pyatspi.Registry.generateKeyboardEvent(0, text, pyatspi.KEY_STRING)
    time.sleep(0.2 + 0.02 * len(text))


def press(node, button=1):
    """A mouse click in the middle of the node, which also gives its window the focus."""
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    pyatspi.Registry.generateMouseEvent(box.x + box.width // 2, box.y + box.height // 2,
                                        f"b{button}c")
    time.sleep(0.4)


def fill(root, role, name, text):
    """Clicks into a field, empties it and types text, as a person does."""
    node = find(root, role, name, enabled=True)
    press(node)
    key("End")
    key("BackSpace", node.queryText().characterCount)
    type_text(text)
    if role != "password text":
        wait_for(f"{name!r} did not take the text {text!r}",
                 lambda: node.queryText().getText(0, -1) == text, timeout=5, root=root)


def text_of(node):
    return node.queryText().getText(0, -1)


def choose(root, combo_name, item):
    """Opens a combo box's list and picks the first item whose text starts with item, with the
    keyboard, as a person does. The caller checks what the choice changed."""
    combo = find(root, "combo box", combo_name, enabled=True)
    wait_for(f"{combo_name!r} never offered {item!r}",
             lambda: any(n.startswith(item) for n in items_of(combo)), timeout=10, root=root)
    index = next(i for i, n in enumerate(items_of(combo)) if n.startswith(item))
    view = combo.getChildAtIndex(0)
    combo.queryAction().doAction(0)  # its list opens on the current item, with the focus
    wait_for(f"the list of {combo_name!r} did not open",
             lambda: view.getState().contains(pyatspi.STATE_FOCUSED), timeout=5, root=root)
    time.sleep(0.3)
    key("Home")
    key("Down", index)
    key("Return")
    wait_for(f"the list of {combo_name!r} did not close",
             lambda: not view.getState().contains(pyatspi.STATE_SHOWING), timeout=5, root=root)
    return combo


def items_of(combo):
    """The texts of a combo box's items (the cells of a row joined by blanks)."""
    view = combo.getChildAtIndex(0)
    if view is None:
        return []
    cells = [view.getChildAtIndex(i) for i in range(view.childCount)]
    texts = [c.name for c in cells if c.getRoleName() != "table column header"]
    try:  # a list of several columns is a table: its rows are the items
        columns = view.queryTable().nColumns
    except NotImplementedError:
        return texts
    return [" ".join(texts[r:r + columns]) for r in range(0, len(texts), columns)]


def screenshot(name, node=None):
    """With QUILLO_SCREENSHOTS set, the screen (or the part node covers) goes to that folder as
    name.png."""
    folder = os.environ.get("QUILLO_SCREENSHOTS")
    if not folder:
        return
    os.makedirs(folder, exist_ok=True)
    time.sleep(1)  # the last change painted
    crop = []
    if node is not None:
        box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        crop = ["-crop", f"{box.width}x{box.height}+{max(box.x, 0)}+{max(box.y, 0)}", "+repage"]
    subprocess.run(["import", "-window", "root", *crop, os.path.join(folder, name + ".png")],
                   check=True)


def unnamed(root, where, least=10):
    """The interactive controls on screen under root that a screen reader cannot tell by name
    (printed): those without a name or a label, and those that have only the title of the
    group around them, the same for several. Fails when fewer than least controls are seen."""
    bad = []
    seen = 0
    by_group = {}
    for node, role, name, path in nodes(root):
        if role not in INTERACTIVE:
            continue
        seen += 1
        if not name.strip() and not any(t.strip() for t in labels(node)):
            bad.append(" > ".join(path[-4:]))
        elif name and node.parent is not None and name == node.parent.name and not [
                t for t in labels(node) if t != name]:
            by_group.setdefault((path[:-1], role, name), []).append(" > ".join(path[-4:]))
    for group in by_group.values():
        if len(group) > 1:
            bad.extend(p + " (only the group's title)" for p in group)
    if seen < least:
        print(f"FAIL: only {seen} controls seen in {where}; the accessible tree:")
        dump(root)
        sys.exit(1)
    print(f"{where}: {seen} controls, "
          f"{'every one has a name' if not bad else f'{len(bad)} without a name'}")
    for b in bad:
        print(f"  UNNAMED {b}")
    return bad
