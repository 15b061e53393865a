#!/usr/bin/env bash
# Installs, builds and starts Parlandor against the local BabelFish service.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build"
echo "The window is not built yet; the libraries and their tests are." >&2
