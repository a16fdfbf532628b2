#!/usr/bin/env bash
# Fails when a lower layer includes a higher one, or when folders of game/ include each other in a
# loop. The layers, lowest first:
#   0  engine/core
#   1  engine/storage, engine/physics, engine/ui, engine/audio
#   2  engine/assets, engine/anim, engine/services, engine/particles
#   3  engine/render, engine/platform
#   4  game/
#   5  app/
# A folder may include its own layer and those below. server/ may include engine/ but not game/
# or app/, and nothing outside server/ includes it. tests/ and bench/ may include anything.
#
# Usage: scripts/check-layers.sh [--root DIR] [--game-loops-fail | --game-loops-warn]
# (DIR defaults to the project folder; the loop options override GAME_LOOPS_FAIL below)
set -euo pipefail

# Loops between game/ folders fail the check when this is 1; with 0 they are only reported.
GAME_LOOPS_FAIL=1

root="$(cd "$(dirname "$0")/.." && pwd)"
while [ $# -gt 0 ]; do
  case "$1" in
    --root) root="$2"; shift 2 ;;
    --game-loops-fail) GAME_LOOPS_FAIL=1; shift ;;
    --game-loops-warn) GAME_LOOPS_FAIL=0; shift ;;
    *) echo "usage: $0 [--root DIR] [--game-loops-fail | --game-loops-warn]" >&2; exit 2 ;;
  esac
done
cd "$root"

dirs=()
for d in engine game app server; do [ -d "$d" ] && dirs+=("$d"); done
[ ${#dirs[@]} -gt 0 ] || { echo "layer check: nothing to check under $root" >&2; exit 2; }

# file:line:#include "path" for every quoted include of the checked folders.
grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.cc' \
  '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "${dirs[@]}" |
awk -v loopsFail="$GAME_LOOPS_FAIL" '
function layer(path,   parts, n) {
  n = split(path, parts, "/")
  if (parts[1] == "engine") {
    if (n < 3) return "engine-top"
    if (parts[2] == "core") return 0
    if (parts[2] ~ /^(storage|physics|ui|audio)$/) return 1
    if (parts[2] ~ /^(assets|anim|services|particles)$/) return 2
    if (parts[2] ~ /^(render|platform)$/) return 3
    return "unknown"
  }
  if (parts[1] == "game") return 4
  if (parts[1] == "app") return 5
  if (parts[1] == "server") return "server"
  return "outside"
}
function name(path,   parts) {
  split(path, parts, "/")
  return parts[1] == "engine" ? "engine/" parts[2] : parts[1]
}
{
  # $0 = file:line:   #include "target"
  file = $0; sub(/:.*/, "", file)
  rest = substr($0, length(file) + 2)
  line = rest; sub(/:.*/, "", line)
  target = rest; sub(/^[^"]*"/, "", target); sub(/".*/, "", target)
  if (target !~ /\//) next                     # a file beside the includer
  from = layer(file); to = layer(target)
  where = file ":" line " includes " target ": "
  if (from == "unknown" || from == "engine-top") {
    if (!(file in unplaced)) { unplaced[file] = 1; print "layer check: " file " is in no layer; give its folder one in scripts/check-layers.sh"; bad++ }
    next
  }
  if (to == "outside") next                    # the standard library, Debian packages, tests
  if (to == "unknown" || to == "engine-top") { print "layer check: " where target " is in no layer"; bad++; next }
  if (from == "server") {
    if (to == "server" || to <= 3) next
    print "layer check: " where "server/ may use engine/ but not " name(target); bad++; next
  }
  if (to == "server") { print "layer check: " where "nothing outside server/ includes it"; bad++; next }
  if (to > from) {
    print "layer check: " where name(file) " (layer " from ") may not include " name(target) " (layer " to ")"; bad++
  }
  if (from == 4 && to == 4) {
    split(file, a, "/"); split(target, b, "/")
    if (a[2] != b[2] && b[2] != "" && index(b[2], ".") == 0) {
      key = a[2] SUBSEP b[2]
      if (!(key in edge)) { edge[key] = file ":" line " includes " target; folders[a[2]] = 1; folders[b[2]] = 1 }
    }
  }
}
END {
  # Which game folders reach which, through any chain of includes.
  for (k in edge) { split(k, p, SUBSEP); reach[p[1], p[2]] = 1 }
  for (m in folders) for (i in folders) if ((i, m) in reach) for (j in folders) if ((m, j) in reach) reach[i, j] = 1
  loops = 0
  for (i in folders) {
    if (i in grouped || !((i, i) in reach)) continue
    group = i; grouped[i] = 1
    for (j in folders) if (j != i && ((i, j) in reach) && ((j, i) in reach)) { group = group " " j; grouped[j] = 1 }
    n = split(group, members, " ")
    # Sort the members so the message reads the same on every run.
    for (x = 1; x <= n; x++) for (y = x + 1; y <= n; y++) if (members[y] < members[x]) { t = members[x]; members[x] = members[y]; members[y] = t }
    text = ""
    for (x = 1; x <= n; x++) text = text (x > 1 ? ", " : "") "game/" members[x]
    msgs[++loops] = "game/ folders include each other in a loop: " text
    for (x = 1; x <= n; x++) for (y = 1; y <= n; y++) if ((members[x], members[y]) in edge) msgs[loops] = msgs[loops] "\n    " edge[members[x], members[y]]
  }
  for (x = 1; x <= loops; x++) print (loopsFail ? "layer check: " : "layer check (warning): ") msgs[x]
  if (loopsFail) bad += loops
  if (bad) { print "layer check: " bad " problem(s)"; exit 1 }
}' || exit 1
