#!/usr/bin/env bash
# Installs what the server needs, builds it in Release and starts it on
# standard input and output. Everything but the server's own protocol goes to
# standard error, so an MCP client can launch this script directly.
set -euo pipefail
cd "$(dirname "$0")/.."
exec 3>&1 1>&2
bash scripts/setup.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELNOR_BUILD_TESTS=OFF
cmake --build build-release --target velnor-word-mcp
exec ./build-release/velnor-word-mcp 1>&3 3>&-
