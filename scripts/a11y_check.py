#!/usr/bin/python3
"""Reads the main window of a running tessaline through AT-SPI, as a screen reader
does, on every page: fails when an input control has no name or shares its name with
another control shown at the same time, when a hidden page's tab is exposed, or when
the INR chart exposes no summary or no points.

  a11y_check.py ACCESS VERIFY [DUMPFILE]

Signs on through the accessibility interfaces themselves (the codes are typed into
the sign-on window's fields and OK is pressed), so the check needs no window manager.
"""
import sys
import time

import pyatspi

INPUT_ROLES = {
    "text", "password text", "combo box", "check box", "radio button", "spin button",
    "push button", "toggle button", "slider", "list", "table", "tree", "tree table",
    "date editor", "page tab",
}
# Parts of a compound control that the control itself names.
COMPOUND_ROLES = {"combo box", "spin button", "date editor", "scroll bar"}


def app(timeout=30):
    end = time.time() + timeout
    while time.time() < end:
        for a in pyatspi.Registry.getDesktop(0):
            if a is not None and (a.name or "").lower() == "tessaline":
                return a
        time.sleep(0.3)
    return None


def showing(n):
    try:
        return n.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def children(n):
    try:
        return [c for c in n if c is not None]
    except Exception:
        return []


def walk(n, visit, parent_role=None):
    role = n.getRoleName()
    visit(n, role, parent_role)
    for c in children(n):
        walk(c, visit, role)


def window(a, title, timeout=30):
    end = time.time() + timeout
    while time.time() < end:
        for w in children(a):
            if w.name == title and showing(w):
                return w
        time.sleep(0.3)
    return None


def find(root, pred):
    out = []
    walk(root, lambda n, r, p: out.append(n) if pred(n, r) else None)
    return out


def press(n):
    act = n.queryAction()
    for i in range(act.nActions):
        if act.getName(i) in ("press", "click", "Press", "SetFocus", "activate"):
            act.doAction(i)
            return True
    if act.nActions:
        act.doAction(0)
        return True
    return False


def select(tab, timeout=5):
    # Picks a tab and waits until it is the current one, so the page read is the new one.
    press(tab)
    end = time.time() + timeout
    while time.time() < end:
        try:
            if tab.getState().contains(pyatspi.STATE_SELECTED):
                break
        except Exception:
            break
        time.sleep(0.1)
    time.sleep(0.5)


def sign_on(a, access, verify):
    w = window(a, "Tolva Sign-on")
    if w is None:
        raise SystemExit("a11y-check: the sign-on window did not appear")
    fields = find(w, lambda n, r: r == "password text")
    if len(fields) < 2:
        raise SystemExit("a11y-check: the sign-on window has no access and verify fields")
    fields[0].queryEditableText().setTextContents(access)
    fields[1].queryEditableText().setTextContents(verify)
    ok = find(w, lambda n, r: r == "push button" and n.name == "OK")
    press(ok[0])
    main = window(a, "Tessaline", 60)
    if main is None:
        raise SystemExit("a11y-check: the main window did not appear after sign-on")
    return main


def dismiss_boxes(a):
    # A box shown at start-up (a due reminder) is answered with its only button.
    for w in children(a):
        if w.name != "Tessaline" and showing(w) and w.getRoleName() in ("dialog", "alert", "frame"):
            for b in find(w, lambda n, r: r == "push button" and showing(n)):
                press(b)
                break


def check_page(main, label, problems, dump):
    controls = []

    def visit(n, role, parent_role):
        if not showing(n):
            return
        dump.append("%s\t%s\t%r\tin %s" % (label, role, n.name, parent_role))
        if role in INPUT_ROLES and parent_role not in COMPOUND_ROLES:
            controls.append((role, n.name or ""))

    walk(main, visit)
    # A combo box read by its current value tells the user nothing of what it is for.
    for combo in find(main, lambda n, r: r == "combo box" and showing(n)):
        items = find(combo, lambda n, r: r == "list item")
        if combo.name and any(i.name == combo.name for i in items):
            problems.append("%s: a combo box is named by its value %r" % (label, combo.name))
    seen = {}
    for role, name in controls:
        if not name.strip():
            problems.append("%s: a %s has no name" % (label, role))
            continue
        seen.setdefault(name, []).append(role)
    for name, roles in seen.items():
        if len(roles) > 1:
            problems.append("%s: %d controls share the name %r (%s)" % (label, len(roles), name, ", ".join(roles)))


def tabs(main):
    lists = find(main, lambda n, r: r == "page tab list" and showing(n))
    out = []
    for l in lists:
        for t in children(l):
            if t.getRoleName() == "page tab":
                out.append((l, t))
    return out


def main():
    access, verify = sys.argv[1], sys.argv[2]
    dump_file = sys.argv[3] if len(sys.argv) > 3 else None
    a = app()
    if a is None:
        raise SystemExit("a11y-check: tessaline did not register with the accessibility bus")
    m = sign_on(a, access, verify)
    time.sleep(2)
    dismiss_boxes(a)
    time.sleep(1)
    problems, dump = [], []

    # A tab exposed while the user cannot see it would be read out as a page to pick.
    for tab_list in find(m, lambda n, r: r == "page tab list"):
        for t in children(tab_list):
            if t.getRoleName() == "page tab" and not showing(t) and showing(tab_list):
                problems.append("the tab %r is exposed but not shown" % t.name)

    main_tabs = [t for _, t in tabs(m)]
    names = [t.name for t in main_tabs]
    for name in names:
        tab = [t for _, t in tabs(m) if t.name == name]
        if not tab:
            continue
        select(tab[0])
        dismiss_boxes(a)
        sub = [t for l, t in tabs(m) if t.name not in names]
        if sub:
            for sname in [t.name for t in sub]:
                st = [t for l, t in tabs(m) if t.name == sname]
                select(st[0])
                dismiss_boxes(a)
                check_page(m, name + " > " + sname, problems, dump)
        else:
            check_page(m, name, problems, dump)

    charts = find(m, lambda n, r: r == "chart")
    if not charts:
        problems.append("the INR chart is not exposed as a chart")
    for c in charts:
        if not (c.name or "").strip():
            problems.append("the INR chart has no summary")
        if not children(c):
            problems.append("the INR chart exposes no points")

    if dump_file:
        with open(dump_file, "w") as f:
            f.write("\n".join(dump) + "\n")
    if problems:
        print("a11y-check: FAILED")
        for p in sorted(set(problems)):
            print("  " + p)
        sys.exit(1)
    print("a11y-check: every input control on %d pages is named, no name repeats on a page" % len(names))


main()
