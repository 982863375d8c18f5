#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test:
#   0. every C++ file in the project's layout (clang-format);
#   1. the full build (warnings are errors) and its CTest suite, headless;
#   2. a patient letter printed through a real (private) CUPS queue, and the main
#      window read through the accessibility bus as a screen reader reads it;
#   3. the protocol and server tests again under AddressSanitizer and
#      UndefinedBehaviorSanitizer;
#   4. each fuzz target for a few seconds (clang's libFuzzer).
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS=${JOBS:-$(nproc)}
bash scripts/install-deps.sh

echo "== format"
# Every C++ file keeps the project's layout (.clang-format); this fails on the first difference.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
else
  find common client server tests bench fuzz \( -name '*.cpp' -o -name '*.h' \) -print0 | xargs -0 clang-format --dry-run -Werror
fi

echo "== build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALINE_WERROR=ON >/dev/null
cmake --build build -j"$JOBS"
echo "== tests"
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$JOBS")

echo "== printing through a real queue"
bash scripts/print-test.sh build

echo "== accessibility tree of the main window"
bash scripts/a11y-check.sh build

echo "== sanitizer build (protocol and server)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTESSALINE_GUI=OFF -DTESSALINE_SANITIZE=ON \
  -DTESSALINE_WERROR=ON >/dev/null
cmake --build build-asan -j"$JOBS"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j"$JOBS")

if [ -f scripts/fuzz.sh ]; then
  echo "== fuzz (short)"
  FUZZ_SECONDS=${FUZZ_SECONDS:-5} bash scripts/fuzz.sh
fi
echo "== all tests passed"
