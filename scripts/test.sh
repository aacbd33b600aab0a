#!/usr/bin/env bash
# Installs everything, builds, and runs every test: the unit tests in Release,
# the same tests under AddressSanitizer and UndefinedBehaviorSanitizer (a clang
# build that also holds the fuzz targets, each then run for a bounded time),
# and the end-to-end tests through the official MCP client.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --tests
jobs=$(nproc)

# The shared folder beside the checkout is read-only for every test and
# benchmark: a run that leaves a new file there (a session's checkpoint beside
# a corpus file opened in place) fails. Names only, so the check costs nothing;
# no shared folder, no check.
shared_before=""
if [ -d ../shared ]; then
  shared_before=$(mktemp)
  find ../shared -print | LC_ALL=C sort > "$shared_before"
fi
check_shared() {
  local status=$?
  if [ -n "$shared_before" ]; then
    local added
    added=$(find ../shared -print | LC_ALL=C sort | LC_ALL=C comm -13 "$shared_before" -)
    rm -f "$shared_before"
    if [ -n "$added" ]; then
      echo "== FAILED: the run left new files under ../shared (copy a corpus file before a session opens it):"
      echo "$added"
      status=1
    fi
  fi
  exit "$status"
}
trap check_shared EXIT

echo "== Release build and unit tests"
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELNOR_WERROR=ON -DVELNOR_BUILD_BENCH=ON
cmake --build build-release
ctest --test-dir build-release --output-on-failure -j "$jobs"

echo "== Unit tests and fuzz targets under AddressSanitizer and UndefinedBehaviorSanitizer (clang)"
# One sanitizer build serves both: clang, so that libFuzzer is there too.
CC=clang CXX=clang++ cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELNOR_WERROR=ON \
  -DVELNOR_SANITIZE=ON -DVELNOR_FUZZ=ON
cmake --build build-sanitize
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

echo "== Fuzzing, a bounded time per target"
bash scripts/fuzz.sh build-sanitize "${VELNOR_FUZZ_SECONDS:-60}"

echo "== End-to-end tests"
(cd tests/e2e && VELNOR_SERVER="$PWD/../../build-release/velnor-word-mcp" node --test)
