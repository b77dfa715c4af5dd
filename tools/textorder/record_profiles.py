#!/usr/bin/python3
"""Records the callgrind profiles the text order is made from.

    record_profiles.py BUILD OUTDIR [--seconds N] [--screens login,month,week,dashboard] [--no-days]

Each screen: BUILD's tovarin runs under callgrind (mangled names) in a real
window, driven by the journeys' driver (tests/app/journey/) to the screen
and left at rest; once it has settled its counts are zeroed and N seconds of
resting frames are dumped to OUTDIR/SCREEN.cg. Then the days benchmark's
steady resting frames, dumped one a frame and kept together as OUTDIR/days.cg.
Under valgrind a screen takes two to five minutes.
Prints the order_text.py command that makes the list from them.
"""
import argparse
import glob
import os
import shutil
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "app", "journey"))

SETTLE_SECONDS = 6
ZEROED_AFTER_SECONDS = 5
DAYS_FILTER = "BM_CourseBlocksIdleFrameInAWindow$"
FRAME_FUNCTION = "_ZN12RunnerDriver15PerformGameStepEv"
# Long enough for the benchmark to settle into its steady frames under valgrind.
DAYS_MIN_TIME = 2
# A dump of fewer instructions is no frame (the library's bookkeeping between runs).
LEAST_FRAME = 100_000
STEADY_SPREAD = 1.25
EMAIL, PASSWORD, NAME = "order.teacher@example.org", "resting1", ("Order", "Teacher")


def callgrind(out_pattern, *extra):
    return ["valgrind", "--tool=callgrind", "--demangle=no", f"--callgrind-out-file={out_pattern}", *extra]


def wrapped_build(build, folder):
    """BUILD's files, with tovarin started under callgrind."""
    wrap = os.path.join(folder, "build")
    shutil.rmtree(wrap, ignore_errors=True)
    os.makedirs(wrap)
    for name in os.listdir(build):
        if name not in ("tovarin", "journey-pictures"):
            os.symlink(os.path.join(build, name), os.path.join(wrap, name))
    command = " ".join(callgrind(os.path.join(folder, "cg.%p")) + [os.path.join(build, "tovarin"), '"$@"'])
    with open(os.path.join(wrap, "tovarin"), "w") as script:
        script.write(f"#!/bin/bash\nexec {command}\n")
    os.chmod(os.path.join(wrap, "tovarin"), 0o755)
    return wrap


def hold(wrap, screen, seconds):
    import journey as j
    import teacher_journey as tj
    journey = j.Journey("order-" + screen, wrap)
    try:
        area = journey.save_area("order")
        app = journey.start(area)
        app.wait_for("Register")
        if screen != "login":
            app.register(*NAME, EMAIL, PASSWORD)
            app.wait_for("Sunday")
            if screen == "week":
                app.click_word("Week")
                app.wait_for("Thursday")
            if screen == "dashboard":
                tj.make_teacher(journey, EMAIL)
                tj.close(journey, app)
                app = tj.sign_in_saved(journey, area, " ".join(NAME), EMAIL, PASSWORD)
                app.wait_for("Students", region=(500, 20, app.width, 80))
        app.move(app.width - 2, app.height - 2)
        time.sleep(SETTLE_SECONDS + ZEROED_AFTER_SECONDS)
        pid = str(app.proc.pid)
        subprocess.run(["callgrind_control", "-z", pid], check=True, capture_output=True)
        time.sleep(seconds)
        subprocess.run(["callgrind_control", "-d", pid], check=True, capture_output=True)
    finally:
        journey.close()


def record_screen(build, out, screen, seconds):
    folder = os.path.join(out, screen)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    hold(wrapped_build(build, folder), screen, seconds)
    # The dump asked for is the first of the process (cg.PID.1); processes
    # the program starts write profiles of their own.
    dumps = glob.glob(os.path.join(folder, "cg.*.1"))
    if len(dumps) != 1:
        raise SystemExit(f"{screen}: expected one dump, found {dumps}")
    shutil.copy(dumps[0], os.path.join(out, screen + ".cg"))


def dump_cost(path):
    with open(path, encoding="utf-8", errors="replace") as dump:
        for line in dump:
            if line.startswith("summary:"):
                return int(line.split()[1])
    return 0


def record_days(build, out):
    """The days benchmark's steady resting frames as one profile.

    The benchmark also runs frames that set its week up and take it down, and
    the library's own runs to choose a count: the steady frames are the
    largest set of dumps that cost alike (within STEADY_SPREAD of each other's). Callgrind defines names
    afresh in each dump, so their concatenation reads as one profile."""
    folder = os.path.join(out, "days")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    command = callgrind(os.path.join(folder, "cg.out"), "--collect-atstart=no", f"--toggle-collect={FRAME_FUNCTION}",
                        f"--dump-after={FRAME_FUNCTION}")
    command += [os.path.join(build, "bench_app_days"), f"--benchmark_filter={DAYS_FILTER}",
                f"--benchmark_min_time={DAYS_MIN_TIME}"]
    subprocess.run(command, cwd=folder, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    dumps = [(dump_cost(path), path) for path in glob.glob(os.path.join(folder, "cg.out.*"))]
    frames = [cost for cost, _ in dumps if cost >= LEAST_FRAME]
    if not frames:
        raise SystemExit("days benchmark: no frame was dumped")

    def alike(a, b):
        return a <= b * STEADY_SPREAD and b <= a * STEADY_SPREAD

    usual = max(frames, key=lambda cost: sum(alike(cost, other) for other in frames))
    steady = sorted((path for cost, path in dumps if cost >= LEAST_FRAME and alike(cost, usual)),
                    key=lambda p: int(p.rsplit(".", 1)[1]))
    with open(os.path.join(out, "days.cg"), "w", encoding="utf-8") as joined:
        for path in steady:
            with open(path, encoding="utf-8", errors="replace") as dump:
                shutil.copyfileobj(dump, joined)
    return len(steady)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build")
    parser.add_argument("out")
    parser.add_argument("--seconds", type=float, default=30)
    parser.add_argument("--screens", default="login,month,week,dashboard")
    parser.add_argument("--no-days", action="store_true")
    args = parser.parse_args()
    build, out = os.path.abspath(args.build), os.path.abspath(args.out)
    os.makedirs(out, exist_ok=True)
    # The driver's pictures of each step go with the profiles, not into BUILD.
    os.environ["JOURNEY_PICTURES"] = os.path.join(out, "pictures")
    profiles = []
    for screen in filter(None, args.screens.split(",")):
        record_screen(build, out, screen, args.seconds)
        profiles.append(os.path.join(out, screen + ".cg"))
    if not args.no_days:
        print(f"days benchmark: {record_days(build, out)} steady frames")
        profiles.append(os.path.join(out, "days.cg"))
    print(os.path.join(ROOT, "tools", "textorder", "order_text.py"), "list",
          os.path.join(ROOT, "tools", "textorder", "resting-frames.order"), *profiles)


if __name__ == "__main__":
    main()
