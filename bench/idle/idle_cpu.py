#!/usr/bin/python3
"""CPU time of a resting Tovarin window, for one or more builds, interleaved.

Each round starts every build in turn (the order reversed every other round)
on a desktop of its own (Xvfb, software OpenGL) with our service, exactly as
the journeys do, and reads the process's CPU time (user + system of every
thread, /proc/PID/stat) over the given seconds with no input, after the
window settled (6 s), on four screens:

- the login screen (its caret blinking in the Email field);
- the month view, right after registering a new account;
- the week view of that account;
- the dashboard: the service makes the account a teacher's, the program is
  closed and signs in again from the saved account, which opens a teacher's
  dashboard.

Prints, per build and screen, the CPU share of one core of each round and
their median, with the machine's load; each screen's last picture is saved
with the journeys' pictures.

    bench/idle/idle_cpu.py --seconds 20 --rounds 3 /work/main/build build
"""
import argparse
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "app", "journey"))
import journey as j  # noqa: E402
import teacher_journey as tj  # noqa: E402

SETTLE_SECONDS = 6.0
ATTEMPTS = 3
TICKS = os.sysconf("SC_CLK_TCK")
SCREENS = ("login", "month", "week", "dashboard")
EMAIL = "idle.teacher@example.org"
PASSWORD = "resting1"
NAME = ("Idle", "Teacher")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # utime and stime are fields 14 and 15; the text after ")" starts at field 3.
    return (int(fields[11]) + int(fields[12])) / TICKS


def rest(app, name, seconds):
    """The pointer out of the way, the window settled, then its share of a core."""
    app.move(app.width - 2, app.height - 2)
    time.sleep(SETTLE_SECONDS)
    pid = app.proc.pid
    c0, t0 = cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    c1, t1 = cpu_seconds(pid), time.monotonic()
    app.save(f"{name}-resting")
    return 100.0 * (c1 - c0) / (t1 - t0)


def one_round(build, seconds):
    journey = j.Journey("idle", build)
    shares = {}
    try:
        area = journey.save_area("idle")
        app = journey.start(area)
        app.wait_for("Register")
        shares["login"] = rest(app, "login", seconds)
        app.register(*NAME, EMAIL, PASSWORD)
        app.wait_for("Sunday")
        shares["month"] = rest(app, "month", seconds)
        app.click_word("Week")
        app.wait_for("Thursday")
        shares["week"] = rest(app, "week", seconds)
        tj.make_teacher(journey, EMAIL)
        tj.close(journey, app)
        app = tj.sign_in_saved(journey, area, " ".join(NAME), EMAIL, PASSWORD)
        app.wait_for("Students", region=(500, 20, app.width, 80))
        shares["dashboard"] = rest(app, "dashboard", seconds)
        if journey.failures:
            raise j.JourneyError("; ".join(journey.failures))
        return shares
    finally:
        journey.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--seconds", type=float, default=20.0)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("builds", nargs="+")
    args = parser.parse_args()
    results = {b: {s: [] for s in SCREENS} for b in args.builds}
    loads = []
    for r in range(args.rounds):
        order = args.builds if r % 2 == 0 else list(reversed(args.builds))
        for build in order:
            loads.append(os.getloadavg()[0])
            # Words are read back from the window; a misread step is tried again.
            for attempt in range(ATTEMPTS):
                try:
                    shares = one_round(build, args.seconds)
                    break
                except j.JourneyError as e:
                    if attempt == ATTEMPTS - 1:
                        raise
                    print(f"round {r + 1} {build}: tried again ({e})", flush=True)
            for s in SCREENS:
                results[build][s].append(shares[s])
            print(f"round {r + 1} {build}: " + "  ".join(f"{s} {shares[s]:.1f}%" for s in SCREENS), flush=True)
    print(f"\nCPU share of one core while resting ({args.seconds:g} s each, {args.rounds} rounds, "
          f"load {min(loads):.1f}-{max(loads):.1f})")
    print("| build | " + " | ".join(SCREENS) + " |")
    print("|---|" + "---|" * len(SCREENS))
    for build in args.builds:
        row = results[build]
        cells = [f"{statistics.median(row[s]):.1f}% ({', '.join(f'{v:.1f}' for v in row[s])})" for s in SCREENS]
        print(f"| {build} | " + " | ".join(cells) + " |")


if __name__ == "__main__":
    main()
