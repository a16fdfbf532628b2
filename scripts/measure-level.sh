#!/usr/bin/env bash
# Figures of the level scene drawn by Mesa's software renderer under Xvfb at 540x960, the window's
# size: the median frame time with about 250 items in the play area (at rest, and while the pile
# falls and settles, and while taps on the settled pile send items to the tile bar), the time from
# start to the first drawn frame, and the peak resident memory of a 60-second session of that level.
# Build in Release first:
#   cmake --preset release && cmake --build --preset release --target trinket
#   scripts/measure-level.sh [path/to/trinket] [runs] [session frames]
# The session is 3600 frames (60 s at the fixed 1/60 s step) unless a third argument says less;
# the peak is reached in the first seconds of the level.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
exe=${1:-$here/build/release/trinket}
runs=${2:-5}
session=${3:-3600}
[ -x "$exe" ] || { echo "no game program at $exe (build it in Release first)" >&2; exit 2; }
command -v /usr/bin/time >/dev/null || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 2; }

work=$(mktemp -d)
xvfb=
cleanup() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A display of our own unless one is given; software drawing either way.
if [ -z "${DISPLAY:-}" ]; then
    n=120
    while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
    Xvfb ":$n" -screen 0 1080x1920x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    export DISPLAY=":$n"
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
fi
export LIBGL_ALWAYS_SOFTWARE=1

# The content with a first level of 252 items (items come in threes, so 250 exactly cannot be):
# 18 objective items, 231 in groups, 3 specials.
cp -r "$here/content" "$work/content"
big='{"levelNum":"250","secondsLevel":100000,"secondsFor3Stars":60,"seconsFor2Stars":30,"levelType":0,
 "levelObjectives":[{"levelItem":"apple","levelItemQty":2,"change":false},{"levelItem":"die","levelItemQty":2,"change":false},
  {"levelItem":"gift","levelItemQty":2,"change":false}],
 "levelItemGroups":[{"levelItem":"marble","levelItemQty":13,"change":false},{"levelItem":"crate","levelItemQty":13,"change":false},
  {"levelItem":"sponge","levelItemQty":13,"change":false},{"levelItem":"phone","levelItemQty":13,"change":false},
  {"levelItem":"cushion","levelItemQty":13,"change":false},{"levelItem":"soda can","levelItemQty":12,"change":false}],
 "levelLetters":[],"specialItems":[{"levelItem":"golden egg","levelItemQty":3,"change":false}]}'
{ printf '[%s,' "$big"; tail -c +2 "$here/content/levels.json" | sed '1s/^[[:space:]]*//'; } > "$work/content/levels.json"
export TRINKET_CONTENT_DIR="$work/content"

# Past the first level's two tutorial pages, then the pile comes to rest. A script's commands run
# before the first drawn frame.
cat > "$work/script.txt" <<'SCRIPT'
{"cmd":"wait","seconds":1}
{"cmd":"press","button":"TutorialCanvas/TutorialLevel1/TutButton1"}
{"cmd":"wait","seconds":1}
{"cmd":"press","button":"TutorialCanvas/TutorialLevel1/TutButton1"}
{"cmd":"wait","seconds":8}
SCRIPT
# The same pages pressed as soon as each takes a press (a page's button is not active for its
# first second), and no wait: the drawn frames show the pile falling and settling, every one with
# its shadow map and 3D layer drawn anew.
cat > "$work/falling.txt" <<'SCRIPT'
{"cmd":"wait","seconds":1}
{"cmd":"press","button":"TutorialCanvas/TutorialLevel1/TutButton1"}
{"cmd":"wait","seconds":1}
{"cmd":"press","button":"TutorialCanvas/TutorialLevel1/TutButton1"}
SCRIPT

# The pile at rest, then a tap every 21 frames (the pace of the level-60 driver): triples of one
# kind, so the bar empties as it fills. The frames show the item flying and its neighbours settling.
cp "$work/script.txt" "$work/taps.txt"
echo '{"draw":10}' >>"$work/taps.txt"
for id in 3 7 8 9 10 11; do
    for _ in 1 2 3; do printf '{"cmd":"tap","id":%d}\n{"draw":21}\n' "$id" >>"$work/taps.txt"; done
done

