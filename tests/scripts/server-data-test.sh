#!/usr/bin/env bash
# Where scripts/run keeps the service's data, on stand-in programs (a
# service that records its --data and a Tovarin that ends at once), so no
# port is needed:
# - by default under $XDG_DATA_HOME/tovarin-server, never in build/;
# - data in build/server-data moved there once, every file, mode and byte
#   kept (also across file systems when the machine has two to test with);
# - with both folders present, both left as they are and the user told;
# - TOVARIN_SERVER_DATA used as it is, build/server-data left alone.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch" "${other:-}"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

tree="$scratch/tree"
mkdir -p "$tree/server" "$tree/tovarin-bundle"
cat >"$tree/server/tovarin-server" <<'STUB'
#!/usr/bin/env bash
while [[ $# -gt 0 ]]; do
  [[ $1 == --data ]] && printf '%s\n' "$2" >"$(dirname "$0")/../data-used"
  shift
done
echo "listening on 127.0.0.1:8471"
exec sleep 60
STUB
printf '#!/usr/bin/env bash\nexit 0\n' >"$tree/tovarin"
chmod +x "$tree/server/tovarin-server" "$tree/tovarin"
touch "$tree/tovarin-bundle/game.ios"

run() {
  env -u TOVARIN_SERVER_DATA BUILD_DIR="$tree" TOVARIN_HEADLESS=1 "$@" "$root/scripts/run" --no-build 2>&1
}
# An old data folder: a store with its WAL files, mail in a sub-folder, private modes.
make_old() {
  mkdir -p "$tree/server-data/mail"
  chmod 700 "$tree/server-data"
  head -c 300000 /dev/urandom >"$tree/server-data/tovarin.sqlite"
  head -c 5000 /dev/urandom >"$tree/server-data/tovarin.sqlite-wal"
  printf 'Subject: reset\n' >"$tree/server-data/mail/1.eml"
  chmod 600 "$tree/server-data/tovarin.sqlite" "$tree/server-data/mail/1.eml"
}
# Every entry of a folder with its mode, and every file's size and digest.
listing() { (cd "$1" && find . -printf '%p %m\n' | sort && find . -type f -printf '%p %s\n' | sort &&
  find . -type f -exec md5sum {} + | sort); }

# The move, on the same file system.
make_old
expected=$(listing "$tree/server-data")
out=$(run XDG_DATA_HOME="$scratch/home") || fail "the run failed: $out"
target="$scratch/home/tovarin-server"
[[ $(cat "$tree/data-used") == "$target" ]] || fail "the service got $(cat "$tree/data-used"), not $target"
[[ -d "$tree/server-data" ]] && fail "build/server-data is still there after the move"
[[ $(listing "$target") == "$expected" ]] || fail "the moved data differs: $(diff <(echo "$expected") <(listing "$target"))"
grep -q "moved the service's data from $tree/server-data to $target" <<<"$out" || fail "the move was not reported: $out"

# Later runs use it as it is.
out=$(run XDG_DATA_HOME="$scratch/home") || fail "the second run failed: $out"
grep -q moved <<<"$out" && fail "a second run moved something: $out"
[[ $(listing "$target") == "$expected" ]] || fail "a second run changed the data"

# Both present: both kept, and said so.
make_old
echo extra >"$tree/server-data/extra"
old_listing=$(listing "$tree/server-data")
out=$(run XDG_DATA_HOME="$scratch/home") || fail "the run with both folders failed: $out"
grep -q "both $tree/server-data .* and $target exist" <<<"$out" || fail "no word of the two folders: $out"
[[ $(listing "$tree/server-data") == "$old_listing" ]] || fail "the old folder was changed"
[[ $(listing "$target") == "$expected" ]] || fail "the new folder was changed"
[[ $(cat "$tree/data-used") == "$target" ]] || fail "the service did not get $target"

# TOVARIN_SERVER_DATA wins and nothing moves.
out=$(run XDG_DATA_HOME="$scratch/home" TOVARIN_SERVER_DATA="$scratch/chosen") || fail "the run failed: $out"
[[ $(cat "$tree/data-used") == "$scratch/chosen" ]] || fail "TOVARIN_SERVER_DATA was not used"
[[ $(listing "$tree/server-data") == "$old_listing" ]] || fail "build/server-data was touched"

# Without XDG_DATA_HOME: under the home folder.
out=$(run HOME="$scratch/user" XDG_DATA_HOME=) || fail "the run failed: $out"
[[ $(cat "$tree/data-used") == "$scratch/user/.local/share/tovarin-server" ]] ||
  fail "without XDG_DATA_HOME the service got $(cat "$tree/data-used")"

# Across file systems, when /dev/shm is another one.
if [[ -d /dev/shm && -w /dev/shm && $(stat -c %d /dev/shm) != $(stat -c %d "$scratch") ]]; then
  other=$(mktemp -d /dev/shm/tovarin-data-test.XXXXXX)
  rm -rf "$tree/server-data"
  make_old
  expected=$(listing "$tree/server-data")
  out=$(run XDG_DATA_HOME="$other") || fail "the run across file systems failed: $out"
  [[ $(listing "$other/tovarin-server") == "$expected" ]] || fail "the data moved across file systems differs"
  [[ -e "$tree/server-data" ]] && fail "build/server-data is still there after the move across file systems"
  [[ -e "$other/tovarin-server.moving" ]] && fail "the copy in progress was left behind"
fi
echo "ok"
