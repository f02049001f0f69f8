#!/bin/sh
# wine-env.sh start|stop|run STATE_DIR [prog args...]
# start: make the Wine prefix once per build tree, start Xvfb and a persistent
#        wineserver detached from the caller's output (ctest would wait on it).
# stop:  stop wineserver, then Xvfb (in that order: X connection).
# run:   run a Winelib program with the tree's prefix and display; keeps its exit code.
set -u
cmd=$1; st=$2; shift 2
st=$(cd "$(dirname "$st")" && pwd)/$(basename "$st")
export PATH="/usr/lib/wine:$PATH" WINEPREFIX="$st/prefix" WINEDEBUG="${WINEDEBUG:--all}" \
       WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
case "$cmd" in
start)
    mkdir -p "$st"
    if [ -f "$st/xvfb.pid" ]; then kill "$(cat "$st/xvfb.pid")" 2>/dev/null; fi
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        wine64 wineboot --init </dev/null >/dev/null 2>&1; wineserver -w
    fi
    rm -f "$st/display"
    Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$st/display" </dev/null >/dev/null 2>&1 &
    echo $! >"$st/xvfb.pid"
    i=0; while [ ! -s "$st/display" ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done
    [ -s "$st/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
    export DISPLAY=":$(head -n1 "$st/display")"
    wineserver -p30 </dev/null >/dev/null 2>&1
    wine64 cmd /c exit </dev/null >/dev/null 2>&1
    exit 0 ;;
stop)
    wineserver -k </dev/null >/dev/null 2>&1
    [ -f "$st/xvfb.pid" ] && kill "$(cat "$st/xvfb.pid")" 2>/dev/null
    rm -f "$st/xvfb.pid" "$st/display"
    exit 0 ;;
run)
    [ -s "$st/display" ] && export DISPLAY=":$(head -n1 "$st/display")"
    exec wine64 "$@" ;;
*)
    echo "usage: wine-env.sh start|stop|run STATE_DIR [prog args...]" >&2; exit 2 ;;
esac
