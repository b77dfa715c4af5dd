"""Drives the real Tovarin window as a person would.

A journey starts its own X server (Xvfb), our web service on a free loopback
port with its data in a scratch folder, and `tovarin` windowed on the packed
data file with a save area of its own, exactly as scripts/run starts it.
Everything after that goes through the X server only: real pointer and key
events (xdotool), screenshots of the window, and words read back from them
(tesseract). No script of the application is called directly.

Every step saves the window as a PNG in the journey's picture folder, so a
failing step leaves the pictures that show why.
"""

import collections
import datetime
import hashlib
import math
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageChops, ImageFilter

# How long a step may wait for the window to show what it expects. The
# window is drawn by the software OpenGL driver on a machine that may be
# running a whole test suite beside it, so waits are generous; a journey
# that passes never waits this long.
STEP_TIMEOUT = 90.0
POLL_INTERVAL = 0.25
# The window's software driver draws with this many threads rather than one
# per core: fewer threads to wake at each flush (bench/app_days/README.md).
RASTER_THREADS = "4"


class JourneyError(AssertionError):
    pass


# JOURNEY_DATE=YYYY-MM-DD (or YYYY-MM-DDTHH:MM) runs a journey as if on that
# day: the service and every tovarin it starts read a wall clock moved there
# by libfaketime, and the journey computes what it expects from the same day.
# The programs themselves hold no such switch. Unset, everything runs on the
# machine's own clock.
JOURNEY_DATE = "JOURNEY_DATE"
FAKETIME_LIBRARY = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"
# A day given without a time is run from its noon: the whole journey then
# lies on that day, whenever it is started.
FAKE_TIME_OF_DAY = datetime.time(12, 0)


# A journey started this close to midnight on the machine's clock would see
# the day change under it (its expectations are those of the day it began):
# it runs as if at that day's noon instead, on the same day.
LATE_START = datetime.timedelta(minutes=20)


def _journey_moment():
    """The local date and time the journey runs at, or None on the machine's clock."""
    text = os.environ.get(JOURNEY_DATE, "").strip()
    if not text:
        now = datetime.datetime.now()
        midnight = datetime.datetime.combine(now.date() + datetime.timedelta(days=1), datetime.time())
        if midnight - now <= LATE_START:
            return datetime.datetime.combine(now.date(), FAKE_TIME_OF_DAY)
        return None
    try:
        if "T" in text or " " in text:
            return datetime.datetime.fromisoformat(text.replace(" ", "T"))
        return datetime.datetime.combine(datetime.date.fromisoformat(text), FAKE_TIME_OF_DAY)
    except ValueError:
        raise JourneyError(f"{JOURNEY_DATE}={text!r} is no date (YYYY-MM-DD or YYYY-MM-DDTHH:MM)") from None


_MOMENT = _journey_moment()
# One offset for every program of the journey, taken once: programs started
# minutes apart then agree on the time, as the service's stamps need. Whole
# seconds, rounded up: the clock starts at the moment given, never just before
# it (the noon of a day, not the last second of the morning).
_CLOCK_OFFSET = None if _MOMENT is None else math.ceil(_MOMENT.timestamp() - time.time())


def today():
    """The day the journey runs on, as the programs see it."""
    if _MOMENT is None:
        return datetime.date.today()
    return (datetime.datetime.now() + datetime.timedelta(seconds=_CLOCK_OFFSET)).date()


def clock_env():
    """The environment that moves a program's wall clock to the journey's day
    (nothing on the machine's clock). Only the wall clock moves: the steady
    clock that frames and timeouts are measured on stays the machine's."""
    if _CLOCK_OFFSET is None:
        return {}
    if not os.path.exists(FAKETIME_LIBRARY):
        raise JourneyError(f"{JOURNEY_DATE} needs {FAKETIME_LIBRARY} (scripts/setup installs libfaketime)")
    preload = " ".join(p for p in (FAKETIME_LIBRARY, os.environ.get("LD_PRELOAD", "")) if p)
    return {"LD_PRELOAD": preload, "FAKETIME": f"{_CLOCK_OFFSET:+d}", "FAKETIME_DONT_FAKE_MONOTONIC": "1"}


def _free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def _print_tail(log, lines):
    """Prints the last lines of a log file still open for writing."""
    log.flush()
    with open(log.name, errors="replace") as f:
        for line in f.readlines()[-lines:]:
            print("  | " + line.rstrip(), flush=True)


