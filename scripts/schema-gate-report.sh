#!/usr/bin/env bash
# Runs the schema gate (the SchemaGateTest unit tests) and prints what it
# found as Markdown, grouped by cause: for each distinct error, the part, the
# tools and the files that show it; then the calls that real files refused.
#   scripts/schema-gate-report.sh [BUILD_DIR] [OUTPUT.md]
# BUILD_DIR defaults to build-release and must hold a built velnor_tests.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-release}"
output="${2:-/dev/stdout}"
# The tests' JSON findings go to VELNOR_SCHEMA_GATE_REPORT when it is set
# (and stay there), else to a folder removed at the end.
if [ -n "${VELNOR_SCHEMA_GATE_REPORT:-}" ]; then
  report="$VELNOR_SCHEMA_GATE_REPORT"
  mkdir -p "$report"
else
  report="$(mktemp -d)"
  trap 'rm -rf "$report"' EXIT
fi

# The gate's four tests side by side, as ctest runs them; their failures are
# what this script reports, so they do not stop it.
for test in NewDocumentAfterEachWritingTool RealFilesGroupA RealFilesGroupB RealFilesGroupC; do
  VELNOR_SCHEMA_GATE_REPORT="$report" "$build/tests/velnor_tests" --gtest_filter="SchemaGateTest.$test" \
    >"$report/$test.log" 2>&1 &
done
wait || true

python3 - "$report" >"$output" <<'EOF'
import collections, glob, json, os, re, sys

folder = sys.argv[1]
runs = [json.load(open(p)) for p in sorted(glob.glob(os.path.join(folder, "*.json")))]

def cause(message):
    # The message without its echo of the offending line, which the
    # validator appends after a literal "\n" to well-formedness errors.
    return message.split("\\n")[0].strip()

def part_kind(part):
    return re.sub(r"\d+(?=\.xml$)", "N", part)

groups = collections.defaultdict(lambda: {"tools": set(), "files": set(), "count": 0})
for run in runs:
    for r in run["regressions"]:
        messages = [cause(m) for m in r["messages"]] or r["kinds"]
        # One entry per part: its first new message names the cause.
        key = (part_kind(r["part"]), messages[0] if messages else "(more errors than the file had)")
        g = groups[key]
        g["tools"].add(r["case"] or "(saved with no edit)")
        g["files"].add(r["file"])
        g["count"] += 1

packages = sum(run["packages"] for run in runs)
found = sum(len(run["regressions"]) for run in runs)
print("# Schema gate report\n")
print("%d saved packages validated in %d tests; %d part(s) with errors they did not have when read.\n"
      % (packages, len(runs), found))
for run in runs:
    print("- %s: %d packages, %d regressed part(s), %d refused call(s), %d fault(s)"
          % (run["test"], run["packages"], len(run["regressions"]), len(run["failed_calls"]), len(run["faults"])))
print()
if groups:
    print("## Errors by cause\n")
    for (part, message), g in sorted(groups.items(), key=lambda kv: (-kv[1]["count"], kv[0])):
        print("### %s: %s\n" % (part, message))
        print("- %d part(s); tools (%d): %s" % (g["count"], len(g["tools"]), ", ".join(sorted(g["tools"]))))
        print("- files (%d): %s\n" % (len(g["files"]), ", ".join(sorted(g["files"]))))
faults = [f for run in runs for f in run["faults"]]
if faults:
    print("## Faults (tool fails on a new document, save refused, save not reopened)\n")
    for f in faults:
        print("- " + f)
    print()
refused = collections.defaultdict(list)
for run in runs:
    for call in run["failed_calls"]:
        case, rest = call.split(" on ", 1)
        name, reply = rest.split(": ", 1)
        refused[reply].append("%s on %s" % (case, name))
if refused:
    print("## Calls that real files refused (recorded, not failures)\n")
    for reply, where in sorted(refused.items()):
        print("- %s: %s" % (reply, "; ".join(where)))
EOF
