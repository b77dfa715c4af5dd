#!/usr/bin/python3
"""The marking view opened in a real window, as a teacher opens it, for one or more builds.

One desktop (Xvfb, software OpenGL) and one tovarin-server (the first
build's) hold a teacher and her class: the teacher registers through the
first build's login screen and is made a teacher; her students and their
course files are made on the service with the requests the application sends
(create_student, then each student's course files and sidebar colour file
uploaded). Each round starts every build's `tovarin` in turn (the order
reversed every other round) on a fresh copy of the teacher's save area: it
signs in, opens the Students tab and waits until the dashboard stands still
on its schedule (the students' files downloaded from the service). Then the
pointer rests on "Assignments" and a click (press and release through the
X server's test extension) opens the marking view; the window is read back
until it has not changed for two seconds. Measured from the release:

- drawn_ms: the first picture that differs from the last one by at most
  two levels in any channel (repeated drawing of widgets into their panel
  may still move an edge pixel a level or two after that);
- final_ms: the first picture equal to the last one;
- cpu_ms: the CPU time of the program (all its threads, the OpenGL
  driver's included) and of the X server from the release to the drawn
  picture; rest_ms: the same over the whole wait (two seconds of standing
  still included), which tells whether the window rests once drawn.

Then Progress the same way (for comparison), then Assignments again (a
second opening). Prints every measurement and the medians, with the load.

    bench/app_dashboard/marking_window.py --rounds 3 --class 33x1x3 /tmp/before build
    bench/app_dashboard/marking_window.py --rounds 3 --class 30x4x50 /tmp/before build

A build is a folder holding `tovarin`, `tovarin-bundle/game.ios` and
`server/tovarin-server` (a build folder, or a copy of those three).
"""
import argparse
import json
import os
import shutil
import statistics
import struct
import sys
import time
import urllib.request

from PIL import Image, ImageChops
from Xlib import X, display as xdisplay
from Xlib.ext import xtest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "app", "journey"))
import journey as j  # noqa: E402
import teacher_journey as tj  # noqa: E402

TEACHER, PASSWORD, NAME = "grace.hopper@example.org", "compiler1", "Grace Hopper"
ACCESS_KEY = "gNSWPH8prVqsUeQCtDR3zzX6hqo35uwZqxZOOHjkJQQrkaPehMvbfr"
QUIET = 2.0  # seconds without a change that end a measurement
TOLERANCE = 2  # levels a "drawn" picture may still differ from the last
TIMEOUT = 60.0
TICK = os.sysconf("SC_CLK_TCK")


def post(service, path, fields):
    body = "&".join(f"{k}={v}" for k, v in fields) + "&key=" + ACCESS_KEY
    request = urllib.request.Request(service.address + path, data=body.encode(), method="POST")
    with urllib.request.urlopen(request, timeout=60) as reply:
        return reply.read().decode()


def escaped(text):
    """The application's escaping of the four characters a form body reserves."""
    for plain, escape in (("&", "QwErTy[AND]"), ("=", "QwErTy[EQUALS]"), ("+", "QwErTy[PLUS]"),
                          ("%", "QwErTy[PERCENT]")):
        text = text.replace(plain, escape)
    return text


def written_flags(flags):
    """A list of done flags as the list built-ins write it (version 303, then kind 13 and value per flag)."""
    data = struct.pack("<ii", 303, len(flags))
    for flag in flags:
        data += struct.pack("<id", 13, 1.0 if flag else 0.0)
    return data.hex().upper()


