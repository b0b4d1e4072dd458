#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The Quarvel developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Quarvel as a screen reader meets it: through AT-SPI, the desktop's
accessibility bus. The program runs on an X server with its simulated
detector; this client finds the start button by its name, starts and stops a
measurement with the button's own accessible action, and reads the status bar.

Run under dbus-run-session on an X display:  atspi_start_stop.py PROGRAM
"""
import os
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import GLib

START = "Start/Stop Measurement"
# Every wait is bounded; the program answers within a second or two.
TIMEOUT_S = 60


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def wait_for(what, probe):
    """Runs the main loop until probe() gives a value, or fails after TIMEOUT_S."""
    loop = GLib.MainLoop()
    found = []
    deadline = time.monotonic() + TIMEOUT_S

    def check():
        try:
            value = probe()
        except Exception:  # the tree changes while it is read
            value = None
        if value:
            found.append(value)
            loop.quit()
            return False
        if time.monotonic() > deadline:
            loop.quit()
            return False
        return True

    GLib.timeout_add(100, check)
    loop.run()
    if not found:
        fail("timed out waiting for " + what)
    return found[0]


def nodes(root, limit=5000):
    """The accessible tree below root, breadth first, bounded."""
    queue = [root]
    seen = 0
    while queue and seen < limit:
        node = queue.pop(0)
        seen += 1
        yield node
        try:
            queue.extend(node[i] for i in range(node.childCount))
        except Exception:
            continue


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def named(app, name):
    for node in nodes(app):
        if node.name == name:
            return node
    return None


def status_texts(app):
    texts = []
    for node in nodes(app):
        if node.getRole() == pyatspi.ROLE_STATUS_BAR:
            texts += [child.name for child in nodes(node) if child is not node and child.name]
    return texts


def status_starting(app, prefix):
    return next((t for t in status_texts(app) if t.startswith(prefix)), None)


def checked(node):
    return node.getState().contains(pyatspi.STATE_CHECKED)


def press(node, preferred):
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    for wanted in preferred:
        for i, name in enumerate(names):
            if name.lower() == wanted:
                action.doAction(i)
                return name
    fail("%s offers none of %s, only %s" % (node.name, preferred, names))


def main():
    program = sys.argv[1]
    home = tempfile.mkdtemp(prefix="quarvel-atspi-")
    env = dict(os.environ,
               QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
               QT_QPA_PLATFORM="xcb",
               XDG_CONFIG_HOME=os.path.join(home, "config"),
               XDG_STATE_HOME=os.path.join(home, "state"))
    proc = subprocess.Popen([program, "--simulate", "--sim-speed=10"], env=env)
    try:
        app = wait_for("the program on the accessibility bus", lambda: application(proc.pid))
        button = wait_for("the start button", lambda: named(app, START))
        # Enabled once the simulated detector is connected.
        wait_for("the start button enabled",
                 lambda: button.getState().contains(pyatspi.STATE_ENABLED) or None)
        role = button.getRoleName()
        print("start button: role %s" % role, flush=True)

        used = press(button, ["toggle", "press", "click"])
        print("started with the action %r" % used, flush=True)
        line = wait_for("the status line of N1", lambda: status_starting(app, "Spectrum: N1;"))
        print("status: " + line, flush=True)
        if not checked(button):
            fail("the running start button does not say it is checked")

        press(button, [used.lower()])
        wait_for("the start button released", lambda: (not checked(button)) or None)
        # A stopped measurement of N1 is offered to be continued at the next
        # start; the question proves that the first press stopped it.
        press(button, [used.lower()])
        question = wait_for("the question to continue N1",
                            lambda: next((n for n in nodes(app) if n.name and
                                          "be continued?" in n.name), None))
        print("asked: " + question.name, flush=True)
        no = wait_for("the No button", lambda: named(app, "No") or named(app, "&No"))
        press(no, ["press", "click", "toggle"])
        line = wait_for("the status line of N2", lambda: status_starting(app, "Spectrum: N2;"))
        print("status: " + line, flush=True)
        press(button, [used.lower()])
        wait_for("the start button released again", lambda: (not checked(button)) or None)
        print("start and stop through AT-SPI: ok", flush=True)
    finally:
        proc.terminate()
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()


if __name__ == "__main__":
    main()