class Desktop:
    """An X server of its own, of the given size."""

    def __init__(self, scratch, width=1280, height=800, name="xvfb"):
        self.width, self.height = width, height
        read_fd, write_fd = os.pipe()
        self._log = open(os.path.join(scratch, name + ".log"), "w")
        self._proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp",
             # By default the server resets when its last client hangs up, and
             # refuses connections while it does: a program started just after
             # the one before it closed would find no display.
             "-noreset"],
            pass_fds=(write_fd,), stdout=self._log, stderr=self._log)
        os.close(write_fd)
        number = b""
        with os.fdopen(read_fd, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    break
                number += chunk
        if not number.strip():
            raise JourneyError("the X server did not start (see xvfb.log)")
        self.display = ":" + number.decode().strip()

    def env(self):
        return {"DISPLAY": self.display}

    def print_log_tail(self, lines=40):
        print("--- the X server's log:", flush=True)
        _print_tail(self._log, lines)

    def close(self):
        self._proc.terminate()
        try:
            self._proc.wait(10)
        except subprocess.TimeoutExpired:
            self._proc.kill()
        self._log.close()


class Service:
    """tovarin-server on a free loopback port, its data in the scratch folder."""

    def __init__(self, build, scratch, name="service"):
        self.build = build
        self.data = os.path.join(scratch, name + "-data")
        os.makedirs(self.data, exist_ok=True)
        self.port = _free_port()
        self._out = open(os.path.join(scratch, name + ".out"), "w+")
        self.log_path = os.path.join(scratch, name + ".log")
        self._err = open(self.log_path, "w")
        self.binary = os.path.join(build, "server", "tovarin-server")
        # A free port is only free when it is asked for: another test started at
        # the same moment may take it before the service binds, so a start that
        # finds its port taken is tried again on another.
        for _ in range(self.PORT_TRIES):
            self._proc = subprocess.Popen([self.binary, "--listen", f"127.0.0.1:{self.port}", "--data", self.data],
                                          stdout=self._out, stderr=self._err, env={**os.environ, **clock_env()})
            if self._wait_listening():
                return
            if not self._port_was_taken():
                break
            self.port = _free_port()
        raise JourneyError(f"the web service did not start (see {name}.log)")

    PORT_TRIES = 5

    def _wait_listening(self):
        deadline = time.time() + 30
        while time.time() < deadline:
            self._out.seek(0)
            if "listening on" in self._out.read():
                return True
            if self._proc.poll() is not None:
                return False
            time.sleep(0.1)
        return False

    def _port_was_taken(self):
        if self._proc.poll() is None:
            return False
        self._err.flush()
        with open(self._err.name) as log:
            return f"127.0.0.1:{self.port}: Address already in use" in log.read()

    @property
    def address(self):
        return f"http://127.0.0.1:{self.port}"

    def admin(self, *args):
        """Runs `tovarin-server --data DIR admin ...` on this service's data."""
        done = subprocess.run([self.binary, "--data", self.data, "admin", *args], capture_output=True, text=True,
                              env={**os.environ, **clock_env()})
        if done.returncode != 0:
            raise JourneyError(f"tovarin-server admin {' '.join(args)} ended with {done.returncode}: "
                               f"{done.stderr.strip()}")
        return done.stdout

    def close(self):
        self._proc.terminate()
        try:
            self._proc.wait(10)
        except subprocess.TimeoutExpired:
            self._proc.kill()
        self._out.close()
        self._err.close()


def _xdotool(desktop, *args, check=True):
    result = subprocess.run(["xdotool", *map(str, args)], env={**os.environ, **desktop.env()},
                            capture_output=True, text=True)
    if check and result.returncode != 0:
        raise JourneyError(f"xdotool {' '.join(map(str, args))}: {result.stderr.strip()}")
    return result.stdout


class Word:
    def __init__(self, text, left, top, width, height, conf):
        self.text, self.left, self.top, self.width, self.height, self.conf = text, left, top, width, height, conf

    @property
    def centre(self):
        return (self.left + self.width // 2, self.top + self.height // 2)

    @property
    def right(self):
        return self.left + self.width

    @property
    def bottom(self):
        return self.top + self.height

    def __repr__(self):
        return f"{self.text!r}@({self.left},{self.top},{self.width}x{self.height})"


class CaretWatch:
    """Whether the pictures of a field's box, taken one after another since
    a click, show a blinking caret: the box comes back to a picture it showed
    before (the one from before the click too) after showing another. A look
    that only arrives (the hover fill drawn late, a row darkened) changes the
    box once and stays; only the caret goes and comes back by itself."""

    def __init__(self, before):
        self._shown = [before]

    def blinked(self, picture):
        """Takes the next picture; true once the box has come back to an earlier one."""
        if picture == self._shown[-1]:
            return False
        if picture in self._shown:
            return True
        self._shown.append(picture)
        return False


def ink(image):
    """The image's text as black on white, whatever the colours behind it.

    Each pixel's darkest and brightest channels are compared with the median
    of their neighbourhood (the local background): white captions on a red
    button, black ones on an olive button and dark text on a white page all
    become black ink on white, which tesseract reads far better than the
    window's own colours."""
    r, g, b = image.convert("RGB").split()
    darkest = ImageChops.darker(ImageChops.darker(r, g), b)
    brightest = ImageChops.lighter(ImageChops.lighter(r, g), b)
    # The darkest channel tells text from a light or coloured background; a
    # pixel darker than its background in its brightest channel as well is
    # dark text on a colour whose darkest channel is as low as the text's
    # (black on a course's olive, whose blue is nearly black).
    step = ImageChops.lighter(ImageChops.difference(darkest, darkest.filter(ImageFilter.MedianFilter(13))),
                              ImageChops.subtract(brightest.filter(ImageFilter.MedianFilter(13)), brightest))
    return step.point(lambda v: 0 if v > 60 else 255)


# The words read from the pictures read last, by the picture's bytes and the
# scale: a wait polls a window that mostly has not changed, and looks for
# several phrases in one picture, each of which would otherwise be read
# (inked, enlarged and put through tesseract) again. Tesseract reads the same
# picture the same way every time (one thread), so a kept reading is the one
# it would give.
_READINGS = collections.OrderedDict()
_READINGS_KEPT = 64


def read_words(image, scale=2):
    """The words tesseract reads in an image, with boxes in the image's pixels.

    The window's text is small and anti-aliased: it is made into ink (above)
    and enlarged before it is read. Each call returns words of its own, which
    the caller may move."""
    key = (image.mode, image.size, scale, hashlib.blake2b(image.tobytes(), digest_size=20).digest())
    reading = _READINGS.get(key)
    if reading is None:
        reading = _read_words_now(image, scale)
        _READINGS[key] = reading
        if len(_READINGS) > _READINGS_KEPT:
            _READINGS.popitem(last=False)
    else:
        _READINGS.move_to_end(key)
    return [Word(w.text, w.left, w.top, w.width, w.height, w.conf) for w in reading]


def _read_words_now(image, scale):
    picture = ink(image).resize((image.width * scale, image.height * scale), Image.BICUBIC)
    words = []
    with tempfile.NamedTemporaryFile(suffix=".png") as f:
        picture.save(f.name)
        out = subprocess.run(["tesseract", f.name, "-", "--psm", "11", "tsv"], capture_output=True,
                             text=True, env={**os.environ, "OMP_THREAD_LIMIT": "1"}).stdout
    for line in out.splitlines()[1:]:
        cols = line.split("\t")
        if len(cols) < 12 or not cols[11].strip():
            continue
        if float(cols[10]) < 20:
            continue
        left, top, width, height = (int(cols[i]) // scale for i in (6, 7, 8, 9))
        words.extend(_split_at_commas(Word(cols[11].strip(), left, top, width, height, float(cols[10]))))
    return words


def _split_at_commas(word):
    """The word as the words it holds when tesseract read two across a comma.

    A comma followed by a narrow space ("20, 2026") is sometimes read as one
    word ("20,2026"); on the screen the comma ends a word, so the parts are
    words of their own, each with its share of the box by its letters."""
    parts = re.findall(r"[^,]+,?|,", word.text)
    if len(parts) < 2:
        return [word]
    out, left = [], word.left
    for part in parts:
        width = max(1, round(word.width * len(part) / len(word.text)))
        out.append(Word(part, left, word.top, width, word.height, word.conf))
        left += width
    return out


def _distance(a, b):
    """Edits (insert, delete, change) that make a into b."""
    row = list(range(len(b) + 1))
    for i, ca in enumerate(a, 1):
        prev, row[0] = row[0], i
        for k, cb in enumerate(b, 1):
            prev, row[k] = row[k], min(row[k] + 1, row[k - 1] + 1, prev + (ca != cb))
    return row[-1]


def _same(read, wanted):
    """A word read as the wanted one: equal, or one letter off for words of five letters or more."""
    return read == wanted or (len(wanted) >= 5 and _distance(read, wanted) <= 1)


def _norm(text):
    return re.sub(r"[^a-z0-9]", "", text.lower())


def find_phrase(words, phrase):
    """The boxes of a phrase of one or more words read on one line, or None.

    Words are compared without case and punctuation; a phrase's words must
    follow each other left to right on about the same line."""
    wanted = [_norm(w) for w in phrase.split() if _norm(w)]
    if not wanted:
        return None
    for i, w in enumerate(words):
        if not _same(_norm(w.text), wanted[0]):
            continue
        chain = [w]
        for rest in wanted[1:]:
            last = chain[-1]
            nxt = [v for v in words if _same(_norm(v.text), rest) and abs(v.top - last.top) <= max(6, last.height // 2)
                   and 0 <= v.left - last.right <= max(3 * last.height, 40)]
            if not nxt:
                break
            chain.append(min(nxt, key=lambda v: v.left))
        if len(chain) == len(wanted):
            left = min(c.left for c in chain)
            top = min(c.top for c in chain)
            right = max(c.right for c in chain)
            bottom = max(c.bottom for c in chain)
            return Word(phrase, left, top, right - left, bottom - top, min(c.conf for c in chain))
    return None


def window_geometry(desktop, window):
    """Where a window's own top-left pixel lies on the screen, and its size.

    Asked of the X server: the window's origin translated to the root's
    coordinates. xdotool's getwindowgeometry adds the window's offset inside
    its parent to the parent's place, which under a window manager (the
    parent is its frame) counts the title bar twice: the window came out a
    title bar too low, and so did every click and picture."""
    from Xlib import display
    d = display.Display(desktop.display)
    try:
        own = d.create_resource_object("window", int(window))
        size = own.get_geometry()
        at = d.screen().root.translate_coords(own, 0, 0)
        return at.x, at.y, size.width, size.height
    finally:
        d.close()


class Tovarin:
    """The study planner in a window on a desktop, with a save area of its own."""

    def __init__(self, journey, save_area, args=(), desktop=None):
        self.journey = journey
        self.desktop = desktop or journey.desktop
        self.save_area = save_area
        build = journey.build
        # The file panels start in the home folder: one of the save area's
        # own, so that what a journey saves there stays in its scratch folder.
        self.home = os.path.join(save_area, "home")
        os.makedirs(self.home, exist_ok=True)
        env = {**os.environ, **self.desktop.env(), **clock_env(), "XDG_DATA_HOME": save_area,
               "XDG_CACHE_HOME": os.path.join(save_area, "cache"), "SDL_AUDIODRIVER": "dummy", "HOME": self.home}
        # The software driver's rasteriser threads, as the harness caps them
        # for headless runs, unless the caller names a count.
        env.setdefault("LP_NUM_THREADS", RASTER_THREADS)
        env.pop("WAYLAND_DISPLAY", None)
        self._log = open(os.path.join(journey.pictures, f"tovarin-{journey.next_run()}.log"), "w")
        self.proc = subprocess.Popen([os.path.join(build, "tovarin"), "-game",
                                      os.path.join(build, "tovarin-bundle", "game.ios"), *args],
                                     env=env, stdout=self._log, stderr=subprocess.STDOUT)
        self.window = None
        deadline = time.time() + STEP_TIMEOUT
        while time.time() < deadline and self.window is None:
            if self.proc.poll() is not None:
                raise JourneyError(f"tovarin ended at start with {self.proc.returncode}")
            ids = _xdotool(self.desktop, "search", "--onlyvisible", "--pid", self.proc.pid, check=False).split()
            if ids:
                self.window = ids[0]
            else:
                time.sleep(POLL_INTERVAL)
        if self.window is None:
            self._report_no_window()
            self.proc.kill()
            self.proc.wait()
            raise JourneyError("tovarin opened no window")
        self.geometry()

    def _report_no_window(self):
        """Prints what the program was doing when no window of its own came up:
        the end of its log, the desktop's windows, and where its threads stand."""
        print(f"--- tovarin (pid {self.proc.pid}) opened no window; the end of its log:", flush=True)
        _print_tail(self._log, 25)
        print("--- the desktop's windows:", flush=True)
        tree = subprocess.run(["xwininfo", "-root", "-children"], env={**os.environ, **self.desktop.env()},
                              capture_output=True, text=True) if shutil.which("xwininfo") else None
        if tree is not None:
            print(tree.stdout[-2000:], flush=True)
        for wid in _xdotool(self.desktop, "search", "--pid", self.proc.pid, check=False).split():
            print(f"  its window {wid} (not viewable)", flush=True)
        self.desktop.print_log_tail()
        self._print_threads()

    def _print_threads(self):
        """Prints where the program's threads stand (and their stacks when gdb is there)."""
        print("--- its threads:", flush=True)
        task = f"/proc/{self.proc.pid}/task"
        for tid in sorted(os.listdir(task)) if os.path.isdir(task) else []:
            try:
                with open(f"{task}/{tid}/stat") as f:
                    stat = f.read()
                with open(f"{task}/{tid}/wchan") as f:
                    wchan = f.read()
            except OSError:
                continue
            name = stat[stat.find("(") + 1:stat.rfind(")")]
            state = stat[stat.rfind(")") + 2:].split()[0]
            print(f"  {tid} {name} {state} {wchan}", flush=True)
        if shutil.which("gdb"):
            try:
                stacks = subprocess.run(["gdb", "-p", str(self.proc.pid), "-batch", "-nx",
                                         "-ex", "thread apply 1 bt 40", "-ex", "thread apply all bt 10"], capture_output=True, text=True, timeout=120)
            except subprocess.TimeoutExpired:
                return
            lines = [l for l in stacks.stdout.splitlines() if l.startswith(("#", "Thread"))]
            print("\n".join(lines[:160]), flush=True)

    def geometry(self):
        self.x, self.y, self.width, self.height = window_geometry(self.desktop, self.window)
        return self.x, self.y, self.width, self.height

    def screenshot(self):
        """The window's pixels as the X server holds them."""
        from PIL import ImageGrab
        self.geometry()
        whole = ImageGrab.grab(xdisplay=self.desktop.display)
        return whole.crop((self.x, self.y, self.x + self.width, self.y + self.height)).convert("RGB")

    def save(self, name, image=None):
        image = image or self.screenshot()
        path = os.path.join(self.journey.pictures, f"{self.journey.next_picture():02d}-{name}.png")
        image.save(path)
        return image, path

    # Input: window coordinates, moved to the desktop's.
    def pointer(self):
        """Where the pointer is on the desktop."""
        out = _xdotool(self.desktop, "getmouselocation", "--shell")
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(values["X"]), int(values["Y"])

    def _move_args(self, x, y):
        """xdotool's words that bring the pointer to the window point: none when
        it is there already, where `mousemove --sync` waits some 15 s for a
        motion that never comes (a second click on the same spot, a counter's
        arrow pressed again)."""
        target = (self.x + int(x), self.y + int(y))
        return [] if self.pointer() == target else ["mousemove", "--sync", *target]

    def move(self, x, y):
        args = self._move_args(x, y)
        if args:
            _xdotool(self.desktop, *args)

    def click(self, x, y, button=1, settle=0.35):
        self.move(x, y)
        time.sleep(0.1)
        _xdotool(self.desktop, "mousedown", button)
        time.sleep(0.12)
        _xdotool(self.desktop, "mouseup", button)
        time.sleep(settle)

    def press(self, x, y):
        """The left button pressed at the window point and held (see let_go)."""
        self.move(x, y)
        time.sleep(0.1)
        _xdotool(self.desktop, "mousedown", 1)

    def let_go(self, settle=0.35):
        """The left button released where the pointer is, at once."""
        _xdotool(self.desktop, "mouseup", 1)
        time.sleep(settle)

    def tap(self, x, y):
        """A click whose press and release leave in one go (one xdotool): on a
        loaded machine two processes apart make a long press, which a
        counter's arrow repeats."""
        _xdotool(self.desktop, *self._move_args(x, y), "click", 1)
        time.sleep(0.35)

    def double_click(self, x, y):
        self.move(x, y)
        _xdotool(self.desktop, "click", "--repeat", 2, "--delay", 80, 1)
        time.sleep(0.35)

    def resize(self, width, height):
        """Gives the window a new size as a window manager does when a person
        drags its edge (the X server resizes it and tells the program), and
        waits until the X server holds it."""
        _xdotool(self.desktop, "windowsize", "--sync", self.window, width, height)
        self.geometry()

    def drag(self, x1, y1, x2, y2, steps=12):
        self.move(x1, y1)
        _xdotool(self.desktop, "mousedown", 1)
        time.sleep(0.15)
        for i in range(1, steps + 1):
            self.move(x1 + (x2 - x1) * i / steps, y1 + (y2 - y1) * i / steps)
            time.sleep(0.04)
        time.sleep(0.15)
        _xdotool(self.desktop, "mouseup", 1)
        time.sleep(0.35)

    def type(self, text):
        _xdotool(self.desktop, "type", "--delay", 60, "--window", self.window, text)
        time.sleep(0.2)

    def click_until_changed(self, x, y, region, wait=20.0, tries=3, tap=False):
        """Clicks until the region's picture changes, and again when the wait
        passes with no change (a click that came before the control was
        there to take it). A click that was taken changes the region within
        the wait, so none is repeated. With tap, the press and release leave
        together (a counter's arrow repeats a long press)."""
        # The pointer rests there first, so that a hover look is no change.
        self.move(x, y)
        before = self.wait_still(quiet=0.5, timeout=10, region=region).crop(region)
        for _ in range(tries):
            if tap:
                self.tap(x, y)
            else:
                self.click(x, y)
            deadline = time.time() + wait
            while time.time() < deadline:
                self.alive()
                if self.screenshot().crop(region).tobytes() != before.tobytes():
                    return
                time.sleep(POLL_INTERVAL)
        raise JourneyError(f"a click at ({x}, {y}) changed nothing in {region}")

    def focus(self, word, wait=20.0, tries=3):
        """Clicks the text field that shows the word (its placeholder or its
        text) until the field shows it has the keys, as a person waits for
        the caret: it blinks in the box around the word. A change of the box
        alone is no such sign. A field under the pointer takes the same fill
        as a focused one, and its row may darken: on a loaded machine the
        look the pointer brings can be drawn after the wait for a still box,
        pass for the click, and the keys typed then go to a field that never
        took it (with no second click, since the box did change). When the
        caret does not blink within the wait, the field is clicked again."""
        box = (max(0, word.left - 8), max(0, word.top - 6), min(self.width, word.right + 8),
               min(self.height, word.bottom + 6))
        # The pointer rests there first, so that its look is in the picture from before.
        self.move(*word.centre)
        before = self.wait_still(quiet=0.5, timeout=10, region=box).crop(box)
        for _ in range(tries):
            self.click(*word.centre)
            caret = CaretWatch(before.tobytes())
            deadline = time.time() + wait
            while time.time() < deadline:
                self.alive()
                if caret.blinked(self.screenshot().crop(box).tobytes()):
                    return
                time.sleep(POLL_INTERVAL)
        raise JourneyError(f"the field at {word.centre} never showed a blinking caret after {tries} clicks")

    def fill(self, label, text):
        """Clicks the field the label names and, once it has the keys, types into it."""
        self.focus(self.wait_for(label))
        self.type(text)

    def register(self, first_name, last_name, email, password):
        """Registers a new account on the login screen's two pages and finishes."""
        self.fill("Email", email)
        self.fill("Password", password)
        self.save("login-typed")
        self.click_word("Register")
        self.wait_for("First name")
        self.save("register-page")
        self.fill("First name", first_name)
        self.fill("Last name", last_name)
        self.fill("Repeat password", password)
        self.click_word("Create User")
        self.wait_for("Finish")
        self.save("account-created")
        self.click_word("Finish")

    def saved_account(self, name, timeout=STEP_TIMEOUT):
        """The box of a saved account on the login screen, read from a picture
        of that screen. The screen before it (the month view after an import
        or Switch Users) shows the account's name too, in its account
        selector: a box read there lies where the login screen has nothing,
        and a press on it is no press on the account."""
        holder = {}

        def shown(image):
            if self.find(image, "Register") is None:
                return False
            holder["found"] = self.find(image, name)
            return holder["found"] is not None
        self.wait_until(f"{name!r} on the login screen", shown, timeout)
        return holder["found"]

    def key(self, *names):
        for name in names:
            _xdotool(self.desktop, "key", "--delay", 60, "--window", self.window, name)
            time.sleep(0.15)

    def click_word(self, phrase, timeout=STEP_TIMEOUT, region=None, dx=0, dy=0):
        """Waits until a phrase is read in the window (or the region of it) and clicks its middle."""
        word = self.wait_for(phrase, timeout=timeout, region=region)
        cx, cy = word.centre
        self.click(cx + dx, cy + dy)
        return word

    # Waiting for what the window shows.
    def words(self, image=None, region=None, scale=2):
        image = image or self.screenshot()
        if region:
            words = read_words(image.crop(region), scale)
            for w in words:
                w.left += region[0]
                w.top += region[1]
            return words
        return read_words(image, scale)

    def find(self, image, phrase, region=None):
        """The phrase's box in the image, read at twice the size and, failing that, three times."""
        for scale in (2, 3):
            found = find_phrase(self.words(image, region, scale), phrase)
            if found is not None:
                return found
        return None

    def wait_for(self, phrase, timeout=STEP_TIMEOUT, region=None, absent=False):
        """The phrase's box once the window shows it (or, absent=True, once it is gone)."""
        deadline = time.time() + timeout
        last = []
        while True:
            self.alive()
            image = self.screenshot()
            found = self.find(image, phrase, region)
            if (found is None) == absent:
                return found
            last = self.words(image, region)
            if time.time() > deadline:
                self.save("timeout-" + _norm(phrase)[:30], image)
                state = "still shows" if absent else "never showed"
                raise JourneyError(f"the window {state} {phrase!r}; read: {' '.join(w.text for w in last)[:600]}")
            time.sleep(POLL_INTERVAL)

    def wait_for_any(self, phrases, timeout=STEP_TIMEOUT):
        """The first of the phrases the window shows (the earliest in the list when several are)."""
        holder = {}

        def shown(image):
            for phrase in phrases:
                found = self.find(image, phrase)
                if found is not None:
                    holder["found"] = found
                    return True
            return False
        self.wait_until(" or ".join(phrases), shown, timeout)
        return holder["found"]

    def shows(self, phrase, region=None):
        """Whether the window shows the phrase now."""
        return self.find(self.screenshot(), phrase, region) is not None

    def wait_for_image(self, phrase, timeout=STEP_TIMEOUT):
        """The window's picture once it shows the phrase."""
        holder = {}

        def shown(image):
            holder["image"] = image
            return self.find(image, phrase) is not None
        self.wait_until(phrase, shown, timeout)
        return holder["image"]

    def wait_until(self, what, predicate, timeout=STEP_TIMEOUT):
        """Polls screenshots until predicate(image) holds."""
        deadline = time.time() + timeout
        while True:
            self.alive()
            image = self.screenshot()
            if predicate(image):
                return image
            if time.time() > deadline:
                self.save("timeout-" + _norm(what)[:30], image)
                raise JourneyError(f"the window never showed {what}")
            time.sleep(POLL_INTERVAL)

    def wait_until_value(self, what, read, holds, timeout=STEP_TIMEOUT):
        """Polls read() until holds(value); returns that value."""
        deadline = time.time() + timeout
        while True:
            self.alive()
            value = read()
            if holds(value):
                return value
            if time.time() > deadline:
                self.save("timeout-" + _norm(what)[:30])
                raise JourneyError(f"never {what} (last: {value})")
            time.sleep(POLL_INTERVAL)

    def wait_still(self, quiet=0.8, timeout=STEP_TIMEOUT, region=None):
        """Waits until two screenshots quiet seconds apart are the same (animations
        done), in the region when one is given: a field's blinking caret
        elsewhere never lets the whole window be still."""
        deadline = time.time() + timeout

        def part(image):
            return (image.crop(region) if region else image).tobytes()
        before = self.screenshot()
        while True:
            time.sleep(quiet)
            now = self.screenshot()
            if part(now) == part(before):
                return now
            if time.time() > deadline:
                return now
            before = now

    def alive(self):
        if self.proc.poll() is not None:
            raise JourneyError(f"tovarin ended with {self.proc.returncode} (see its log)")

    def request_close(self):
        """Sends the window the close request a window manager sends when its close box is clicked."""
        from Xlib import X, display, protocol
        d = display.Display(self.desktop.display)
        try:
            window = d.create_resource_object("window", int(self.window))
            protocols = d.intern_atom("WM_PROTOCOLS")
            delete = d.intern_atom("WM_DELETE_WINDOW")
            event = protocol.event.ClientMessage(window=window, client_type=protocols,
                                                 data=(32, [delete, X.CurrentTime, 0, 0, 0]))
            window.send_event(event, event_mask=X.NoEventMask)
            # A round trip before the connection closes: the X server drops
            # the requests of a client whose socket it finds hung up before
            # it has read them, so a flush alone loses the request now and then.
            d.sync()
        finally:
            d.close()

    def close(self, timeout=60):
        """Closes the window as a person does (its close box), then waits for the program to end."""
        if self.proc.poll() is None:
            self.request_close()
            try:
                self.proc.wait(timeout)
            except subprocess.TimeoutExpired:
                print(f"--- tovarin (pid {self.proc.pid}) did not end after a close request; the end of its log:",
                      flush=True)
                _print_tail(self._log, 25)
                self._print_threads()
                self.proc.kill()
                self.proc.wait()
                raise JourneyError("tovarin did not end after a close request")
        self._log.close()
        return self.proc.returncode


class Journey:
    """One journey: a desktop, a service, pictures, and save areas made on demand."""

    def __init__(self, name, build, width=1280, height=800):
        self.name = name
        self.started = time.time()
        if _MOMENT is not None:
            why = JOURNEY_DATE if os.environ.get(JOURNEY_DATE, "").strip() else "started just before midnight"
            print(f"[{name}] run as if on {_MOMENT:%A %Y-%m-%d %H:%M} ({why})", flush=True)
        self.build = os.path.abspath(build)
        self.scratch = tempfile.mkdtemp(prefix=f"journey-{name}-")
        # JOURNEY_PICTURES moves the pictures (runs side by side need a folder each).
        self.pictures = os.path.join(os.environ.get("JOURNEY_PICTURES") or os.path.join(self.build, "journey-pictures"),
                                     name)
        shutil.rmtree(self.pictures, ignore_errors=True)
        os.makedirs(self.pictures)
        self._pictures = 0
        self._runs = 0
        self.desktop = Desktop(self.scratch, width, height)
        self.service = Service(self.build, self.scratch)
        self.apps = []
        self.desktops = []
        self.failures = []

    def save_at_failure(self):
        """A picture of each window still open, as it stood when the journey failed."""
        for app in self.apps:
            try:
                if app.proc.poll() is None:
                    app.save("at-failure")
            except Exception as e:  # the window may be gone: the failure is what matters
                print(f"[{self.name}] no picture at the failure: {e}", flush=True)

    def next_picture(self):
        self._pictures += 1
        return self._pictures

    def next_run(self):
        self._runs += 1
        return self._runs

    def save_area(self, name):
        """A fresh save area whose UserDefaults.ini points Tovarin at the journey's service."""
        root = os.path.join(self.scratch, "save-" + name)
        area = os.path.join(root, "org.tovarin.planner")
        os.makedirs(area, exist_ok=True)
        with open(os.path.join(area, "UserDefaults.ini"), "w") as f:
            f.write(f"service_address={self.service.address}\n")
        return root

    def start(self, save_area, args=(), desktop=None):
        """Tovarin on a save area, on the journey's desktop or another one
        (two programs whose windows must both be seen each have a desktop)."""
        app = Tovarin(self, save_area, args, desktop)
        self.apps.append(app)
        return app

    def another_desktop(self, name):
        """A second X server of the journey's size, closed with the journey."""
        desktop = Desktop(self.scratch, self.desktop.width, self.desktop.height, name)
        self.desktops.append(desktop)
        return desktop

    def step(self, text):
        # The seconds since the journey began: a slow step shows in the log.
        print(f"[{self.name}] {time.time() - self.started:6.1f} s  {text}", flush=True)

    def expect(self, condition, what):
        """Records a failed check and goes on, so one run shows every fault of a journey."""
        if not condition:
            print(f"[{self.name}] FAILED CHECK: {what}", flush=True)
            self.failures.append(what)
        return condition

    def expect_words(self, app, image, phrases, region=None):
        """Each phrase must be read in the image (or its region)."""
        for phrase in phrases:
            if app.find(image, phrase, region) is None:
                words = app.words(image, region)
                self.expect(False, f"{phrase!r} is shown (read: {' '.join(w.text for w in words)[:300]})")

    def close(self):
        for app in self.apps:
            if app.proc.poll() is None:
                app.proc.kill()
                app.proc.wait()
        self.service.close()
        # The service's log stays with the pictures: what it stored and when.
        log = os.path.join(self.scratch, "service.log")
        if os.path.exists(log):
            shutil.copy(log, os.path.join(self.pictures, "service.log"))
        for desktop in self.desktops:
            desktop.close()
        self.desktop.close()
        shutil.rmtree(self.scratch, ignore_errors=True)


def run(name, body):
    """Runs a journey body(journey) with the build folder from argv[1]; exit 1 on failure."""
    if len(sys.argv) < 2:
        print(f"usage: {sys.argv[0]} BUILD_DIR", file=sys.stderr)
        return 2
    journey = Journey(name, sys.argv[1])
    try:
        body(journey)
        if journey.failures:
            raise JourneyError(f"{len(journey.failures)} check(s) failed: " + "; ".join(journey.failures))
    except JourneyError as e:
        journey.save_at_failure()
        print(f"FAIL [{name}]: {e}\npictures: {journey.pictures}", flush=True)
        return 1
    finally:
        journey.close()
    print(f"ok [{name}] pictures: {journey.pictures}")
    return 0
