#!/usr/bin/env bash
# Runs every fuzz target of a build made with -DVELNOR_FUZZ=ON for a bounded
# time, side by side, and fails on any crash, leak, hang or sanitizer report.
# An input that failed is left in <build>/fuzz-artifacts; keep it as a
# regression file under tests/fuzz/regressions/<target>/ once it is fixed.
# The seed is fixed (VELNOR_FUZZ_SEED, default 1) so that a run can be
# repeated; give another one to explore further.
# Usage: scripts/fuzz.sh <build dir> [seconds per target]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?build dir}
seconds=${2:-60}
corpus=../shared/corpus
work="$build/fuzz-work"
artifacts="$build/fuzz-artifacts"
rm -rf "$work"
mkdir -p "$work" "$artifacts"

# Seeds: a fixed selection of corpus files, their main document parts, and the
# protocol lines kept in the project.
mkdir -p "$work/seeds/package" "$work/seeds/document_part" "$work/seeds/jsonrpc"
n=0
while read -r name; do
  case "$name" in ''|'#'*) continue ;; esac
  [ -f "$corpus/$name" ] || continue
  n=$((n + 1))
  cp "$corpus/$name" "$work/seeds/package/$n.docx"
  unzip -p "$corpus/$name" word/document.xml > "$work/seeds/document_part/$n.xml" 2>/dev/null || true
done < tests/fuzz/seeds/package.txt
# Targets whose seeds are kept in the project as a folder of their own.
for folder in tests/fuzz/seeds/*/; do
  name=$(basename "$folder")
  mkdir -p "$work/seeds/$name"
  cp "$folder"* "$work/seeds/$name/"
done

pids=()
targets=(package document_part jsonrpc field_instruction latex omml)
for target in "${targets[@]}"; do
  mkdir -p "$work/found/$target"
  dict=()
  [ "$target" != jsonrpc ] && dict=(-dict=tests/fuzz/xml.dict)
  mkdir -p "tests/fuzz/regressions/$target"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/tests/fuzz/fuzz_$target" "${dict[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 \
      -seed="${VELNOR_FUZZ_SEED:-1}" -print_final_stats=1 -artifact_prefix="$artifacts/$target-" \
      "$work/found/$target" "$work/seeds/$target" "tests/fuzz/regressions/$target" \
      > "$work/$target.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  if wait "${pids[$i]}"; then
    echo "fuzz_${targets[$i]}: $(grep -m1 'stat::number_of_executed_units' "$work/${targets[$i]}.log" || echo done)"
  else
    status=1
    echo "fuzz_${targets[$i]} FAILED; last lines of its log:"
    tail -40 "$work/${targets[$i]}.log"
  fi
done
[ "$status" = 0 ] || { echo "failing inputs: $artifacts"; ls -la "$artifacts"; }
exit "$status"
