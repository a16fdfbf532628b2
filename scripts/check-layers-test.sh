#!/usr/bin/env bash
# Shows that scripts/check-layers.sh passes a tree whose includes go down the layers and fails
# each kind of wrong include, on small trees made for the purpose.
set -uo pipefail
check="$(cd "$(dirname "$0")" && pwd)/check-layers.sh"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failures=0

# A tree where every include goes down: the base every case adds one include to.
base() {
  rm -rf "$tmp/tree"
  mkdir -p "$tmp/tree"/{engine/{core,storage,assets,render},game/{shared,levelplay},app,server}
  cd "$tmp/tree"
  echo '#include <vector>' > engine/core/Object.h
  echo '#include "engine/core/Object.h"' > engine/storage/Prefs.h
  echo '#include "engine/storage/Prefs.h"' > engine/assets/Mesh.h
  echo '#include "engine/assets/Mesh.h"' > engine/render/Renderer.h
  echo '#include "engine/render/Renderer.h"' > game/shared/Record.h
  echo '#include "game/shared/Record.h"' > game/levelplay/Rules.h
  printf '#include "game/levelplay/Rules.h"\n#include "engine/render/Renderer.h"\n' > app/main.cpp
  printf '#include "engine/storage/Prefs.h"\n#include "Local.h"\n' > server/main.cpp
}

# expect <name> <0 pass | 1 fail> <text the output must hold> [options]: runs the check on the tree.
expect() {
  local name="$1" want="$2" text="$3"; shift 3
  local out rc
  out="$("$check" --root "$tmp/tree" "$@" 2>&1)"; rc=$?
  [ "$rc" -ne 0 ] && rc=1
  if [ "$rc" != "$want" ] || ! grep -qF -- "$text" <<<"$out"; then
    echo "FAIL: $name (exit $rc, wanted $want; output should hold \"$text\"):"
    echo "$out" | sed 's/^/    /'
    failures=$((failures + 1))
  else
    echo "ok: $name"
  fi
}

base
expect "includes down the layers pass" 0 ""

base; echo '#include "engine/storage/Prefs.h"' >> engine/core/Object.h
expect "core includes storage" 1 "engine/core/Object.h:2 includes engine/storage/Prefs.h: engine/core (layer 0) may not include engine/storage (layer 1)"

base; echo '#include "engine/render/Renderer.h"' >> engine/assets/Mesh.h
expect "assets includes render" 1 "engine/assets (layer 2) may not include engine/render (layer 3)"

base; echo '#include "game/shared/Record.h"' >> engine/render/Renderer.h
expect "engine includes game" 1 "engine/render (layer 3) may not include game (layer 4)"

base; echo '#include "app/Startup.h"' >> game/levelplay/Rules.h
expect "game includes app" 1 "game (layer 4) may not include app (layer 5)"

base; echo '#include "game/shared/Record.h"' >> server/main.cpp
expect "server includes game" 1 "server/ may use engine/ but not game"

base; echo '#include "server/Store.h"' >> app/main.cpp
expect "app includes server" 1 "nothing outside server/ includes it"

base; mkdir -p engine/gadgets; echo '#include "engine/core/Object.h"' > engine/gadgets/Gadget.h
expect "an engine folder with no layer" 1 "engine/gadgets/Gadget.h is in no layer"

base; echo '#include "game/levelplay/Rules.h"' >> game/shared/Record.h
expect "a game loop is reported" 0 "game/ folders include each other in a loop: game/levelplay, game/shared" --game-loops-warn
expect "a game loop fails when loops fail" 1 "layer check: game/ folders include each other in a loop" --game-loops-fail

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
