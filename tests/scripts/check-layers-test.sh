#!/usr/bin/env bash
# The layer check itself: a clean tree passes; an include of a higher layer,
# or of a folder in no layer, fails and names the file and line; so does an
# include from a floor of a folder to a floor above it or out of its floors;
# and the service or the application including the other, or shared/ either;
# and, read from a build's libraries, a call to a folder above, a library
# made of two folders' sources, or a missing library.
set -euo pipefail
check=$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-layers
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
cat >"$tree/CMakeLists.txt" <<'CMAKE'
set(KESTOVA_RUNTIME_LAYERS
  core
  data
  platform
  world
  layers
  run
)
set(KESTOVA_RUNTIME_FLOORS
  world/base
  world/engine
)
CMAKE
mkdir -p "$tree/runtime/core/values" "$tree/runtime/data" "$tree/runtime/platform" "$tree/runtime/world" \
  "$tree/runtime/layers" "$tree/runtime/run"
echo '#include "runtime/core/values/RValue.h"' >"$tree/runtime/core/values/RValue.cpp"
printf '#include "runtime/core/values/RValue.h"\n#include "runtime/data/Buffer.h"\n' >"$tree/runtime/platform/Input.cpp"
printf '#include "runtime/platform/Input.h"\n#include "runtime/data/Buffer.h"\n' >"$tree/runtime/world/Room.cpp"
printf '#include "runtime/world/Room.h"\n' >"$tree/runtime/layers/Layer.h"
printf '#include "runtime/world/Room.h"\n#include "runtime/core/values/RValue.h"\n' >"$tree/runtime/run/Step.cpp"

fail() { echo "FAIL: $*"; exit 1; }

out=$("$check" "$tree") || fail "a clean tree (downward includes) was refused: $out"

# A layer of two folders: its folders could call each other.
sed -i 's/^  platform$/  platform,sprites/' "$tree/CMakeLists.txt"
if out=$("$check" "$tree"); then fail "a layer of two folders passed"; fi
grep -q 'the layer "platform,sprites" holds 2 folders' <<<"$out" || fail "unexpected report: $out"
sed -i 's/^  platform,sprites$/  platform/' "$tree/CMakeLists.txt"

# The world including the layers above it.
printf '#include "runtime/layers/Layer.h"\n' >"$tree/runtime/world/Step.cpp"
if out=$("$check" "$tree"); then fail "an include of the folder above passed"; fi
grep -q 'runtime/world/Step.cpp:1: runtime/world includes runtime/layers/, a layer above it' <<<"$out" ||
  fail "unexpected report: $out"
rm "$tree/runtime/world/Step.cpp"

# An upward include, indented and spaced as the preprocessor allows.
printf '#include "runtime/core/values/RValue.h"\n  #  include "runtime/world/Room.h"\n' \
  >"$tree/runtime/core/values/Array.cpp"
if out=$("$check" "$tree"); then fail "an include of the world from the core passed"; fi
grep -q 'runtime/core/values/Array.cpp:2: runtime/core includes runtime/world/' <<<"$out" ||
  fail "the report does not name the file and line: $out"
rm "$tree/runtime/core/values/Array.cpp"

printf '#include "runtime/run/Step.h"\n' >"$tree/runtime/platform/Loop.cpp"
if "$check" "$tree" >/dev/null; then fail "an include of the run layer from the platform passed"; fi
rm "$tree/runtime/platform/Loop.cpp"

printf '#include "runtime/audio/Mixer.h"\n' >"$tree/runtime/run/Sound.cpp"
if out=$("$check" "$tree"); then fail "an include of a folder in no layer passed"; fi
grep -q 'includes runtime/audio/, which is in no layer' <<<"$out" || fail "unexpected report: $out"
rm "$tree/runtime/run/Sound.cpp"

mkdir -p "$tree/runtime/sprites"
echo '#include "runtime/core/values/RValue.h"' >"$tree/runtime/sprites/Sprite.cpp"
if "$check" "$tree" >/dev/null; then fail "a folder in no layer passed"; fi
rm -r "$tree/runtime/sprites"

# Floors: base below engine inside world/; the rest of world/ stands on both.
mkdir -p "$tree/runtime/world/base/sub" "$tree/runtime/world/engine"
printf '#include "runtime/world/base/sub/Lock.h"\n' >"$tree/runtime/world/base/Clock.cpp"
printf '#include "runtime/world/base/Clock.h"\n#include "runtime/world/engine/Voice.h"\n' \
  >"$tree/runtime/world/engine/Mixer.cpp"
printf '#include "runtime/world/engine/Mixer.h"\n#include "runtime/core/values/RValue.h"\n' >"$tree/runtime/world/Sound.cpp"
out=$("$check" "$tree") || fail "a floor including itself and the floor below was refused: $out"

