#!/usr/bin/python3
"""Types one key into a top-level X window the way a user would.

usage: xkey.py WINDOW_ID KEYSYM_NAME      (e.g. xkey.py 2097154 Escape)
       xkey.py WINDOW_ID ctrl+KEYSYM_NAME (e.g. xkey.py 2097154 ctrl+s)

With no window manager to do it, the window is given the input focus first;
the key is then pressed and released through the XTEST extension, so that it
arrives as a real key event and not as a synthetic one.
"""
import sys
import time

from Xlib import X, XK, display
from Xlib.ext import xtest


def main():
    d = display.Display()
    w = d.create_resource_object("window", int(sys.argv[1]))
    parts = sys.argv[2].split("+")
    modifiers = [d.keysym_to_keycode(XK.string_to_keysym("Control_L")) for p in parts[:-1] if p.lower() == "ctrl"]
    keysym = XK.string_to_keysym(parts[-1])
    keycode = d.keysym_to_keycode(keysym)
    if keysym == 0 or keycode == 0:
        print("unknown key %r" % sys.argv[2], file=sys.stderr)
        return 2

    deadline = time.time() + 5
    while w.get_attributes().map_state != X.IsViewable:
        if time.time() > deadline:
            print("window %s is not viewable" % sys.argv[1], file=sys.stderr)
            return 1
        time.sleep(0.02)

    w.set_input_focus(X.RevertToParent, X.CurrentTime)
    d.sync()
    for m in modifiers:
        xtest.fake_input(d, X.KeyPress, m)
    xtest.fake_input(d, X.KeyPress, keycode)
    xtest.fake_input(d, X.KeyRelease, keycode)
    for m in reversed(modifiers):
        xtest.fake_input(d, X.KeyRelease, m)
    d.sync()
    return 0


if __name__ == "__main__":
    sys.exit(main())
