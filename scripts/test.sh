#!/usr/bin/env bash
# Installs everything, builds, and runs every test: the unit tests in Release,
# the same tests under AddressSanitizer and UndefinedBehaviorSanitizer, and the
# end-to-end tests through the official MCP client.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --tests
jobs=$(nproc)

echo "== Release build and unit tests"
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELNOR_WERROR=ON -DVELNOR_BUILD_BENCH=ON
cmake --build build-release
ctest --test-dir build-release --output-on-failure -j "$jobs"

echo "== Unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELNOR_WERROR=ON -DVELNOR_SANITIZE=ON
cmake --build build-asan
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

echo "== End-to-end tests"
(cd tests/e2e && VELNOR_SERVER="$PWD/../../build-release/velnor-word-mcp" node --test)