printf '#include "runtime/world/engine/Mixer.h"\n' >"$tree/runtime/world/base/sub/Lock.cpp"
if out=$("$check" "$tree"); then fail "an include of a higher floor passed"; fi
grep -q 'runtime/world/base/sub/Lock.cpp:1: the floor runtime/world/base includes runtime/world/engine/' <<<"$out" ||
  fail "the floor report does not name the file and line: $out"
rm "$tree/runtime/world/base/sub/Lock.cpp"

printf '#include "runtime/world/Sound.h"\n' >"$tree/runtime/world/engine/Voice.cpp"
if "$check" "$tree" >/dev/null; then fail "an include of the folder's own top from a floor passed"; fi
rm "$tree/runtime/world/engine/Voice.cpp"

printf '#include "runtime/core/values/RValue.h"\n' >"$tree/runtime/world/base/Ring.cpp"
if out=$("$check" "$tree"); then fail "an include of a lower layer from a floor passed"; fi
grep -q 'outside its folder.s floors' <<<"$out" || fail "unexpected floor report: $out"
rm "$tree/runtime/world/base/Ring.cpp"

# The application and the service meet only in shared/.
mkdir -p "$tree/app/core" "$tree/server" "$tree/shared"
echo '#include "shared/Keys.h"' >"$tree/server/Config.cpp"
printf '#include "shared/Keys.h"\n#include "runtime/core/values/RValue.h"\n' >"$tree/app/core/Main.cpp"
echo '#include <string>' >"$tree/shared/Keys.h"
out=$("$check" "$tree") || fail "the service and the application including shared/ were refused: $out"
for planted in "server/Admin.cpp:app/storage/Cipher.h" "server/Log.cpp:runtime/core/values/RValue.h" \
  "app/core/Sync.cpp:server/Protocol.h" "shared/Cipher.cpp:app/core/Main.h"; do
  file=${planted%%:*}
  printf '#include <string>\n #include "%s"\n' "${planted#*:}" >"$tree/$file"
  if out=$("$check" "$tree"); then fail "$file including ${planted#*:} passed"; fi
  grep -q "^$file:2: ${file%%/*}/ includes " <<<"$out" || fail "the report does not name $file and its line: $out"
  rm "$tree/$file"
done

"$check" "$tree" >/dev/null || fail "the tree is not clean again"

# Calls, read from a build: one library per folder, each folder's names.
build="$tree/build"
mkdir -p "$build"
# library FOLDER CODE: libkestova_FOLDER.a of one object compiled from CODE.
library() {
  printf '%s\n' "$2" >"$build/$1.cpp"
  c++ -c -o "$build/$1.o" "$build/$1.cpp"
  rm -f "$build/libkestova_$1.a"
  ar rcs "$build/libkestova_$1.a" "$build/$1.o"
}
library core 'int core_value() { return 1; }'
library data 'int core_value(); int data_value() { return core_value(); }'
library platform 'int data_value(); int platform_value() { return data_value(); }'
library world 'int platform_value(); int world_value() { return platform_value(); }'
library layers 'int world_value(); int layers_value() { return world_value(); }'
library run 'int layers_value(); int run_value() { return layers_value(); }'
printf 'kestova_%s runtime/%s/Unit.cpp\n' core core data data platform platform world world layers layers run run \
  >"$build/runtime-libraries.txt"
out=$("$check" "$tree" "$build") || fail "a build calling only its own layer and those below was refused: $out"

# A call to the folder just above is refused as one to the top is, and the
# report names both folders and the function.
library platform 'int data_value(); int platform_value() { return data_value(); } int platform_path() { return 2; }'
library data 'int core_value(); int platform_path(); int data_value() { return core_value() + platform_path(); }'
if out=$("$check" "$tree" "$build"); then fail "a call from the data to the platform above it passed"; fi
grep -q '^runtime/data calls platform_path(), which runtime/platform defines, a layer above it$' <<<"$out" ||
  fail "the report does not name the folders and the function: $out"
library data 'int core_value(); int data_value() { return core_value(); }'
library core 'int world_value(); int core_value() { return world_value(); }'
if out=$("$check" "$tree" "$build"); then fail "a call from the core to the world passed"; fi
grep -q '^runtime/core calls world_value(), which runtime/world defines, a layer above it$' <<<"$out" ||
  fail "the report does not name the folders and the function: $out"
library core 'int core_value() { return 1; }'
"$check" "$tree" "$build" >/dev/null || fail "the build is not clean again"

# A library made of another folder's source.
echo 'kestova_world runtime/layers/Layer.cpp' >>"$build/runtime-libraries.txt"
if out=$("$check" "$tree" "$build"); then fail "a library holding two folders passed"; fi
grep -q 'the library of runtime/world holds runtime/layers/Layer.cpp' <<<"$out" || fail "unexpected report: $out"
sed -i '$d' "$build/runtime-libraries.txt"

# A build without its libraries is no build to read.
rm "$build/libkestova_run.a"
if "$check" "$tree" "$build" >/dev/null 2>&1; then fail "a build without the run layer's library passed"; fi
echo "check-layers: all cases behave"
