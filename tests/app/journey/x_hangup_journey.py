"""Why a window under Xvfb now and then seemed to stop taking events.

A driver that sends a request (a close request, a pointer move, a key) on a
connection of its own and hangs up right after flushing it loses the
request now and then: the X server drops what a client sent when it finds
the client's socket closed before it has read it. The window that was to
receive it never hears of it, so the program looks deaf. A round trip before
hanging up (XSync; xdotool's XCloseDisplay makes one) delivers every request.

This sends client messages to a plain window of its own, each from a new
connection, both ways: every one sent with a round trip must arrive; those
sent with a flush only are counted (on this kind of machine about one in
seven to fifteen is lost).

Usage: x_hangup_journey.py BUILD_DIR (the build is not used)
"""

import sys
import tempfile
import time

from Xlib import X, display, protocol

import journey as j

SENDS = 200


def send_all(desktop, window_id, atom, round_trip):
    for i in range(SENDS):
        d = display.Display(desktop.display)
        window = d.create_resource_object("window", window_id)
        event = protocol.event.ClientMessage(window=window, client_type=atom, data=(32, [i, 0, 0, 0, 0]))
        window.send_event(event, event_mask=X.NoEventMask)
        d.sync() if round_trip else d.flush()
        d.close()


def received(receiver, atom, expected):
    """The messages the window's client has received once the server is idle."""
    got = 0
    deadline = time.time() + 10
    while time.time() < deadline:
        receiver.sync()
        while receiver.pending_events():
            e = receiver.next_event()
            if e.type == X.ClientMessage and e.client_type == atom:
                got += 1
        if got >= expected:
            break
        time.sleep(0.2)
    return got


def main():
    desktop = j.Desktop(tempfile.mkdtemp(prefix="journey-x-hangup-"))
    try:
        receiver = display.Display(desktop.display)
        screen = receiver.screen()
        window = screen.root.create_window(0, 0, 10, 10, 0, screen.root_depth)
        window.map()
        atom = receiver.intern_atom("JOURNEY_PING")
        receiver.sync()
        send_all(desktop, window.id, atom, round_trip=False)
        flushed = received(receiver, atom, SENDS)
        send_all(desktop, window.id, atom, round_trip=True)
        synced = received(receiver, atom, SENDS)
        print(f"sent with a flush only: {flushed} of {SENDS} arrived; with a round trip: {synced} of {SENDS}")
        if synced != SENDS:
            print("FAIL [x-hangup]: requests sent with a round trip were lost")
            return 1
        print("ok [x-hangup]")
        return 0
    finally:
        desktop.close()


if __name__ == "__main__":
    sys.exit(main())
