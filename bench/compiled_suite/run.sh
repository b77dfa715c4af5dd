#!/usr/bin/env bash
# Runs the five compiled workloads beside Lua 5.4 and LuaJIT with its JIT off
# on the same algorithms (suite.lua), interleaved and pinned to one CPU, and
# prints the median time and peak memory of each and the ratios. Run by hand
# (never by CI). Installs Debian's lua5.4 and luajit when they are missing.
#
# Usage: bench/compiled_suite/run.sh BUILD_DIR [ROUNDS] [CPU]
set -euo pipefail
build=${1:?usage: run.sh BUILD_DIR [ROUNDS] [CPU]}
rounds=${2:-5}
cpu=${3:-2}
here=$(cd "$(dirname "$0")" && pwd)
suite="$build/bench_compiled_suite"
[[ -x "$suite" ]] || { echo "no $suite: build the target bench_compiled_suite"; exit 1; }

missing=()
command -v lua5.4 >/dev/null || missing+=(lua5.4)
command -v luajit >/dev/null || missing+=(luajit)
if [[ ${#missing[@]} -gt 0 ]]; then
  sudo=""
  [[ $(id -u) -ne 0 ]] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

exec python3 - "$suite" "$here/suite.lua" "$rounds" "$cpu" <<'PY'
import statistics, subprocess, sys

suite, lua_suite, rounds, cpu = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
names = ["fib", "loops", "arrays", "strings", "structs"]
# The yardsticks (FormFloor.cpp): each workload's compiled form at its least.
floors = ["fib", "loops", "arrays"]
runners = {
    "kestova": lambda n: [suite, "--suite", n],
    "lua5.4": lambda n: ["lua5.4", lua_suite, n],
    "luajit-joff": lambda n: ["luajit", "-joff", lua_suite, n],
}

def run(cmd):
    # /usr/bin/time prints elapsed seconds and peak resident kilobytes last.
    out = subprocess.run(["taskset", "-c", cpu, "/usr/bin/time", "-f", "@@ %e %M"] + cmd,
                         capture_output=True, text=True, check=True)
    stats = [l for l in out.stderr.splitlines() if l.startswith("@@ ")][-1].split()
    lines = [l for l in out.stdout.splitlines() if l.strip() and not l.startswith("peak")]
    line = lines[-1]
    result = line[line.index("(") + 1:line.rindex(")")]
    return float(line.split()[1]), int(stats[2]) / 1024.0, result.strip()

times = {(r, n): [] for r in runners for n in names}
peaks = {(r, n): [] for r in runners for n in names}
results = {}
floor_times = {n: [] for n in floors}
# The general form of every workload (GeneralForms.cpp).
general_times = {n: [] for n in names}
for _ in range(rounds):
    for n in names:
        for r, cmd in runners.items():
            seconds, peak, result = run(cmd(n))
            times[(r, n)].append(seconds)
            peaks[(r, n)].append(peak)
            results.setdefault(n, {})[r] = result
        if n in floors:
            seconds, _, result = run([suite, "--suite", n + "_floor"])
            floor_times[n].append(seconds)
            results[n]["floor"] = result
        seconds, _, result = run([suite, "--suite", n + "_general"])
        general_times[n].append(seconds)
        results[n]["general"] = result

med = lambda xs: statistics.median(xs)
print(f"medians of {rounds} interleaved runs on CPU {cpu}; 'vs': the other's time / kestova's time")
print(f"{'workload':<9}{'kestova s':>10}{'lua5.4 s':>10}{'luajit s':>10}{'vs lua':>8}{'vs jit':>8}"
      f"{'kestova MB':>12}{'lua MB':>9}  result")
for n in names:
    k, l, j = (med(times[(r, n)]) for r in runners)
    km, lm = med(peaks[("kestova", n)]), med(peaks[("lua5.4", n)])
    same = len(set(results[n].values())) == 1
    print(f"{n:<9}{k:>10.3f}{l:>10.3f}{j:>10.3f}{l / k:>7.2f}x{j / k:>7.2f}x{km:>12.1f}{lm:>9.1f}  "
          f"{results[n]['kestova']}{'' if same else '  DIFFERS: ' + repr(results[n])}")
print("the compiled form at its least (FormFloor.cpp), beside the same Lua times:")
for n in floors:
    f, l, j = med(floor_times[n]), med(times[("lua5.4", n)]), med(times[("luajit-joff", n)])
    print(f"{n + '_floor':<13}{f:>6.3f}{l:>10.3f}{j:>10.3f}{l / f:>7.2f}x{j / f:>7.2f}x")
print("the general form (GeneralForms.cpp), beside the same Lua times; 'of fast': its time / the fast form's:")
for n in names:
    g, k = med(general_times[n]), med(times[("kestova", n)])
    l, j = med(times[("lua5.4", n)]), med(times[("luajit-joff", n)])
    print(f"{n + '_general':<17}{g:>6.3f}{l:>10.3f}{j:>10.3f}{l / g:>7.2f}x{j / g:>7.2f}x{g / k:>7.2f}x of fast")
PY
