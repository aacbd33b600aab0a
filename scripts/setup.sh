#!/usr/bin/env bash
# Installs everything velnor-word-mcp needs to build, run and test on a fresh
# Debian 12 machine: Debian packages once, then the end-to-end test client
# from the committed package-lock.
set -euo pipefail
cd "$(dirname "$0")/.."

want_tests=0
[ "${1:-}" = "--tests" ] && want_tests=1

packages=(
  build-essential g++ cmake ninja-build pkg-config
  libpugixml-dev libzip-dev libdeflate-dev zlib1g-dev nlohmann-json3-dev libicu-dev libssl-dev
  libgraphicsmagick++1-dev
)
if [ "$want_tests" = 1 ]; then
  # python3 and xmllint run the schema gate's validator (validate_docx.py); cmark-gfm renders
  # exported Markdown back to text.
  packages+=(libgtest-dev libgmock-dev libbenchmark-dev libreoffice-writer-nogui clang libclang-rt-dev zip unzip
    python3-msoffcrypto-tool python3 libxml2-utils libcmark-gfm-dev libcmark-gfm-extensions-dev)
  command -v node >/dev/null 2>&1 || packages+=(nodejs)
  command -v npm >/dev/null 2>&1 || packages+=(npm)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  as_root=()
  [ "$(id -u)" = 0 ] || as_root=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update
  "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

if [ "$want_tests" = 1 ]; then
  (cd tests/e2e && npm ci --no-audit --no-fund --loglevel=error)
fi
