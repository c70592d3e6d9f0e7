#!/usr/bin/env bash
# The page in a real browser: builds the site with Emscripten, then drives it in headless
# Chromium. CTest runs this as Web.Page.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
"$root/tools/build_web.sh"
exec node --test "$root/tests/web/page_test.js"
