#!/usr/bin/python3
"""Finds and closes top-level X windows the way a window manager would.

usage: xwindow.py wait TITLE TIMEOUT_SECONDS [PID]  -> prints "ID WIDTH HEIGHT"
       (with PID, only windows whose _NET_WM_PID is PID: tests run in parallel on one display)
       xwindow.py close ID                     -> sends WM_DELETE_WINDOW
       xwindow.py count TITLE PID               -> prints how many such windows are on screen
"""
import sys
import time

from Xlib import X, display, protocol


def name_of(d, w):
    # JUCE writes WM_NAME as UTF8_STRING, which get_wm_name() does not decode.
    p = w.get_full_property(d.intern_atom("WM_NAME"), X.AnyPropertyType)
    if p is None:
        return None
    value = p.value
    return value.decode("utf-8", "replace") if isinstance(value, bytes) else str(value)


def pid_of(d, w):
    p = w.get_full_property(d.intern_atom("_NET_WM_PID"), X.AnyPropertyType)
    return None if p is None or len(p.value) == 0 else int(p.value[0])


def find(d, title, pid=None):
    for w in d.screen().root.query_tree().children:
        try:
            if name_of(d, w) == title and w.get_attributes().map_state == X.IsViewable:
                if pid is not None and pid_of(d, w) != pid:
                    continue
                return w
        except Exception:
            pass
    return None


def main():
    d = display.Display()
    if sys.argv[1] == "wait":
        title, deadline = sys.argv[2], time.time() + float(sys.argv[3])
        pid = int(sys.argv[4]) if len(sys.argv) > 4 else None
        while time.time() < deadline:
            w = find(d, title, pid)
            if w is not None:
                g = w.get_geometry()
                print(w.id, g.width, g.height)
                return 0
            time.sleep(0.1)
        names = []
        for w in d.screen().root.query_tree().children:
            try:
                names.append(repr(name_of(d, w)))
            except Exception:
                pass
        print("no window titled %r; windows: %s" % (title, ", ".join(names)), file=sys.stderr)
        return 1

    if sys.argv[1] == "count":
        title, pid = sys.argv[2], int(sys.argv[3])
        n = 0
        for w in d.screen().root.query_tree().children:
            try:
                if name_of(d, w) == title and w.get_attributes().map_state == X.IsViewable and pid_of(d, w) == pid:
                    n += 1
            except Exception:
                pass
        print(n)
        return 0

    if sys.argv[1] == "close":
        w = d.create_resource_object("window", int(sys.argv[2]))
        protocols = d.intern_atom("WM_PROTOCOLS")
        delete = d.intern_atom("WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(window=w, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        w.send_event(event)
        d.flush()
        return 0

    return 2


if __name__ == "__main__":
    sys.exit(main())