def course_text(course, count, today):
    """A course of `count` assignments planned around today, every other done, one in three graded."""
    content = {}
    for m in range(count):
        content[str(m)] = [f"Assignment {m}", "Read and answer", 60, today - 10 + m, 0 if m % 5 == 0 else 1,
                           written_flags([m % 2 == 1]), -1, 0, "", 60 + m % 40 if m % 3 == 0 else -1, "",
                           today - count // 2 + m]
    return json.dumps({"sync_time": [202600000200],
                       "settings": {"main": [f"Course {course}", today - 30, today + 60, "automatic", "1111100", 3,
                                             16711680, False, "", 0]},
                       "content": content}, separators=(",", ":"))


def make_class(service, students, courses, assignments):
    today = int(time.time() // 86400) + 25569  # days since 30 December 1899
    account = f"{TEACHER}({PASSWORD})"
    for s in range(students):
        email = f"{TEACHER}#s{s:02d}"
        reply = post(service, "/php/students.php?", [("action", "create_student"), ("account", account),
                                                    ("teacher", TEACHER), ("email", email), ("welcome", "")])
        created = f"CREATE_STUDENT:DONE{email}|"
        if not reply.startswith(created):
            raise j.JourneyError(f"create_student: {reply[:200]}")
        student = f"{email}({reply[len(created):]})"
        files = {f"c{c}.course": course_text(c, assignments, today) for c in range(courses)}
        files["ccs.info"] = json.dumps({"sync_time": [202600000100], "order": [f"c{c}" for c in range(courses)],
                                        "colors": [4000 * s + 255 * (c + 1) for c in range(courses)]})
        for name, text in files.items():
            reply = post(service, "/php/sync.php?", [("action", "upload"), ("url", f"{student}/{name}"),
                                                     ("text", escaped(text))])
            if reply != f"UPLOADED:{name}":
                raise j.JourneyError(f"upload {name}: {reply[:200]}")


def cpu_seconds(pids):
    total = 0
    for pid in pids:
        try:
            tasks = os.listdir(f"/proc/{pid}/task")
        except OSError:
            continue
        for tid in tasks:
            try:
                with open(f"/proc/{pid}/task/{tid}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            total += int(fields[11]) + int(fields[12])
    return total / TICK


class Window:
    """The program's window read back and clicked through the X server, without helper processes."""

    def __init__(self, app, xvfb_pid):
        self.app = app
        self.display = xdisplay.Display(app.desktop.display)
        self.root = self.display.screen().root
        self.pids = [app.proc.pid, xvfb_pid]

    def picture(self):
        x, y, w, h = self.app.x, self.app.y, self.app.width, self.app.height
        data = self.root.get_image(x, y, w, h, X.ZPixmap, 0xFFFFFFFF).data
        return Image.frombytes("RGB", (w, h), data, "raw", "BGRX")

    def click_and_watch(self):
        """Clicks where the pointer is and reads the window until it stands still."""
        xtest.fake_input(self.display, X.ButtonPress, 1)
        self.display.sync()
        time.sleep(0.05)
        cpu0 = cpu_seconds(self.pids)
        xtest.fake_input(self.display, X.ButtonRelease, 1)
        self.display.sync()
        start = time.monotonic()
        shots, previous, changed = [], None, start
        while time.monotonic() - changed < QUIET and time.monotonic() - start < TIMEOUT:
            image = self.picture()
            now = time.monotonic()
            data = image.tobytes()
            if data != previous:
                shots.append((now - start, image, cpu_seconds(self.pids) - cpu0))
                previous, changed = data, now
            time.sleep(0.005)
        rest = cpu_seconds(self.pids) - cpu0
        final = shots[-1][1]
        drawn = next(s for s in shots
                     if max(high for _, high in ImageChops.difference(s[1], final).getextrema()) <= TOLERANCE)
        exact = next(s for s in shots if s[1].tobytes() == final.tobytes())
        return {"drawn_ms": 1000 * drawn[0], "final_ms": 1000 * exact[0], "cpu_ms": 1000 * drawn[2],
                "rest_ms": 1000 * rest, "pictures": len(shots)}, drawn[1]


def point_at(app, word):
    app.move(*word.centre)
    time.sleep(0.5)


def one_session(t, build, template, xvfb_pid, keep_pictures):
    area = os.path.join(t.scratch, "session")
    shutil.rmtree(area, ignore_errors=True)
    shutil.copytree(template, area)
    t.build = os.path.abspath(build)
    app = tj.sign_in_saved(t, area, NAME, TEACHER, PASSWORD)
    tab = app.wait_for("Students", region=(500, 20, app.width, 80))
    app.click(*tab.centre)
    app.wait_for("Schedule")
    app.wait_still(quiet=1.5)
    window = Window(app, xvfb_pid)
    buttons = (200, 70, app.width, 130)
    results = {}
    for label, caption in (("assignments", "Assignments"), ("progress", "Progress"),
                           ("assignments_again", "Assignments")):
        point_at(app, app.wait_for(caption, region=buttons))
        results[label], picture = window.click_and_watch()
        if keep_pictures:
            app.save(f"{label}-{os.path.basename(build.rstrip('/'))}", picture)
        app.wait_still(quiet=1.0)
    tj.close(t, app)
    return results


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--class", dest="size", default="33x1x3",
                        help="students x courses x assignments per course (default 33x1x3)")
    parser.add_argument("builds", nargs="+")
    args = parser.parse_args()
    students, courses, assignments = (int(n) for n in args.size.split("x"))
    t = j.Journey("marking-window", args.builds[0])
    results = {b: [] for b in args.builds}
    loads = []
    try:
        t.step("the teacher registers and is made a teacher; her class is made on the service")
        area = t.save_area("teacher")
        app = t.start(area)
        app.register("Grace", "Hopper", TEACHER, PASSWORD)
        app.wait_for("Sunday")
        tj.make_teacher(t, TEACHER)
        tj.close(t, app)
        template = os.path.join(t.scratch, "teacher-template")
        shutil.copytree(area, template)
        make_class(t.service, students, courses, assignments)
        xvfb_pid = t.desktop._proc.pid
        for r in range(args.rounds):
            order = args.builds if r % 2 == 0 else list(reversed(args.builds))
            for build in order:
                loads.append(os.getloadavg()[0])
                measured = one_session(t, build, template, xvfb_pid, keep_pictures=r == 0)
                results[build].append(measured)
                print(f"round {r + 1} {build}: " + "; ".join(
                    f"{label} drawn {m['drawn_ms']:.0f} ms (final {m['final_ms']:.0f}), cpu {m['cpu_ms']:.0f} ms, "
                    f"over the wait {m['rest_ms']:.0f} ms" for label, m in measured.items()), flush=True)
        if t.failures:
            raise j.JourneyError("; ".join(t.failures))
    finally:
        t.close()
    print(f"class {args.size}: load average {min(loads):.1f} to {max(loads):.1f}; pictures in {t.pictures}")
    for build, rows in results.items():
        for label in rows[0]:
            median = {key: statistics.median(row[label][key] for row in rows) for key in rows[0][label]}
            print(f"{build} {label}: median drawn_ms {median['drawn_ms']:.0f}, final_ms {median['final_ms']:.0f}, "
                  f"cpu_ms {median['cpu_ms']:.0f}, rest_ms {median['rest_ms']:.0f}")


if __name__ == "__main__":
    main()
