#!/usr/bin/env bash
# The README check itself, on a small tree: a README that names only what the
# tree holds passes; each kind of drift is reported by its line (a script, a
# document, a test program, a benchmark, a journey and a program that are
# gone, a broken link, a link to a section that is not there) and so is a
# folder the map leaves out.
set -euo pipefail
check=$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-readme
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

mkdir -p "$tree/scripts" "$tree/docs" "$tree/tests/app/storage" "$tree/tests/app/journey" "$tree/tests/support" \
  "$tree/bench/values" "$tree/runtime/core" "$tree/app/storage" "$tree/server"
touch "$tree/scripts/run" "$tree/docs/service.md" "$tree/tests/app/storage/FilesTest.cpp" \
  "$tree/tests/support/Main.cpp" "$tree/tests/app/journey/student_journey.py" "$tree/bench/values/ValuesBench.cpp" \
  "$tree/runtime/core/Error.h" "$tree/app/storage/Files.cpp" "$tree/server/Main.cpp"
printf 'add_executable(tovarin-server Main.cpp)\n' >"$tree/server/CMakeLists.txt"
cat >"$tree/README.md" <<'EOF'
# A project

Run `scripts/run`; settings in [the service](docs/service.md). One test program:
`build-checked/test_app_storage --gtest_filter='Files.*'`; the journey
`journey_student`; the benchmark `bench_values`; the service
`build/server/tovarin-server --data DIR`, its log `build/tovarin-server.log`.
Placeholders are not checked: `tests/<folder>/NAME.cpp`, `bench/*/`.

## The map

- `app/`, `app/storage/`, `bench/`, `docs/`, `runtime/`, `runtime/core/`,
  `scripts/`, `server/`, `tests/`
EOF
out=$("$check" "$tree") || fail "a README true to its tree was refused: $out"

cp "$tree/README.md" "$tree/good.md"
# Each line names one thing the tree does not hold (the README above has 12 lines).
cat >>"$tree/README.md" <<'EOF'

## Later

Run `scripts/deploy`.
See [the engine](docs/engine.md).
`build-checked/test_app_gone`
`bench_nothing`
`journey_parent`
`build/server/tovarin-proxy`
[the map](#the-map), [gone](#the-old-map)
EOF
if out=$("$check" "$tree"); then fail "a README naming what is gone passed"; fi
for expect in 'README.md:16: names scripts/deploy' 'README.md:17: names docs/engine.md' 'README.md:17: links to docs/engine.md' \
  'README.md:18: names the program build-checked/test_app_gone' 'README.md:19: names the benchmark bench_nothing' \
  'README.md:20: names the journey journey_parent' 'README.md:21: names the program build/server/tovarin-proxy' \
  'README.md:22: links to #the-old-map, which no title of it makes'; do
  grep -qF "$expect" <<<"$out" || fail "not reported: $expect in $out"
done
[[ $(wc -l <<<"$out") -eq 8 ]] || fail "more faults than planted: $out"

# A folder the map does not name; a document of docs/ is checked too.
cp "$tree/good.md" "$tree/README.md"
mkdir -p "$tree/app/sync" && touch "$tree/app/sync/Upload.cpp"
printf 'See `tests/app/sync/UploadTest.cpp`.\n' >"$tree/docs/service.md"
if out=$("$check" "$tree"); then fail "a map without app/sync/ passed"; fi
grep -qF 'the map does not name `app/sync/`' <<<"$out" || fail "the missing folder not reported: $out"
grep -qF 'docs/service.md:1: names tests/app/sync/UploadTest.cpp' <<<"$out" || fail "docs/ not checked: $out"
echo "check-readme: all cases behave"
