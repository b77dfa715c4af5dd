#!/usr/bin/python3
"""CPU time of a resting Tovarin window, for one or more builds, interleaved.

Each round starts every build in turn (the order reversed every other round)
on a desktop of its own (Xvfb, software OpenGL) with our service, exactly as
the journeys do: it waits for the login screen, lets the window settle (6 s), and
reads the process's CPU time (user + system, /proc/PID/stat) over the given
seconds with no input; then registers an account, waits for the month view
and measures it the same way. Prints, per build and screen, the CPU share of
one core of each round and their median, with the machine's load.

    bench/idle/idle_cpu.py --seconds 10 --rounds 3 /work/main/build build
"""
import argparse
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "app", "journey"))
import journey as j  # noqa: E402
import student_journey  # noqa: E402

SETTLE_SECONDS = 6.0
ATTEMPTS = 3
TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # utime and stime are fields 14 and 15; the text after ")" starts at field 3.
    return (int(fields[11]) + int(fields[12])) / TICKS


def share(pid, seconds):
    c0, t0 = cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    c1, t1 = cpu_seconds(pid), time.monotonic()
    return 100.0 * (c1 - c0) / (t1 - t0)


def one_round(build, seconds):
    journey = j.Journey("idle", build)
    try:
        app = journey.start(journey.save_area("idle"))
        app.wait_for("Register")
        time.sleep(SETTLE_SECONDS)
        login = share(app.proc.pid, seconds)
        student_journey.register(app)
        app.wait_for("Sunday")
        app.move(app.width - 2, app.height - 2)
        time.sleep(SETTLE_SECONDS)
        month = share(app.proc.pid, seconds)
        app.save("month-view-resting")
        return login, month
    finally:
        journey.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("builds", nargs="+")
    args = parser.parse_args()
    results = {b: {"login": [], "month": []} for b in args.builds}
    loads = []
    for r in range(args.rounds):
        order = args.builds if r % 2 == 0 else list(reversed(args.builds))
        for build in order:
            loads.append(os.getloadavg()[0])
            # Words are read back from the window; a misread step is tried again.
            for attempt in range(ATTEMPTS):
                try:
                    login, month = one_round(build, args.seconds)
                    break
                except j.JourneyError as e:
                    if attempt == ATTEMPTS - 1:
                        raise
                    print(f"round {r + 1} {build}: tried again ({e})", flush=True)
            results[build]["login"].append(login)
            results[build]["month"].append(month)
            print(f"round {r + 1} {build}: login {login:.1f}%  month {month:.1f}%", flush=True)
    print(f"\nCPU share of one core while resting ({args.seconds:g} s each, {args.rounds} rounds, "
          f"load {min(loads):.1f}-{max(loads):.1f})")
    print("| build | login screen | month view |")
    print("|---|---|---|")
    for build in args.builds:
        row = results[build]
        cells = [f"{statistics.median(row[s]):.1f}% ({', '.join(f'{v:.0f}' for v in row[s])})"
                 for s in ("login", "month")]
        print(f"| {build} | {cells[0]} | {cells[1]} |")


if __name__ == "__main__":
    main()