k=0
# run FRAMES [script]: prints "<nanoseconds> <peak kB> <cpu seconds> <frames that kept the 3D layer> <shadow maps drawn>
# <frames that drew their 3D layer only in part> <the drawing thread's processor ms> <shadow maps drawn only in part>"
run() {
    k=$((k + 1))
    local args=(--screenshot "$work/shot.png" --frames "$1" --screen 540x960 --scene 2-GameLevel --seed 7
                --data-dir "$work/data$k")
    [ $# -gt 1 ] && args+=(--script "$2")
    local t0 t1
    t0=$(date +%s%N)
    /usr/bin/time -f "%M %U %S" -o "$work/rss" "$exe" "${args[@]}" >"$work/log" 2>&1 || { cat "$work/log" >&2; exit 1; }
    t1=$(date +%s%N)
    local drew
    drew=$(grep -o 'frames, [0-9]* kept the 3D layer drawn before and [0-9]* shadow maps were drawn; [0-9]*' "$work/log" |
           awk '{print $2, $10, $NF}' || true)
    local thread inPart
    thread=$(grep -o "this thread's processor time in those frames: [0-9.]*" "$work/log" | awk '{print $NF}' || true)
    inPart=$(grep -o '[0-9]* shadow maps were drawn only where casters moved' "$work/log" | awk '{print $1}' || true)
    echo "$((t1 - t0)) $(awk '{print $1, $2 + $3}' "$work/rss") ${drew:-0 0 0} ${thread:-0} ${inPart:-0}"
    grep -q 'is not active\|cannot be tapped\|no item' "$work/log" && echo "warning: a script line was refused: $(grep -m1 -o 'txt:[0-9]*: .*' "$work/log")" >&2
    return 0
}
median() { sort -n | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

few=30
many=330
load0=$(cut -d' ' -f1 /proc/loadavg)
# pairs SCRIPT: per run "<ns a frame> <cpu ms a frame> <frames kept> <shadow maps> <frames drawn in part>
# <drawing thread's ms a frame> <shadow maps drawn in part>" over frames few..many
pairs() {
    for _ in $(seq "$runs"); do
        a=$(run $few "$1")
        b=$(run $many "$1")
        echo "$a $b" | awk -v n=$((many - few)) '{printf "%d %.3f %d %d %d %.3f %d\n", ($9 - $1) / n, ($11 - $3) * 1000 / n, $12 - $4,
                                                     $13 - $5, $14 - $6, ($15 - $7) / n, $16 - $8}'
    done
}
# medians PAIRS: the median of each of the seven columns, on one line
medians() { for c in 1 2 3 4 5 6 7; do echo "$1" | cut -d' ' -f$c | median; done | paste -sd' '; }
read -r frame cpu keptStill mapsStill partStill threadStill inPartStill <<<"$(medians "$(pairs "$work/script.txt")")"
drawn=$(grep -o 'last frame: .*' "$work/log" | head -1 || true)
read -r frameFalling cpuFalling keptFalling mapsFalling partFalling threadFalling inPartFalling <<<"$(medians "$(pairs "$work/falling.txt")")"
read -r frameTaps cpuTaps keptTaps mapsTaps partTaps threadTaps inPartTaps <<<"$(medians "$(pairs "$work/taps.txt")")"
first=$(for _ in $(seq "$runs"); do run 1 | cut -d' ' -f1; done | median)
rssRuns=$(( runs < 3 ? runs : 3 ))
rss=$(for _ in $(seq "$rssRuns"); do run "$session" "$work/script.txt" | cut -d' ' -f2; done | median)
load1=$(cut -d' ' -f1 /proc/loadavg)

echo "cores: $(nproc); load average $load0 at the start, $load1 at the end; renderer: $(grep -o 'drawing with .*' "$work/log" | head -1)"
n=$((many - few))
awk -v ns="$frame" -v cpu="$cpu" -v t="$threadStill" 'BEGIN {printf "median frame time, 252 items: %.2f ms (%.0f fps); processor time %.1f ms a frame, all threads, %.1f ms the drawing thread\n", ns / 1e6, 1e9 / ns, cpu, t}'
echo "  (frames $few-$many of the pile at rest: $keptStill of $n kept the 3D layer drawn before, $partStill drew it in part, $mapsStill shadow maps drawn, $inPartStill of them in part)"
awk -v ns="$frameFalling" -v cpu="$cpuFalling" -v t="$threadFalling" 'BEGIN {printf "median frame time while the pile falls and settles: %.2f ms (%.0f fps); processor time %.1f ms a frame, %.1f ms the drawing thread\n", ns / 1e6, 1e9 / ns, cpu, t}'
echo "  (frames $few-$many from the level's third second: $keptFalling of $n kept the 3D layer, $partFalling drew it in part, $mapsFalling shadow maps drawn, $inPartFalling of them in part)"
awk -v ns="$frameTaps" -v cpu="$cpuTaps" -v t="$threadTaps" 'BEGIN {printf "median frame time after taps on the settled pile: %.2f ms (%.0f fps); processor time %.1f ms a frame, %.1f ms the drawing thread\n", ns / 1e6, 1e9 / ns, cpu, t}'
echo "  (frames $few-$many, a tap every 21: $keptTaps of $n kept the 3D layer, $partTaps drew it in part, $mapsTaps shadow maps drawn, $inPartTaps of them in part)"
if [ -n "$drawn" ]; then echo "$drawn"; fi
awk -v ns="$first" 'BEGIN {printf "start to the first drawn frame of the level scene: %.0f ms\n", ns / 1e6}'
awk -v kb="$rss" -v n="$session" 'BEGIN {printf "peak resident memory, %d-frame session: %.1f MB\n", n, kb / 1024}'
echo "(median of $runs runs; memory of $rssRuns)"
