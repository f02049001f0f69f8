#!/bin/bash
# Shows a drawing in the runtime viewer (examples/sample.cgm unless a file is
# given): installs what is missing, builds the wine tree, then runs
# vectoview.exe.so under wine64. With a display the viewer window opens there
# and the script waits for it to close. Without one ($DISPLAY unset) the viewer
# runs on a private Xvfb; a picture of the screen is saved to a PNG file whose
# path is printed, and the viewer and that Xvfb are stopped.
#   ./view.sh [file.cgm]
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)

file=${1:-examples/sample.cgm}
if [ ! -f "$file" ]; then
    echo "view.sh: no such file: $file" >&2
    exit 1
fi
file=$(cd "$(dirname "$file")" && pwd)/$(basename "$file")

. "$root/tools/packages.sh"
install_missing

cmake -S . -B build/wine -G Ninja -DVT_TREE=wine -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/wine -j "$(nproc)" --target vectoview

viewer=$root/build/wine/bin/vectoview.exe.so
state=$root/build/wine/view-state   # its own Wine prefix: a test run may be using the other
env=$root/cmake/wine-env.sh

# The prefix's system font folder starts empty: give it the DejaVu fonts, as a
# Windows system has fonts there.
link_fonts() {
    local fonts="$state/prefix/drive_c/windows/Fonts" f
    [ -d "$fonts" ] || return 0
    for f in /usr/share/fonts/truetype/dejavu/*.ttf; do
        [ -e "$f" ] && ln -sf "$f" "$fonts/"
    done
    return 0
}

if [ -n "${DISPLAY:-}" ]; then
    mkdir -p "$state"
    if [ ! -f "$state/prefix/system.reg" ]; then
        echo "preparing the Wine prefix (once)..."
        WINEPREFIX="$state/prefix" WINEDEBUG=-all /usr/lib/wine/wine64 wineboot --init \
            </dev/null >/dev/null 2>&1
        WINEPREFIX="$state/prefix" /usr/lib/wine/wineserver -w
    fi
    link_fonts
    rm -f "$state/display"   # run: keep the caller's display
    exec "$env" run "$state" "$viewer" "$file"
fi

viewer_pid=""
stop_all() {
    [ -n "$viewer_pid" ] && kill "$viewer_pid" 2>/dev/null || true
    "$env" stop "$state" >/dev/null 2>&1 || true
}
trap stop_all EXIT

echo "no display: starting a private Xvfb..."
"$env" start "$state"
link_fonts
"$env" run "$state" "$viewer" "$file" </dev/null &
viewer_pid=$!

# Give the viewer time to open its window and draw; it should still be running.
sleep "${VIEW_WAIT:-5}"
if ! kill -0 "$viewer_pid" 2>/dev/null; then
    wait "$viewer_pid" || true
    echo "view.sh: the viewer ended without showing a window" >&2
    exit 1
fi

mkdir -p build/view
png=$root/build/view/$(basename "${file%.*}").png
DISPLAY=":$(head -n1 "$state/display")" import -window root "$png"
echo "$png"
