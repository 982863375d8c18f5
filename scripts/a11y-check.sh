#!/usr/bin/env bash
# Reads the main window through the accessibility bus, as a screen reader does:
# creates a demo database (fixed day), starts the demo server on a free port, runs
# the client under a private X server and D-Bus session with accessibility on, signs
# on as the demo clinician and checks every page (scripts/a11y_check.py).
#   bash scripts/a11y-check.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
ROOT=$(pwd)
CLIENT="$ROOT/$BUILD/client/tessaline"
SERVER="$ROOT/$BUILD/server/tolvad"
[ -x "$CLIENT" ] && [ -x "$SERVER" ] || { echo "a11y-check: $BUILD is not built" >&2; exit 1; }
skip() { echo "a11y-check: SKIPPED: $*"; exit 0; }
LAUNCHER=/usr/libexec/at-spi-bus-launcher
command -v xvfb-run >/dev/null 2>&1 || skip "xvfb-run is not installed"
command -v dbus-run-session >/dev/null 2>&1 || skip "dbus-run-session is not installed"
[ -x "$LAUNCHER" ] || skip "at-spi2-core is not installed"
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || skip "python3-pyatspi is not installed"

DIR=$(mktemp -d /tmp/tessaline-a11y.XXXXXX)
SERVER_PID=""
cleanup() {
  if [ -n "$SERVER_PID" ]; then kill "$SERVER_PID" 2>/dev/null || true; wait "$SERVER_PID" 2>/dev/null || true; fi
  rm -rf "$DIR"
}
trap cleanup EXIT
"$SERVER" init-demo "$DIR/demo.db" --today 2026-12-21 >/dev/null
PORT=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$SERVER" --db "$DIR/demo.db" --port "$PORT" 2>"$DIR/server.log" &
SERVER_PID=$!
for _ in $(seq 50); do
  grep -q . "$DIR/server.log" 2>/dev/null && break
  sleep 0.1
done
kill -0 "$SERVER_PID" 2>/dev/null || { cat "$DIR/server.log" >&2; echo "a11y-check: the server did not start" >&2; exit 1; }

mkdir -p "$DIR/home"
cat > "$DIR/run.sh" <<RUN
set -u
export HOME="$DIR/home" LANG=C.UTF-8 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0
$LAUNCHER --launch-immediately >/dev/null 2>&1 &
sleep 1
"$CLIENT" S=127.0.0.1 P=$PORT >"$DIR/client.log" 2>&1 &
CLIENT_PID=\$!
/usr/bin/python3 "$ROOT/scripts/a11y_check.py" CLIN1234 'CLIN1234!' "$DIR/tree.txt"
RC=\$?
kill \$CLIENT_PID 2>/dev/null
exit \$RC
RUN
set +e
timeout 300 xvfb-run -a -s "-screen 0 1366x768x24" dbus-run-session -- sh "$DIR/run.sh" 2> >(grep -v "dbus-daemon\|SpiRegistry" >&2)
RC=$?
set -e
if [ $RC -ne 0 ] && [ -f "$DIR/tree.txt" ]; then
  cp "$DIR/tree.txt" "$ROOT/$BUILD/a11y-tree.txt" && echo "a11y-check: the tree read is in $BUILD/a11y-tree.txt"
fi
exit $RC
