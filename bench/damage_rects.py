#!/usr/bin/python3
"""Records every damaged rectangle of an X screen, with its wall-clock time, until stopped.

    damage_rects.py OUT.txt

One line per rectangle: "<unix time> <x> <y> <width> <height>". Unlike the damage the shared
measuring script follows (one event per burst, the whole screen), these are the rectangles the
programs drew, so a late paint confined to one place (a toast fading in) can be told from the
map being drawn. Needs python3-xlib and $DISPLAY; stops on SIGTERM or when the screen goes.
"""
import select
import signal
import sys
import time

from Xlib import display, error
from Xlib.ext import damage


def main():
    out = open(sys.argv[1], "w", buffering=1)
    running = [True]
    signal.signal(signal.SIGTERM, lambda *_: running.__setitem__(0, False))
    d = display.Display()
    d.damage_query_version()
    d.screen().root.damage_create(damage.DamageReportRawRectangles)
    d.sync()
    try:
        while running[0]:
            select.select([d.fileno()], [], [], 0.05)
            while d.pending_events():
                ev = d.next_event()
                if ev.type == d.extension_event.DamageNotify:
                    a = ev.area
                    out.write("%.4f %d %d %d %d\n" % (time.time(), a.x, a.y, a.width, a.height))
    except error.ConnectionClosedError:
        pass  # the screen went first
    out.close()


if __name__ == "__main__":
    main()
