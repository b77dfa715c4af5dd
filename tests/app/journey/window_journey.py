"""The window's frame as a window manager sees it.

Reads the size hints the window gives the window manager (WM_NORMAL_HINTS):
a minimum of 5 by 3 times the height of "M" in the application's font, and
no maximum, so that a person can drag its edges and maximise it. Then
resizes it as a window manager does (a configure request) and presses F11
twice: full screen covers the screen, and the second press brings back the
window as it was. Last, two clicks and typing that reach the program while it
is stopped land each in its own field.

Usage: window_journey.py BUILD_DIR
"""

import os
import signal
import sys
import time

from Xlib import X, Xutil, display

import journey as j

# A size hint's maximum at or above this is none at all (the window system
# is handed "no maximum" as the largest size it takes).
NO_MAXIMUM = 16384


def size_hints(app):
    d = display.Display(app.desktop.display)
    try:
        window = d.create_resource_object("window", int(app.window))
        hints = window.get_wm_normal_hints()
        if hints is None:
            return None
        flags = hints.flags
        minimum = (hints.min_width, hints.min_height) if flags & Xutil.PMinSize else None
        maximum = (hints.max_width, hints.max_height) if flags & Xutil.PMaxSize else None
        return minimum, maximum
    finally:
        d.close()


class WindowManager:
    """What a window manager sees of a window's full-screen requests
    (_NET_WM_STATE client messages to the root window), and its answer."""

    def __init__(self, app):
        self.app = app
        self.d = display.Display(app.desktop.display)
        self.root = self.d.screen().root
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.state = self.d.intern_atom("_NET_WM_STATE")
        self.full = self.d.intern_atom("_NET_WM_STATE_FULLSCREEN")
        self.d.sync()

    def next_full_screen_request(self, timeout=j.STEP_TIMEOUT):
        """True for a request to enter full screen, False to leave it, None when none came."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            self.app.alive()
            while self.d.pending_events():
                e = self.d.next_event()
                if e.type != X.ClientMessage or e.client_type != self.state:
                    continue
                action, first, second = e.data[1][:3]
                if self.full in (first, second):
                    return action == 1
            time.sleep(j.POLL_INTERVAL)
        return None

    def place(self, x, y, width, height):
        window = self.d.create_resource_object("window", int(self.app.window))
        window.configure(x=x, y=y, width=width, height=height)
        self.d.sync()

    def close(self):
        self.d.close()


def body(t):
    save = t.save_area("window")
    app = t.start(save)
    app.wait_for("Register")

    t.step("the size hints: a minimum from the font, no maximum")
    minimum, maximum = app.wait_until_value("the minimum size hint", lambda: size_hints(app),
                                            lambda hints: hints is not None and hints[0] is not None)
    width, height = minimum
    # m is the height of "M" in whole pixels (a font's line height): the
    # minimum is 5 m by 3 m, for a font of the sizes the planner offers.
    t.expect(width % 5 == 0 and height * 5 == width * 3,
             f"the minimum {width} x {height} is 5 m x 3 m for one m")
    t.expect(12 <= width // 5 <= 40, f"m = {width // 5} px is the height of a line of text")
    t.expect(maximum is None or min(maximum) >= NO_MAXIMUM, f"no maximum ({maximum})")

    t.step("a resize as a window manager makes it")
    app.resize(900, 620)
    t.expect((app.width, app.height) == (900, 620), f"the window is 900 x 620 ({app.width} x {app.height})")
    app.wait_for("Register")
    app.save("login-900x620")
    app.resize(1024, 768)

    t.step("F11: full screen, and F11 again: the window as it was")
    # The X server has no window manager here: the journey stands in for
    # one, taking the program's requests to enter and leave full screen.
    wm = WindowManager(app)
    try:
        app.key("F11")
        t.expect(wm.next_full_screen_request() is True, "F11 asks for full screen")
        wm.place(0, 0, t.desktop.width, t.desktop.height)
        app.geometry()
        app.wait_for("Register")
        app.save("full-screen")
        app.key("F11")
        t.expect(wm.next_full_screen_request() is False, "F11 again asks to leave full screen")
        wm.place(128, 16, 1024, 768)
        app.wait_for("Register")
        shown = app.wait_still()
        app.save("windowed-again", shown)
        # A field paints what lies beneath it: none keeps a piece of the
        # full-screen layout (the login circle's red edge) once it has settled.
        for name in ("Email", "Password"):
            word = app.find(shown, name)
            t.expect(word is not None, f"the {name} field is shown")
            if word is None:
                continue
            # The band through the words' middle: the field's underline is red.
            middle = (word.top + word.bottom) // 2
            row = shown.convert("RGB").crop((word.left, word.top, word.left + 200, middle + 2))
            red = sum(1 for r, g, b in row.getdata() if r > 140 and g < 80 and b < 80)
            t.expect(red == 0, f"the {name} field holds no piece of another layout ({red} red pixels)")
    finally:
        wm.close()

    typing_gathered_in_one_frame(t, app)
    t.expect(app.close() == 0, "tovarin ended with 0")


def typing_gathered_in_one_frame(t, app):
    """Two clicks and the typing after each reach the program while it is
    stopped, as a loaded machine holds back its frames: the program takes
    them in together, and each word still lands in the field clicked before
    it (the password had gone into the email field, in the clear)."""
    t.step("a click on each field and the typing after it, gathered in one frame")
    shown = app.wait_still(region=(0, 0, app.width, app.height // 2))
    email, password = app.find(shown, "Email"), app.find(shown, "Password")
    if email is None or password is None:
        t.expect(False, f"the login fields are shown ({email}, {password})")
        return
    os.kill(app.proc.pid, signal.SIGSTOP)
    try:
        app.click(*email.centre)
        app.type("ann@example.org")
        app.click(*password.centre)
        app.type("secret123")
    finally:
        os.kill(app.proc.pid, signal.SIGCONT)
    app.wait_for("ann@example.org")
    # Its placeholder goes once the field holds text (a "password" is also
    # read in "Forgot password" below it).
    app.wait_for("Password", absent=True,
                 region=(password.left - 10, password.top - 6, password.right + 10, password.bottom + 6))
    typed = app.wait_still(region=(email.left - 20, email.top - 10, app.width, password.bottom + 10))
    app.save("typed-in-one-frame", typed)
    t.expect(app.find(typed, "ann@example.org") is not None, "the email field holds the email alone")
    t.expect(not any("secret" in j._norm(w.text) for w in app.words(typed)), "the password is shown nowhere")


if __name__ == "__main__":
    sys.exit(j.run("window", body))
