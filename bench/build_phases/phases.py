#!/usr/bin/python3
"""The phases of one scripts/test run: wall time, CPU time and the machine's load.

Runs the command it is given (scripts/test, or a time or taskset that starts
it) and watches it until it ends. Every few seconds it reads which phase the script is in,
from the command lines of the processes below it, the CPU time of the
children the script has finished with (user + system, /proc/PID/stat: a
phase's children are all finished when the next phase starts) and the
machine's one-minute load. At the end it prints one row per phase, as
docs/build-times.md shows them.

    CCACHE_DISABLE=1 bench/build_phases/phases.py --samples samples.txt -- \
        /usr/bin/time -v taskset -c 6,7 scripts/test > test.log 2>&1

The table goes to standard error (the command's output to standard output);
the whole run's CPU time is the command's own, from the kernel when it ends.
"""
import argparse
import os
import sys
import time

TICKS = os.sysconf("SC_CLK_TCK")

# Phases in the order scripts/test runs them: the first rule whose words all
# appear in one command line below the script names the phase.
PHASES = [
    ("the checked programs run", [["xargs"]]),
    ("`build/`: ctest, the checked build configured beside it", [["ctest"]]),
    ("`build-checked/`: build", [["cmake", "--build", "-checked"]]),
    ("`build/`: build", [["cmake", "--build"]]),
    ("`build/`: configure", [["cmake", "-S"]]),
    ("set-up and checks", [["scripts/setup"], ["check-layers"], ["check-folders"], ["check-format"], ["check-readme"], ["dpkg-query"]]),
]


def children(pid):
    found = []
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/children") as f:
                found += [int(c) for c in f.read().split()]
    except OSError:
        pass
    return found


def descendants(pid):
    out, todo = [], children(pid)
    while todo:
        p = todo.pop()
        out.append(p)
        todo += children(p)
    return out


def cmdline(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return f.read().replace(b"\0", b" ").decode(errors="replace")
    except OSError:
        return ""


def finished_children_seconds(pid):
    """User and system seconds of the finished children of `pid`."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except OSError:
        return None
    if fields[0] == "Z":
        return None
    # After the name: state is field 3, cutime 16 and cstime 17 (1-based).
    return (int(fields[13]) + int(fields[14])) / TICKS


def find_script(pid):
    """The scripts/test process at or below `pid` (time and taskset start it)."""
    for p in [pid] + descendants(pid):
        words = cmdline(p).split()
        if len(words) > 1 and words[0].endswith("bash") and words[1].endswith("scripts/test"):
            return p
    return None


def phase_of(script):
    lines = [cmdline(p) for p in descendants(script)]
    for name, rules in PHASES:
        for words in rules:
            if any(all(w in line for w in words) for line in lines):
                return name
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--interval", type=float, default=2.0)
    parser.add_argument("--samples", help="also write every sample to this file")
    parser.add_argument("command", nargs="+", help="scripts/test, or a time or taskset that starts it")
    args = parser.parse_args()
    child = os.fork()
    if child == 0:
        try:
            os.execvp(args.command[0], args.command)
        finally:
            os._exit(127)
    script = None
    while script is None:
        script = find_script(child)
        if script is None:
            time.sleep(0.2)
            if os.waitpid(child, os.WNOHANG)[0] == child:
                sys.exit("phases: the command ended before scripts/test started")
    samples = []  # (seconds since start, phase, finished children's CPU-s, load)
    start = time.monotonic()
    log = open(args.samples, "w") if args.samples else None
    while True:
        cpu = finished_children_seconds(script)
        if cpu is None:
            break
        phase = phase_of(script)
        with open("/proc/loadavg") as f:
            load = float(f.read().split()[0])
        sample = (time.monotonic() - start, phase, cpu, load)
        samples.append(sample)
        if log:
            log.write(f"{sample[0]:.1f}\t{phase}\t{cpu:.1f}\t{load}\n")
            log.flush()
        time.sleep(args.interval)
    _, status, usage = os.wait4(child, 0)
    samples.append((time.monotonic() - start, None, usage.ru_utime + usage.ru_stime, samples[-1][3]))
    report(samples, usage.ru_utime, usage.ru_stime)
    sys.exit(os.waitstatus_to_exitcode(status))


def report(samples, user, system):
    # Runs of one phase; a sample seen in no phase (between two) joins the one before.
    rows = []
    for t, phase, cpu, load in samples:
        if phase is None and rows:
            phase = rows[-1]["phase"]
        if not rows or rows[-1]["phase"] != phase:
            rows.append({"phase": phase, "start": t, "cpu0": cpu, "loads": []})
        rows[-1]["loads"].append(load)
    # A phase's children are finished, and counted, once the next phase has
    # started: a phase ends where the next begins, and the last with the command.
    for this, after in zip(rows, rows[1:]):
        this["end"], this["cpu1"] = after["start"], after["cpu0"]
    rows[-1]["end"], rows[-1]["cpu1"] = samples[-1][0], user + system
    out = sys.stderr
    print("| phase | load (1-min average) | wall | CPU-s |", file=out)
    print("|---|---|---|---|", file=out)
    for r in rows:
        loads = r["loads"]
        print(f"| {r['phase']} | {min(loads):.1f} to {max(loads):.1f}, {sum(loads) / len(loads):.1f} on average "
              f"| {(r['end'] - r['start']) / 60:.1f} min | {r['cpu1'] - r['cpu0']:,.0f} |", file=out)
    loads = [s[3] for s in samples]
    print(f"| whole | {min(loads):.1f} to {max(loads):.1f}, {sum(loads) / len(loads):.1f} on average "
          f"| {samples[-1][0] / 60:.1f} min | {user + system:,.0f} ({user:,.0f} user + {system:,.0f} system) |",
          file=out)


if __name__ == "__main__":
    main()
