#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz and runs every fuzz_*
# executable for FUZZ_SECONDS seconds each (default 5), starting from its seed
# corpus (fuzz/corpus_<name>) when there is one. A crash fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
JOBS=${JOBS:-$(nproc)}
SECONDS_EACH=${FUZZ_SECONDS:-5}
BUILD=${FUZZ_BUILD_DIR:-$ROOT/build-fuzz}

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DTESSALINE_FUZZ=ON -DTESSALINE_GUI=OFF >/dev/null
cmake --build "$BUILD" -j"$JOBS" --target $(sed -n 's/^tessaline_fuzzer(\([a-z_0-9]*\).*/\1/p' fuzz/CMakeLists.txt)

status=0
found=0
for exe in "$BUILD"/fuzz/fuzz_*; do
  [ -x "$exe" ] && [ -f "$exe" ] || continue
  found=1
  name=$(basename "$exe")
  work="$BUILD/fuzz/work_${name#fuzz_}"
  mkdir -p "$work"
  seeds=()
  [ -d "fuzz/corpus_${name#fuzz_}" ] && seeds=("fuzz/corpus_${name#fuzz_}")
  echo "== $name for ${SECONDS_EACH}s"
  # Findings land in the work folder (crash-*, leak-*, timeout-*).
  if ! (cd "$work" && "$exe" -max_total_time="$SECONDS_EACH" -print_final_stats=1 "$work" \
        "${seeds[@]/#/$ROOT/}" 2>&1 | tail -n 20); then
    echo "!! $name failed; reproducers in $work"
    status=1
  fi
done
if [ "$found" = 0 ]; then
  echo "no fuzz targets were built" >&2
  exit 1
fi
exit $status
