#!/usr/bin/env bash
# What scripts/run shows while it builds, with a stand-in cmake first on PATH
# (its build prints ninja's step lines and makes stand-in programs: a service
# that says it listens and a Tovarin that ends at once), so nothing is compiled:
# - before the first build, roughly how long it takes on this machine's cores;
# - progress as the share of steps done, not the steps' own lines, which go
#   to build/build-output.log;
# - a later build says no estimate;
# - a failed build shows the failing step's output and starts nothing.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

tree=$scratch/tree
mkdir -p "$scratch/bin"
cat >"$scratch/bin/cmake" <<'EOF'
#!/usr/bin/env bash
[[ $1 == --build ]] || exit 0
build=$2
if [[ -n ${FAKE_BUILD_FAILS:-} ]]; then
  printf '[1/40] Building CXX object a.cpp.o\n'
  printf 'FAILED: CMakeFiles/x.dir/broken.cpp.o\n/usr/bin/c++ -c broken.cpp\n'
  printf "broken.cpp:3:1: error: 'frobnicate' was not declared in this scope\n"
  printf '[2/40] Building CXX object b.cpp.o\n'
  printf 'ninja: build stopped: subcommand failed.\n'
  exit 1
fi
for i in $(seq 1 200); do printf '[%d/200] Building CXX object unit%d.cpp.o\n' "$i" "$i"; done
mkdir -p "$build/server" "$build/tovarin-bundle"
printf '#!/usr/bin/env bash\necho "listening on 127.0.0.1:$TOVARIN_PORT"\nexec sleep 60\n' >"$build/server/tovarin-server"
printf '#!/usr/bin/env bash\nexit 0\n' >"$build/tovarin"
chmod +x "$build/server/tovarin-server" "$build/tovarin"
touch "$build/tovarin-bundle/game.ios"
EOF
chmod +x "$scratch/bin/cmake"

run() {
  PATH="$scratch/bin:$PATH" BUILD_DIR="$tree" XDG_DATA_HOME="$scratch/home" TOVARIN_HEADLESS=1 \
    TOVARIN_SERVER_DATA="$scratch/data" env "$@" "$root/scripts/run" --port 1 2>&1
}

# The first build: the estimate, then progress by tenths (not a terminal here).
out=$(run) || fail "the first run failed: $out"
grep -qE "^scripts/run: the first build .*about [0-9]+ minutes on this machine's $(nproc) cores" <<<"$out" ||
  fail "no estimate before the first build: $out"
grep -q 'Building CXX object' <<<"$out" && fail "the build's own lines were shown: $out"
grep -q '^Building: 100% (200 of 200 steps)$' <<<"$out" || fail "no progress to the end: $out"
lines=$(grep -c '^Building: ' <<<"$out")
((lines >= 5 && lines <= 11)) || fail "$lines progress lines for 200 steps, not one a tenth: $out"
grep -q 'Building CXX object unit200.cpp.o' "$tree/build-output.log" || fail "the build's lines are not in its log"
grep -q 'The web service listens' <<<"$out" || fail "the programs did not run after the build: $out"

# A later build: no estimate.
out=$(run) || fail "the second run failed: $out"
grep -q 'the first build' <<<"$out" && fail "an estimate before a later build: $out"

# A failed build: the failing step's output, and nothing started.
status=0
out=$(run FAKE_BUILD_FAILS=1) || status=$?
[[ $status -ne 0 ]] || fail "a failed build passed: $out"
grep -q "broken.cpp:3:1: error: 'frobnicate' was not declared" <<<"$out" || fail "the failing step's output is not shown: $out"
grep -q '^FAILED: CMakeFiles/x.dir/broken.cpp.o' <<<"$out" || fail "the failing step is not named: $out"
grep -q 'b.cpp.o' <<<"$out" && fail "a step that did not fail was shown: $out"
grep -q 'The web service listens' <<<"$out" && fail "the programs ran after a failed build: $out"
[[ $(tail -n 1 <<<"$out") == "scripts/run: the build failed"* ]] || fail "the last line does not say the build failed: $out"
echo "ok"
