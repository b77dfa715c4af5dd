"""The journeys' driver on its own: where it finds a window on the screen.

A window manager puts each window in a frame of its own, below the frame's
title bar. The driver reads the window's place from the X server, so its
clicks and pictures land on the window under a window manager as on a bare
X server; read as xdotool gives it, a framed window lay a title bar too low.
The frame is made here as a window manager makes it: a window of its own,
the client reparented into it below a 20 px bar.

And when it takes a text field to have the keys: only once the caret blinks
in the field's box. A look the pointer brings (the hover fill, as a focused
field's, and the row darkened) that is drawn late changes the box once and
stays: taken for the click, the keys went to a field that never had it.

Usage: driver_journey.py BUILD_DIR (the build folder is not needed)
"""

import os
import sys
import tempfile
import time

import journey as j


# Pictures of a field's box: plain, under the pointer (the hover fill), and
# under the pointer with the caret drawn.
PLAIN, HOVERED, CARET = b"plain", b"hovered", b"hovered+caret"
# The box before the click, the pictures after it, and the picture (by
# place) at which the field has the keys, or None for never.
CARET_CASES = [
    ("the hover look drawn late, the click not taken", PLAIN, [HOVERED, HOVERED, HOVERED], None),
    ("nothing drawn since the click", PLAIN, [PLAIN, PLAIN], None),
    ("the caret blinking after the click", PLAIN, [CARET, HOVERED, HOVERED, CARET], 3),
    ("the caret blinking, the hover look in the picture before", HOVERED, [CARET, CARET, HOVERED], 2),
    ("the hover look drawn late, then the caret blinking", PLAIN, [HOVERED, CARET, HOVERED], 2),
]


def caret_failures():
    failures = []
    for name, before, pictures, wanted in CARET_CASES:
        watch = j.CaretWatch(before)
        got = next((i for i, picture in enumerate(pictures) if watch.blinked(picture)), None)
        if got != wanted:
            failures.append(f"caret: {name}: the keys taken at picture {got}, not {wanted}")
    return failures


def main():
    from Xlib import X, display
    failures = caret_failures()
    scratch = tempfile.mkdtemp(prefix="driver-journey-")
    desktop = j.Desktop(scratch, 640, 480)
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
