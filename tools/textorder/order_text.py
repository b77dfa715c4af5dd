#!/usr/bin/python3
"""The order the programs' text is linked in: the functions a resting window runs, hottest first.

    order_text.py list OUT PROFILE... [--object NAME]...
        Writes OUT, the linker's symbol ordering list (one symbol a line, '#'
        starts a comment line), from callgrind profiles recorded with
        --demangle=no (tools/textorder/record_profiles.py); a file may hold
        several dumps one after another. Only the functions
        of the objects named by --object count (default: tovarin and
        bench_app_days, by file name). Each profile weighs the same: a
        function's weight is the sum over the profiles of its share of that
        profile's instructions, so a screen that runs fewer frames in its
        recording is not drowned by a busier one.

    order_text.py pages LIST PROGRAM
        How many 4 KB pages and 2 MB windows of PROGRAM's text the functions
        LIST names lie on (read with nm): how closely the link kept them.

A profile that names no function of the objects is an error: it was
recorded from another program, or without the symbols.
"""
import argparse
import collections
import os
import re
import subprocess
import sys

DEFAULT_OBJECTS = ("tovarin", "bench_app_days")
SMALL_PAGE = 4096
HUGE_PAGE = 2 * 1024 * 1024

# "(12) name" defines a compressed name, "(12)" reuses it, a bare name is used as is.
COMPRESSED = re.compile(r"^\((\d+)\)(?: (.*))?$")
# Callgrind tells the calls of a recursion apart by a "'2" suffix.
RECURSION_SUFFIX = re.compile(r"'\d+$")


class ProfileError(Exception):
    pass


def _name(table, text):
    match = COMPRESSED.match(text.strip())
    if not match:
        return text.strip()
    key, name = match.group(1), match.group(2)
    if name is not None:
        table[key] = name
        return name
    if key not in table:
        raise ProfileError(f"name ({key}) used before it is defined")
    return table[key]


def self_costs(path, objects):
    """Instructions spent in each function of `objects`, from one callgrind file."""
    costs = collections.Counter()
    names = {"ob": {}, "fn": {}}
    obj = fn = None
    skip_next = False  # the line after calls= is the call's inclusive cost
    event_index = 0
    positions = 1
    with open(path, encoding="utf-8", errors="replace") as profile:
        for line in profile:
            line = line.rstrip("\n")
            if skip_next:
                skip_next = False
                continue
            if not line or line[0] == "#":
                continue
            if line.startswith("version:"):
                # The next dump: its names are numbered afresh.
                names = {"ob": {}, "fn": {}}
                obj = fn = None
                continue
            if line.startswith("positions:"):
                positions = len(line.split()) - 1
                continue
            if line.startswith("events:"):
                events = line.split()[1:]
                if "Ir" not in events:
                    raise ProfileError(f"{path}: no Ir events")
                event_index = events.index("Ir")
                continue
            key, _, value = line.partition("=")
            if key == "ob":
                obj = _name(names["ob"], value)
            elif key == "fn":
                fn = RECURSION_SUFFIX.sub("", _name(names["fn"], value))
            elif key in ("cob", "cfn"):
                _name(names["ob" if key == "cob" else "fn"], value)
            elif key == "calls":
                skip_next = True
            elif line[0].isdigit() or line[0] in "+-*":
                if fn is None or obj is None or os.path.basename(obj) not in objects:
                    continue
                fields = line.split()
                # The positions (line, instruction address) come first, then the events.
                if len(fields) > positions + event_index:
                    costs[fn] += int(fields[positions + event_index])
    return costs


def weights(profiles, objects):
    total = collections.Counter()
    for path in profiles:
        costs = self_costs(path, objects)
        # Addresses without a symbol cannot be placed.
        costs = {fn: cost for fn, cost in costs.items() if cost > 0 and not fn.startswith("0x")}
        spent = sum(costs.values())
        if not spent:
            raise ProfileError(f"{path}: no instructions in {', '.join(objects)}")
        for fn, cost in costs.items():
            total[fn] += cost / spent
    return total


def write_list(out, profiles, objects):
    ranked = sorted(weights(profiles, objects).items(), key=lambda item: (-item[1], item[0]))
    with open(out, "w", encoding="utf-8") as listing:
        listing.write("# Functions of the resting frames, hottest first; made by tools/textorder/order_text.py\n")
        listing.write("# from " + " ".join(os.path.basename(p) for p in profiles) + " (tools/textorder/README.md).\n")
        for fn, _ in ranked:
            listing.write(fn + "\n")
    return len(ranked)


def listed(path):
    with open(path, encoding="utf-8") as listing:
        return [line.strip() for line in listing if line.strip() and not line.startswith("#")]


def pages(list_path, program):
    wanted = set(listed(list_path))
    symbols = subprocess.run(["nm", "-S", "--defined-only", program], check=True,
                             capture_output=True, text=True).stdout
    small, huge, found = set(), set(), set()
    for line in symbols.splitlines():
        fields = line.split()
        if len(fields) != 4 or fields[2] not in "tTwW" or fields[3] not in wanted:
            continue
        start, size = int(fields[0], 16), int(fields[1], 16)
        found.add(fields[3])
        for page in range(start // SMALL_PAGE, (start + max(size, 1) - 1) // SMALL_PAGE + 1):
            small.add(page)
        for window in range(start // HUGE_PAGE, (start + max(size, 1) - 1) // HUGE_PAGE + 1):
            huge.add(window)
    return len(found), len(wanted), len(small), sorted(huge)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)
    make = commands.add_parser("list")
    make.add_argument("out")
    make.add_argument("profiles", nargs="+")
    make.add_argument("--object", action="append", dest="objects")
    check = commands.add_parser("pages")
    check.add_argument("list")
    check.add_argument("program")
    args = parser.parse_args(argv)
    try:
        if args.command == "list":
            count = write_list(args.out, args.profiles, tuple(args.objects or DEFAULT_OBJECTS))
            print(f"{args.out}: {count} functions")
        else:
            found, wanted, small, huge = pages(args.list, args.program)
            print(f"{found} of {wanted} listed functions in {args.program}: "
                  f"{small} pages of 4 KB, 2 MB windows {', '.join(hex(w * HUGE_PAGE) for w in huge)}")
    except (OSError, ProfileError, subprocess.CalledProcessError) as error:
        print(f"order_text.py: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
