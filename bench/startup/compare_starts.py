#!/usr/bin/env python3
"""Interleaved start-up comparison of two or more builds of a program.

Launches each program in turn (the order reversed every other round), each
headless with -frames 1 on the given data file, reads the phase stamps it
writes (KESTOVA_STARTUP_STAMPS) and prints the median of each phase in
milliseconds, with the machine's load. "without_gl" is the whole start less
the OpenGL context's phase (the driver's own initialisation).

    bench/startup/compare_starts.py --game build/tovarin-bundle/game.ios \\
        --runs 15 /tmp/old/tovarin build/tovarin

--missing-index N starts each launch with a save area whose file index
(list_of_files.txt) names N files that are not there, each in an account
folder of its own, as a save area whose files were removed by hand leaves it;
--present-index N the same with the N files there (none an account file).
--accounts N gives the save area N account folders, each with its
"account.info" (a student's row), "profile.img" (a 100 x 100 picture) and
the "profile.png" an earlier start made of it;
--account-info-kb K adds one more account whose "account.info" carries K KB
of further members (lists of numbers, texts and small objects, as a file
grown by hand or by a later version would), so that the start reads it whole.

Each launch's peak resident memory (the process's maximum resident set) is
reported as "peak_mb"; with --account-info-kb also "peak_mb_per_file_mb",
the peak above an empty start's (measured once per program, first) for each
megabyte of the large account file.
"""
import argparse
import base64
import json
import multiprocessing
import os
import shutil
import statistics
import subprocess
import tempfile
import time

PHASES = ["static_init", "main", "command_line", "data_file", "window", "gl_context", "shaders", "preparation",
          "first_frame"]


SAVE_AREA = "org.tovarin.planner"


def write_index(home, lines, present):
    """A file index of `lines` entries, each in a folder of its own; with
    `present` the files are there, otherwise none of them is."""
    area = os.path.join(home, SAVE_AREA)
    os.makedirs(area, exist_ok=True)
    name = "notes.txt" if present else "account.info"
    with open(os.path.join(area, "list_of_files.txt"), "w") as f:
        f.write("list_of_files.txt\n")
        for i in range(lines):
            f.write(f"user{i}@example.org/{name}\n")
            if present:
                os.makedirs(os.path.join(area, f"user{i}@example.org"))
                with open(os.path.join(area, f"user{i}@example.org", name), "w") as g:
                    g.write("x")


PICTURE_SIDE = 100


def account_file(name, extra=None):
    """An "account.info" as the application writes it: the sync stamp and the
    row (picture flag, display name, teacher proof, address, password,
    picture flag), with `extra` members after them."""
    members = {"sync_time": [2026100], "main": ["1", name.split("@")[0], "", name, "b3BlbnNlc2FtZQ==", "1"]}
    members.update(extra or {})
    return json.dumps(members, separators=(",", ":"))


def padding(kb):
    """About `kb` KB of members: numbers, texts and small objects in turn."""
    numbers, texts, objects = [], [], []
    size = 0
    i = 0
    while size < kb * 1024:
        numbers.append(i * 7 + 0.5)
        texts.append(f"entry {i} of the account")
        objects.append({"id": i, "name": f"item{i}", "done": i % 2})
        size += 70
        i += 1
    return {"numbers": numbers, "texts": texts, "objects": objects}


def write_accounts(home, accounts, big_kb):
    area = os.path.join(home, SAVE_AREA)
    os.makedirs(area, exist_ok=True)
    pixels = bytes(PICTURE_SIDE * PICTURE_SIDE * 4)
    picture = json.dumps({"sync_time": [2026100], "main": [base64.b64encode(pixels).decode()]})
    index = ["list_of_files.txt"]
    names = [f"user{i}@example.org" for i in range(accounts)]
    if big_kb:
        names.append("large@example.org")
    for name in names:
        os.makedirs(os.path.join(area, name))
        extra = padding(big_kb) if name.startswith("large@") else None
        with open(os.path.join(area, name, "account.info"), "w") as f:
            f.write(account_file(name, extra))
        with open(os.path.join(area, name, "profile.img"), "w") as f:
            f.write(picture)
        # The picture as an earlier start left it.
        with open(os.path.join(area, name, "profile.png"), "wb") as f:
            f.write(pixels)
        index += [f"{name}/account.info", f"{name}/profile.img", f"{name}/profile.png"]
    with open(os.path.join(area, "list_of_files.txt"), "w") as f:
        f.write("\n".join(index) + "\n")


