#!/usr/bin/env bash
# The screenshot gallery: six screens of the game (a level, a letters level, a combo level, the win
# and lose popups, the main menu), each made by the screenshot mode from a driver script in
# docs/gallery/. Players for the later levels come from the bot, which leaves a player who has
# just won the level before.
#   scripts/gallery.sh [path/to/trinket] [OUT_DIR]     (defaults: build/release/trinket, docs/gallery)
# Draws under Xvfb when there is no display (Mesa's off-screen drawing otherwise).
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
exe=${1:-$here/build/release/trinket}
out=${2:-$here/docs/gallery}
scripts=$here/docs/gallery
[ -x "$exe" ] || { echo "no game program at $exe (build it first)" >&2; exit 2; }
mkdir -p "$out"

work=$(mktemp -d)
xvfb=
cleanup() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
    n=140
    while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
    Xvfb ":$n" -screen 0 1080x1920x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    export DISPLAY=":$n"
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
fi
export LIBGL_ALWAYS_SOFTWARE=1

# A player who has just won level N-1 and stands on level N.
player() {
    local won=$(($1 - 1))
    "$exe" bot --levels "$won-$won" --seed 7 --data-dir "$work/bot-$1" >/dev/null
    local dir
    dir=$(echo "$work/bot-$1"/bot-*/"level-$won")
    [ -d "$dir" ] || { echo "gallery: the bot left no player for level $1" >&2; exit 1; }
    echo "$dir"
}

shot() {  # name scene data-dir script
    "$exe" --screenshot "$out/$1.png" --frames 30 --screen 540x960 --seed 7 --clock 1767225600 \
        --scene "$2" --data-dir "$3" --script "$4" 2>"$work/$1.log" ||
        { echo "gallery: $1 failed:" >&2; cat "$work/$1.log" >&2; exit 1; }
    echo "$out/$1.png"
}

shot level 2-GameLevel "$work/level" "$here/docs/screenshot-script.jsonl"
shot win 2-GameLevel "$work/win" "$scripts/win.jsonl"
shot letters 2-GameLevel "$(player 5)" "$scripts/letters.jsonl"
combo=$(player 12)
cp -r "$combo" "$work/lose-player"
shot combo 2-GameLevel "$combo" "$scripts/combo.jsonl"
shot lose 2-GameLevel "$work/lose-player" "$scripts/lose.jsonl"
shot menu 1-MainScene "$(player 15)" "$scripts/menu.jsonl"
