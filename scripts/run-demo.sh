#!/usr/bin/env bash
# Installs what is needed, builds, creates the demo database, starts the demo
# server on 127.0.0.1:9200 and the client against it. The server stops when the
# client ends.
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS=${JOBS:-$(nproc)}
PORT=${PORT:-9200}
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$JOBS"

mkdir -p out
if [ ! -f out/demo.db ]; then
  ./build/server/tolvad init-demo out/demo.db
fi
./build/server/tolvad --db out/demo.db --port "$PORT" &
SERVER=$!
trap 'kill $SERVER 2>/dev/null || true; wait $SERVER 2>/dev/null || true' EXIT
sleep 1
kill -0 $SERVER 2>/dev/null || { echo "run-demo: the demo server did not start" >&2; exit 1; }
./build/client/tessaline S=127.0.0.1 P="$PORT" "$@"
