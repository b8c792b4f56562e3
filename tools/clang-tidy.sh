#!/usr/bin/env bash
# Runs clang-tidy (the checks of .clang-tidy) over the project's sources, or over the files
# named on the command line. Needs a configured build/ (its compile_commands.json). Exits
# non-zero on any finding.
#
#   tools/clang-tidy.sh                 # every source file of the tree
#   tools/clang-tidy.sh --changed       # what this branch changed against main
#   tools/clang-tidy.sh lib/Utility/*.cpp
#   GLX_TIDY_JOBS=4 tools/clang-tidy.sh
#
# The whole tree takes 2 to 20 s of CPU per file, most of it in the toolkit's headers: too
# long for every test run.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$PWD"
BUILD="${GLX_BUILD_DIR:-$ROOT/build}"
JOBS="${GLX_TIDY_JOBS:-$(nproc)}"
[ -f "$BUILD/compile_commands.json" ] || { echo "No $BUILD/compile_commands.json: configure first." >&2; exit 2; }

# The compiler's precompiled headers are of no use to clang: the commands are given without
# them (every source includes what it uses).
DB="$(mktemp -d)"
trap 'rm -rf "$DB"' EXIT
python3 - "$BUILD/compile_commands.json" "$DB/compile_commands.json" <<'PY'
import json, shlex, sys
entries = json.load(open(sys.argv[1]))
out = []
for e in entries:
    args = e["arguments"] if "arguments" in e else shlex.split(e["command"])
    kept, skip = [], False
    for a in args:
        if skip:
            skip = False
            continue
        if a == "-include" or a == "-Xclang":
            skip = True
            continue
        if a.endswith("cmake_pch.hxx") or a == "-Winvalid-pch":
            continue
        kept.append(a)
    e.pop("command", None)
    e["arguments"] = kept
    out.append(e)
json.dump(out, open(sys.argv[2], "w"))
PY

if [ "${1:-}" = "--changed" ]; then
  # Sources changed since the branch left main, committed or not; a changed header brings the
  # source of the same name.
  BASE="$(git merge-base HEAD main 2>/dev/null || true)"
  [ -n "$BASE" ] || { echo "No main branch to compare with: nothing checked."; exit 0; }
  mapfile -t CHANGED < <({ git diff --name-only --diff-filter=d "$BASE"; git ls-files --others --exclude-standard; } |
                          grep -E '\.(cpp|h)$' | sed -E 's/\.h$/.cpp/' | sort -u)
  FILES=()
  for f in "${CHANGED[@]}"; do [ -f "$f" ] && FILES+=("$f"); done
elif [ "$#" -gt 0 ]; then
  FILES=("$@")
else
  mapfile -t FILES < <(git ls-files '*.cpp' | grep -v '^tests/fuzz/corpus/')
fi
# Only files the build compiles have commands.
mapfile -t FILES < <(python3 - "$DB/compile_commands.json" "$ROOT" "${FILES[@]}" <<'PY'
import json, os, sys
known = {os.path.realpath(e["file"]) for e in json.load(open(sys.argv[1]))}
for f in sys.argv[3:]:
    p = os.path.realpath(os.path.join(sys.argv[2], f))
    if p in known:
        print(p)
PY
)
[ "${#FILES[@]}" -gt 0 ] || { echo "No compiled source to check."; exit 0; }

printf '%s\n' "${FILES[@]}" | xargs -P "$JOBS" -n 1 clang-tidy -p "$DB" --quiet 2> >(grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' >&2)
