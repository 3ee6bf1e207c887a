#!/usr/bin/env bash
# Starts the real program under Xvfb with accessibility on, on a fresh database in a
# temporary folder, and lets recorrer_menu.py read every window of its menu, and the dialogs
# they open, through the accessibility bus. Exit 77 (skipped) when the machine lacks the tools.
# Usage: a11y_menu.sh <norvalia> <crear_bases> <source folder> <build folder>
set -uo pipefail
PROGRAM=$1 CREAR=$2 SRC=$3 BUILD=$4

for tool in Xvfb openbox dbus-run-session /usr/libexec/at-spi-bus-launcher; do
  command -v "$tool" >/dev/null || { echo "falta $tool: se omite"; exit 77; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "falta python3-pyatspi: se omite"; exit 77; }

WORK=$(mktemp -d /tmp/norvalia-a11y-XXXXXX)
# Whatever ends this script (a failure, ctest's time-out), every process the run started goes
# with it: the session below writes their ids to $WORK/pids.
cleanup() {
  [[ -f $WORK/pids ]] && while read -r p; do kill -KILL "$p" 2>/dev/null; done <"$WORK/pids"
  rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

# The program reads its database, templates and help beside itself: a copy of it in the
# temporary folder, with the files it finds there, works on databases made for this run only.
cp "$PROGRAM" "$WORK/norvalia"
for f in "$BUILD"/*.rep "$BUILD"/*.html; do [[ -e $f ]] && cp "$f" "$WORK/"; done
# The delivered data, plus what makes the windows opened from inside windows open: employees,
# a saved period, and a payroll file in the folder the import starts in (HOME below).
{ mkdir "$WORK/scripts" &&
  cp "$SRC/db/local_schema.sql" "$SRC/db/union_schema.sql" "$WORK/scripts/" &&
  cat "$SRC/db/local_seed.sql" "$SRC/tests/a11y/datos_a11y.sql" >"$WORK/scripts/local_seed.sql" &&
  cp "$SRC/tests/a11y/sueldos_a11y.csv" "$WORK/"; } || { echo "no se pudieron preparar los datos"; exit 1; }
"$CREAR" "$WORK/scripts" "$WORK" >/dev/null || { echo "no se pudieron crear las bases"; exit 1; }

export WORK
dbus-run-session -- bash -c '
  pids=()
  started() { pids+=("$1"); echo "$1" >>"$WORK/pids"; }
  # Each process this run started, by its id: asked to end, then killed if it lingers.
  stop() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    for p in "${pids[@]}"; do
      for _ in $(seq 30); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
      kill -KILL "$p" 2>/dev/null
    done
  }
  trap stop EXIT
  trap "exit 143" TERM INT
  exec 3>"$WORK/display"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
  started $!
  for _ in $(seq 100); do [[ -s $WORK/display ]] && break; sleep 0.1; done
  [[ -s $WORK/display ]] || { echo "Xvfb no arranco"; exit 1; }
  export DISPLAY=:$(head -1 "$WORK/display")
  /usr/libexec/at-spi-bus-launcher --launch-immediately >"$WORK/atspi.log" 2>&1 &
  started $!
  for _ in $(seq 100); do
    dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1 && break
    sleep 0.1
  done
  openbox >"$WORK/openbox.log" 2>&1 &
  started $!
  HOME=$WORK QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 QT_QPA_PLATFORM=xcb \
    "$WORK/norvalia" >"$WORK/norvalia.log" 2>&1 &
  started $!
  /usr/bin/python3 "'"$SRC"'/tests/a11y/recorrer_menu.py" &
  started $!
  wait $!
  rc=$?
  if [[ $rc -ne 0 ]]; then echo "--- salida del programa"; tail -20 "$WORK/norvalia.log"; fi
  exit $rc
' &
runner=$!
echo "$runner" >>"$WORK/pids"
wait "$runner"
