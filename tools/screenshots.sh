#!/bin/sh
# Screenshots of the first-start windows and the main window in English, German and Chinese,
# taken by the test driver on a virtual display; for checking that every text fits its control.
#
# Usage: tools/screenshots.sh [OUT_DIR] [BUILD_DIR]
#   OUT_DIR    where the PNGs go (default: screenshots); one "<Language>_<window>.png" each
#   BUILD_DIR  a build folder holding tests/glx-designer-autotest (default: build)
# Each language runs from a fresh working folder, so the first start is shown every time.
set -eu

OUT_DIR=${1:-screenshots}
BUILD_DIR=${2:-build}
DRIVER="$BUILD_DIR/tests/glx-designer-autotest"

if [ ! -x "$DRIVER" ]; then
    echo "No test driver at $DRIVER; build the target glx-designer-autotest first." >&2
    exit 1
fi
mkdir -p "$OUT_DIR"
OUT_DIR=$(cd "$OUT_DIR" && pwd)
DRIVER=$(cd "$(dirname "$DRIVER")" && pwd)/$(basename "$DRIVER")

status=0
for lang in English German Chinese_s; do
    work=$(mktemp -d)
    if (cd "$work" && xvfb-run -a -s "-screen 0 1600x1000x24 -extension GLX -noreset" "$DRIVER" 500 --agree dealer --screenshot "$OUT_DIR" --lang "$lang" >/dev/null 2>&1); then
        grep "Autotest: saved\|Autotest: FAILED" "$work/GLX_Designer_Log.txt" | sed -e "s/.*Autotest: /  /" -e "s/; \[@.*//" || true
    else
        echo "$lang: the driver failed; its log:" >&2
        tail -n 20 "$work/GLX_Designer_Log.txt" >&2 || true
        status=1
    fi
    rm -rf "$work"
done
exit $status
