"""The journeys' driver on its own: where it finds a window on the screen.

A window manager puts each window in a frame of its own, below the frame's
title bar. The driver reads the window's place from the X server, so its
clicks and pictures land on the window under a window manager as on a bare
X server; read as xdotool gives it, a framed window lay a title bar too low.
The frame is made here as a window manager makes it: a window of its own,
the client reparented into it below a 20 px bar.

Usage: driver_journey.py BUILD_DIR (the build folder is not needed)
"""

import os
import sys
import tempfile
import time

import journey as j


def main():
    from Xlib import X, display
    scratch = tempfile.mkdtemp(prefix="driver-journey-")
    desktop = j.Desktop(scratch, 640, 480)
    failures = []
    try:
        d = display.Display(desktop.display)
        screen = d.screen()
        root = screen.root

        def window(x, y, w, h, parent=root):
            return parent.create_window(x, y, w, h, 0, screen.root_depth, X.InputOutput, X.CopyFromParent,
                                        background_pixel=screen.white_pixel)
        bare = window(30, 40, 200, 100)
        bare.map()
        frame = window(250, 60, 300, 220)
        framed = window(0, 0, 300, 200)
        frame.map()
        framed.reparent(frame, 0, 20)
        framed.map()
        d.sync()
        cases = [("a bare window", bare, (30, 40, 200, 100)), ("a framed window", framed, (250, 80, 300, 200))]
        deadline = time.time() + 10
        for name, win, wanted in cases:
            got = j.window_geometry(desktop, win.id)
            while got != wanted and time.time() < deadline:
                time.sleep(0.1)
                got = j.window_geometry(desktop, win.id)
            if got != wanted:
                failures.append(f"{name}: at {got}, not {wanted}")
        d.close()
    finally:
        desktop.close()
    for failure in failures:
        print("FAILED CHECK: " + failure, flush=True)
    print("FAIL [driver]" if failures else "PASS [driver]", flush=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