def launch(program, game, missing_index=0, present_index=0, accounts=0, big_kb=0):
    home = tempfile.mkdtemp(prefix="kestova-start-")
    try:
        if missing_index or present_index:
            write_index(home, missing_index or present_index, present_index > 0)
        if accounts or big_kb:
            # Written by a process of its own: on exec the kernel counts the
            # launching process's own peak into the child's maximum resident
            # set, and building a large file's members takes this one to
            # some 360 MB.
            writer = multiprocessing.get_context("fork").Process(target=write_accounts,
                                                                 args=(home, accounts, big_kb))
            writer.start()
            writer.join()
            if writer.exitcode != 0:
                raise SystemExit("writing the save area failed")
        env = dict(os.environ, XDG_DATA_HOME=home, KESTOVA_STARTUP_STAMPS=os.path.join(home, "stamps"))
        big = os.path.join(home, SAVE_AREA, "large@example.org", "account.info")
        file_mb = os.path.getsize(big) / 1048576 if big_kb else 0.0
        launched = time.clock_gettime_ns(time.CLOCK_MONOTONIC)
        child = subprocess.Popen([program, "-headless", "-game", game, "-frames", "1"], env=env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _, _, usage = os.wait4(child.pid, 0)
        peak_mb = usage.ru_maxrss / 1024
        stamps = {}
        with open(os.path.join(home, "stamps")) as f:
            for line in f:
                name, at = line.split()
                stamps[name] = int(at)
    finally:
        shutil.rmtree(home, ignore_errors=True)
    if "first_frame" not in stamps:
        raise SystemExit(f"{program} wrote no first-frame stamp")
    phases, before = {}, launched
    for p in PHASES:
        if p in stamps:
            phases[p] = (stamps[p] - before) / 1e6
            before = stamps[p]
    phases["total"] = (stamps["first_frame"] - launched) / 1e6
    phases["without_gl"] = phases["total"] - phases.get("gl_context", 0.0)
    phases["peak_mb"] = peak_mb
    if file_mb:
        phases["file_mb"] = file_mb
    return phases


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--game", required=True)
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--missing-index", type=int, default=0, metavar="N")
    parser.add_argument("--present-index", type=int, default=0, metavar="N")
    parser.add_argument("--accounts", type=int, default=0, metavar="N")
    parser.add_argument("--account-info-kb", type=int, default=0, metavar="K")
    parser.add_argument("programs", nargs="+")
    args = parser.parse_args()
    results = {p: {} for p in args.programs}
    empty_peak = {p: launch(p, args.game)["peak_mb"] for p in args.programs} if args.account_info_kb else {}
    for r in range(args.runs):
        for program in (args.programs if r % 2 == 0 else list(reversed(args.programs))):
            for name, ms in launch(program, args.game, args.missing_index, args.present_index, args.accounts,
                                     args.account_info_kb).items():
                results[program].setdefault(name, []).append(ms)
            if args.account_info_kb:
                run = results[program]
                run.setdefault("peak_mb_per_file_mb", []).append(
                    (run["peak_mb"][-1] - empty_peak[program]) / run["file_mb"][-1])
    print("load average: %.1f %.1f %.1f" % os.getloadavg())
    print("median ms".ljust(22) + "".join(f"{i:>12}" for i in range(len(args.programs))))
    for name in PHASES + ["total", "without_gl", "peak_mb", "file_mb", "peak_mb_per_file_mb"]:
        row = name.ljust(22)
        for program in args.programs:
            values = results[program].get(name)
            row += f"{statistics.median(values):12.1f}" if values else f"{'-':>12}"
        print(row)
    for i, program in enumerate(args.programs):
        print(f"{i}: {program}")


if __name__ == "__main__":
    main()
