#!/usr/bin/python3
# Reads the accessible tree of the running "tarnwick" application over AT-SPI, as a screen reader
# does, and prints one line per accessible: its role and its name, separated by a tab. Exits 1
# when no such application is on the accessibility bus.
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def walk(node, out):
    try:
        out.append("%s\t%s" % (node.get_role_name(), node.get_name()))
        children = node.get_child_count()
    except gi.repository.GLib.Error:
        return
    for i in range(children):
        child = node.get_child_at_index(i)
        if child is not None:
            walk(child, out)


def main():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == "tarnwick":
            out = []
            walk(app, out)
            print("\n".join(out))
            return 0
    return 1


if __name__ == "__main__":
    sys.exit(main())
